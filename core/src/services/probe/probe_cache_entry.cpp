#include "services/probe/probe_cache_entry.h"

#include <exception>
#include <utility>

#include "core/platform/json_coding.h"
#include "models/record_json_text.h"
#include "platform/json_text_tape.h"

namespace korvel {
namespace {

// The state from its six numbers (device and inode kept as the bits of signed numbers); none
// unless all six are there.
std::optional<FileState> stateFrom(const std::optional<int64_t> (&numbers)[6], int64_t size) {
    for (const auto& number : numbers)
        if (!number) return std::nullopt;
    return FileState{static_cast<uint64_t>(*numbers[0]), static_cast<uint64_t>(*numbers[1]),
                     static_cast<uint64_t>(size), *numbers[2], *numbers[3], *numbers[4],
                     *numbers[5]};
}

template <typename Reader>
void readStateAndZone(const Reader& reader, ProbeCacheEntry& entry) {
    std::optional<int64_t> numbers[6];
    for (size_t i = 0; i < 6; ++i) numbers[i] = reader.optionalInteger(kProbeCacheStateKeys[i]);
    entry.state = stateFrom(numbers, entry.fileSize);
    entry.timeZone = reader.optionalString("timeZone");
}

}  // namespace

std::optional<ProbeCacheEntry> decodeProbeCacheEntryTree(std::string_view text) {
    try {
        const nlohmann::json value = nlohmann::json::parse(text);
        const JsonObjectReader reader(value, JsonDateForm::referenceSeconds);
        ProbeCacheEntry entry{
            reader.nested("asset",
                          [](const nlohmann::json& v) {
                              return MediaAsset::fromJson(v, JsonDateForm::referenceSeconds);
                          }),
            dateFromReferenceSeconds(reader.number("modificationDate")), reader.integer("fileSize"),
            std::nullopt, 0, std::nullopt, std::nullopt};
        if (reader.has("ltcEnabled")) {
            entry.ltc = LtcSettings{reader.boolean("ltcEnabled"),
                                    reader.optionalInteger("ltcChannelIndex").value_or(0)};
        }
        entry.probeVersion = reader.optionalInteger("probeVersion").value_or(0);
        readStateAndZone(reader, entry);
        return entry;
    } catch (const std::exception&) {
        return std::nullopt;  // not JSON, or an entry missing a key or holding a wrong type
    }
}

namespace {

// Whether the calling thread's tape has been torn down with the thread's other objects: the
// cache is written once more as the program ends (from a static object's destructor, after the
// main thread's own objects are gone), and that write decodes entries too.
thread_local bool threadTapeGone = false;

// One tape per thread, so that its list of values is allocated once.
struct ThreadTape {
    JsonTextTape tape;
    ~ThreadTape() { threadTapeGone = true; }
};

std::optional<ProbeCacheEntry> decodeWith(JsonTextTape& tape, std::string_view text);

}  // namespace

std::optional<ProbeCacheEntry> decodeProbeCacheEntryText(std::string_view text) {
    if (threadTapeGone) {
        JsonTextTape tape;
        return decodeWith(tape, text);
    }
    thread_local ThreadTape threadTape;
    return decodeWith(threadTape.tape, text);
}

namespace {

std::optional<ProbeCacheEntry> decodeWith(JsonTextTape& tape, std::string_view text) {
    if (!tape.read(text)) return std::nullopt;
    bool gaveUp = false;
    const JsonTextObjectReader reader(tape, 0, gaveUp);
    const JsonTextObjectReader assetReader = reader.objectAt(reader.required("asset"));
    ProbeCacheEntry entry{mediaAssetFromJsonText(assetReader),
                          dateFromReferenceSeconds(reader.number("modificationDate")),
                          reader.integer("fileSize"), std::nullopt, 0, std::nullopt, std::nullopt};
    if (reader.has("ltcEnabled")) {
        entry.ltc = LtcSettings{reader.boolean("ltcEnabled"),
                                reader.optionalInteger("ltcChannelIndex").value_or(0)};
    }
    entry.probeVersion = reader.optionalInteger("probeVersion").value_or(0);
    readStateAndZone(reader, entry);
    if (gaveUp) return std::nullopt;
    return entry;
}

}  // namespace

}  // namespace korvel

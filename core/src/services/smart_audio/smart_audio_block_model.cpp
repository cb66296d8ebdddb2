#include "core/services/smart_audio/smart_audio_block_model.h"

#include <utility>

#include "core/platform/json_coding.h"

namespace korvel {
namespace {

template <typename E, size_t N>
using RawTable = std::array<std::pair<E, std::string_view>, N>;

constexpr RawTable<ChannelKind, 4> kChannelKinds{{{ChannelKind::boom, "boom"},
                                                  {ChannelKind::lav, "lav"},
                                                  {ChannelKind::mix, "mix"},
                                                  {ChannelKind::unknown, "unknown"}}};
constexpr RawTable<MaterialCharacter, 4> kCharacters{
    {{MaterialCharacter::interview, "interview"},
     {MaterialCharacter::standardDialog, "standardDialog"},
     {MaterialCharacter::fastDialog, "fastDialog"},
     {MaterialCharacter::actionAtmo, "actionAtmo"}}};
constexpr RawTable<BlockMode, 4> kBlockModes{{{BlockMode::adaptive, "adaptive"},
                                              {BlockMode::fine, "fine"},
                                              {BlockMode::standard, "standard"},
                                              {BlockMode::coarse, "coarse"}}};
constexpr RawTable<Aggressiveness, 3> kAggressiveness{
    {{Aggressiveness::conservative, "conservative"},
     {Aggressiveness::balanced, "balanced"},
     {Aggressiveness::inclusive, "inclusive"}}};
constexpr RawTable<BlockKind, 5> kBlockKinds{{{BlockKind::boom, "boom"},
                                              {BlockKind::lav, "lav"},
                                              {BlockKind::mix, "mix"},
                                              {BlockKind::silence, "silence"},
                                              {BlockKind::multiActiveWarn, "multiActiveWarn"}}};

template <typename E, size_t N>
std::string_view rawOf(const RawTable<E, N>& table, E value) {
    for (const auto& [entry, text] : table) {
        if (entry == value) return text;
    }
    return {};
}

template <typename E, size_t N>
std::optional<E> fromRaw(const RawTable<E, N>& table, std::string_view text) {
    for (const auto& [entry, raw] : table) {
        if (raw == text) return entry;
    }
    return std::nullopt;
}

template <typename E, size_t N>
std::array<E, N> casesOf(const RawTable<E, N>& table) {
    std::array<E, N> out{};
    for (size_t i = 0; i < N; ++i) out[i] = table[i].first;
    return out;
}

// Reads an enumeration member by its raw value; an unknown text fails the record.
template <typename E, size_t N>
E enumMember(const JsonObjectReader& reader, std::string_view key, const RawTable<E, N>& table) {
    const std::string text = reader.string(key);
    const auto value = fromRaw(table, text);
    if (!value) {
        JsonObjectReader::fail(JsonDecodeError::Kind::dataCorrupted, key,
                               "unknown value \"" + text + "\"");
    }
    return *value;
}

}  // namespace

std::string_view rawValue(ChannelKind kind) { return rawOf(kChannelKinds, kind); }
std::string_view rawValue(MaterialCharacter character) { return rawOf(kCharacters, character); }
std::string_view rawValue(BlockMode mode) { return rawOf(kBlockModes, mode); }
std::string_view rawValue(Aggressiveness value) { return rawOf(kAggressiveness, value); }
std::string_view rawValue(BlockKind kind) { return rawOf(kBlockKinds, kind); }

std::optional<ChannelKind> channelKindFromRaw(std::string_view text) {
    return fromRaw(kChannelKinds, text);
}
std::optional<MaterialCharacter> materialCharacterFromRaw(std::string_view text) {
    return fromRaw(kCharacters, text);
}
std::optional<BlockMode> blockModeFromRaw(std::string_view text) {
    return fromRaw(kBlockModes, text);
}
std::optional<Aggressiveness> aggressivenessFromRaw(std::string_view text) {
    return fromRaw(kAggressiveness, text);
}
std::optional<BlockKind> blockKindFromRaw(std::string_view text) {
    return fromRaw(kBlockKinds, text);
}

const std::array<ChannelKind, 4>& allChannelKinds() {
    static const auto cases = casesOf(kChannelKinds);
    return cases;
}
const std::array<MaterialCharacter, 4>& allMaterialCharacters() {
    static const auto cases = casesOf(kCharacters);
    return cases;
}
const std::array<BlockMode, 4>& allBlockModes() {
    static const auto cases = casesOf(kBlockModes);
    return cases;
}
const std::array<Aggressiveness, 3>& allAggressiveness() {
    static const auto cases = casesOf(kAggressiveness);
    return cases;
}

double minBlockSeconds(MaterialCharacter character) {
    switch (character) {
        case MaterialCharacter::interview:
            return 4.0;
        case MaterialCharacter::fastDialog:
            return 1.0;
        case MaterialCharacter::standardDialog:
        case MaterialCharacter::actionAtmo:
            return 2.0;
    }
    return 2.0;
}

std::string_view displayName(MaterialCharacter character) {
    switch (character) {
        case MaterialCharacter::interview:
            return "Interview / Talking Head";
        case MaterialCharacter::standardDialog:
            return "Standard Dialog";
        case MaterialCharacter::fastDialog:
            return "Fast Dialog / Comedy";
        case MaterialCharacter::actionAtmo:
            return "Action / Atmo-heavy";
    }
    return {};
}

double minBlockSeconds(BlockMode mode, std::optional<MaterialCharacter> detected) {
    switch (mode) {
        case BlockMode::adaptive:
            return detected ? minBlockSeconds(*detected) : 2.0;
        case BlockMode::fine:
            return 1.0;
        case BlockMode::standard:
            return 2.0;
        case BlockMode::coarse:
            return 4.0;
    }
    return 2.0;
}

nlohmann::json ChannelClassification::toJson() const {
    JsonObjectWriter writer;
    writer.set("trackIndex", trackIndex);
    writer.set("kind", rawValue(kind));
    writer.number("confidence", confidence);
    writer.set("source", source);
    writer.optional("speakerName", speakerName);
    writer.set("isPreMixed", isPreMixed);
    return writer.take();
}

ChannelClassification ChannelClassification::fromJson(const nlohmann::json& value) {
    const JsonObjectReader reader(value);
    return ChannelClassification{reader.integer("trackIndex"),
                                 enumMember(reader, "kind", kChannelKinds),
                                 static_cast<float>(reader.number("confidence")),
                                 reader.string("source"),
                                 reader.optionalString("speakerName"),
                                 reader.boolean("isPreMixed")};
}

nlohmann::json BlockDecision::toJson() const {
    JsonObjectWriter writer;
    writer.number("startSeconds", startSeconds);
    writer.number("endSeconds", endSeconds);
    writer.set("activeTrack", activeTrack);
    writer.optional("secondaryTrack", secondaryTrack);
    writer.set("kind", rawValue(kind));
    writer.number("gainMultiplier", gainMultiplier);
    writer.number("peakDB", peakDB);
    writer.set("reason", reason);
    return writer.take();
}

BlockDecision BlockDecision::fromJson(const nlohmann::json& value) {
    const JsonObjectReader reader(value);
    return BlockDecision{reader.number("startSeconds"),
                         reader.number("endSeconds"),
                         reader.integer("activeTrack"),
                         reader.optionalInteger("secondaryTrack"),
                         enumMember(reader, "kind", kBlockKinds),
                         reader.number("gainMultiplier"),
                         reader.number("peakDB"),
                         reader.string("reason")};
}

nlohmann::json SmartAudioBlockSettings::toJson() const {
    JsonObjectWriter writer;
    writer.set("aggressiveness", rawValue(aggressiveness));
    writer.set("blockMode", rawValue(blockMode));
    writer.number("loudnessTargetDB", loudnessTargetDB);
    writer.number("maxBoostDB", maxBoostDB);
    writer.number("maxCutDB", maxCutDB);
    writer.number("truePeakCeilingDB", truePeakCeilingDB);
    writer.number("rampSeconds", rampSeconds);
    return writer.take();
}

SmartAudioBlockSettings SmartAudioBlockSettings::fromJson(const nlohmann::json& value) {
    const JsonObjectReader reader(value);
    return SmartAudioBlockSettings{enumMember(reader, "aggressiveness", kAggressiveness),
                                   enumMember(reader, "blockMode", kBlockModes),
                                   reader.number("loudnessTargetDB"),
                                   reader.number("maxBoostDB"),
                                   reader.number("maxCutDB"),
                                   reader.number("truePeakCeilingDB"),
                                   reader.number("rampSeconds")};
}

}  // namespace korvel

#include "core/services/scan/scan_result_writer.h"

#include <algorithm>
#include <exception>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/platform/json_file.h"

namespace korvel {
namespace {

// Pieces handed to the sink are about this large.
constexpr size_t kPieceBytes = 256 * 1024;

// The text of a record formatted on its own, placed `spaces` further in: JSON strings hold no
// line breaks, so every line break in the text is one of the layout's.
void appendIndented(std::string& out, std::string_view text, size_t spaces) {
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            out.append(text.substr(start));
            return;
        }
        out.append(text.substr(start, end + 1 - start));
        out.append(spaces, ' ');
        start = end + 1;
    }
}

// Records are formatted on several threads, a window of them at a time, and written in their
// order: formatting is most of a large scan's result, and each record's text depends on that
// record alone. A small result is formatted on the calling thread.
constexpr size_t kResultWindowRecords = 2048;
constexpr size_t kResultRecordsPerThread = 128;
constexpr size_t kResultMaxThreads = 8;

size_t resultThreadCount(size_t records) {
    const size_t cores = std::max<size_t>(std::thread::hardware_concurrency(), 1);
    return std::clamp<size_t>(records / kResultRecordsPerThread, 1,
                              std::min(cores, kResultMaxThreads));
}

class ResultText {
  public:
    explicit ResultText(const std::function<void(std::string_view)>& sink) : sink_(sink) {}

    // One member of the top-level object: an array of records, each appended by
    // `appendRecord(out, record, index)` as it stands in the array, kRecordIndent spaces in.
    // `appendRecord` is called from several threads at once, each record once.
    template <typename Records, typename AppendRecord>
    void array(std::string_view key, const Records& records, bool last,
               AppendRecord&& appendRecord) {
        out_ += "  \"";
        out_ += key;
        out_ += "\": ";
        if (records.empty()) {
            out_ += "[]";
        } else {
            out_ += "[\n";
            // The records from `begin` to `end` with the separators before them.
            const auto format = [&](std::string& into, size_t begin, size_t end) {
                for (size_t i = begin; i < end; ++i) {
                    into += i == 0 ? "    " : ",\n    ";
                    appendRecord(into, records[i], i);
                }
            };
            for (size_t window = 0; window < records.size(); window += kResultWindowRecords) {
                const size_t windowEnd = std::min(records.size(), window + kResultWindowRecords);
                const size_t threads = resultThreadCount(windowEnd - window);
                if (threads == 1) {
                    // Passed on record by record, as each piece stays below its size.
                    for (size_t i = window; i < windowEnd; ++i) {
                        format(out_, i, i + 1);
                        if (out_.size() >= kPieceBytes) pass();
                    }
                    continue;
                }
                std::vector<std::string> parts(threads);
                std::vector<std::exception_ptr> failures(threads);
                const size_t share = (windowEnd - window + threads - 1) / threads;
                {
                    std::vector<std::jthread> workers;
                    workers.reserve(threads - 1);
                    const auto formatPart = [&](size_t t) {
                        const size_t begin = std::min(windowEnd, window + t * share);
                        const size_t end = std::min(windowEnd, begin + share);
                        try {
                            format(parts[t], begin, end);
                        } catch (...) {
                            failures[t] = std::current_exception();
                        }
                    };
                    for (size_t t = 1; t < threads; ++t) workers.emplace_back(formatPart, t);
                    formatPart(0);
                }
                // The first failure in the array's order is the one the records meet in turn.
                for (size_t t = 0; t < threads; ++t) {
                    if (failures[t]) std::rethrow_exception(failures[t]);
                    out_ += parts[t];
                    std::string().swap(parts[t]);
                    if (out_.size() >= kPieceBytes) pass();
                }
            }
            out_ += "\n  ]";
        }
        out_ += last ? "\n" : ",\n";
    }

    void raw(std::string_view text) { out_ += text; }

    void pass() {
        if (out_.empty()) return;
        sink_(out_);
        out_.clear();
    }

  private:
    const std::function<void(std::string_view)>& sink_;
    std::string out_;
};

constexpr unsigned int kRecordIndent = 4;

std::string text(const nlohmann::json& value) { return formatJson(value, JsonStyle::pretty); }

// A record formatted straight into the result.
void appendRecord(std::string& out, const nlohmann::json& value) {
    appendPrettyJson(out, value, kRecordIndent);
}

}  // namespace

void writeScanResult(const ScanOutcome& outcome,
                     const std::function<void(std::string_view)>& sink) {
    ResultText result(sink);
    const std::vector<SyncGroup> noGroups;
    const std::vector<WildTrack> noWildTracks;
    const auto& groups = outcome.matches ? outcome.matches->groups : noGroups;
    const auto& wildTracks = outcome.matches ? outcome.matches->wildTracks : noWildTracks;

    // The text of each recording that is a wild track, kept from its first "audios" entry.
    const std::vector<MediaAsset>& audios = outcome.result.audioAssets;
    std::unordered_map<Uuid, std::string> wildAudioText;
    for (const WildTrack& track : wildTracks) wildAudioText.try_emplace(track.audio().id());
    // Which entries keep their text, decided before the records are formatted side by side.
    std::vector<std::string> keptText(audios.size());
    std::vector<char> keepsText(audios.size(), 0);
    {
        std::unordered_set<Uuid> taken;
        for (size_t i = 0; i < audios.size(); ++i) {
            if (wildAudioText.count(audios[i].id()) && taken.insert(audios[i].id()).second)
                keepsText[i] = 1;
        }
    }

    result.raw("{\n");
    result.array("audios", audios, false,
                 [&](std::string& out, const MediaAsset& asset, size_t index) {
                     if (!keepsText[index]) {
                         appendRecord(out, asset.toJson());
                         return;
                     }
                     // Formatted once: the wild track of this recording holds the same text.
                     keptText[index] = text(asset.toJson());
                     appendIndented(out, keptText[index], kRecordIndent);
                 });
    for (size_t i = 0; i < audios.size(); ++i) {
        if (keepsText[i]) wildAudioText[audios[i].id()] = std::move(keptText[i]);
    }
    keptText.clear();
    result.array("groups", groups, false, [](std::string& out, const SyncGroup& group, size_t) {
        appendRecord(out, group.toJson());
    });
    result.array("videos", outcome.result.videoAssets, false,
                 [](std::string& out, const MediaAsset& asset, size_t) {
                     appendRecord(out, asset.toJson());
                 });
    result.array(
        "wildTracks", wildTracks, true, [&](std::string& out, const WildTrack& track, size_t) {
            const auto kept = wildAudioText.find(track.audio().id());
            if (kept == wildAudioText.end() || kept->second.empty()) {
                appendRecord(out, track.toJson());
                return;
            }
            // The track's own members (a track of a bare record of the same recording stands in
            // for it) around the recording's text; "audio" sorts first.
            const MediaAsset& audio = track.audio();
            WildTrack own(MediaAsset(audio.id(), audio.url(), audio.kind()), track.customName);
            own.isApproved = track.isApproved;
            if (own.id() != track.id() || own.customName != track.customName) {
                appendRecord(out, track.toJson());
                return;
            }
            nlohmann::json value = own.toJson();
            value["audio"] = nullptr;
            const size_t start = out.size();
            appendRecord(out, value);
            constexpr std::string_view placeholder = "{\n      \"audio\": null";
            if (std::string_view(out).substr(start, placeholder.size()) != placeholder) {
                out.resize(start);
                appendRecord(out, track.toJson());
                return;
            }
            // The placeholder's null is replaced by the recording's text, moved in to its place.
            std::string members = out.substr(start + placeholder.size());
            out.resize(start);
            out += "{\n      \"audio\": ";
            appendIndented(out, kept->second, kRecordIndent + 2);
            out += members;
        });
    result.raw("}\n");
    result.pass();
}

}  // namespace korvel

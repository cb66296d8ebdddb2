#include "core/services/scan/scan_result_writer.h"

#include <string>
#include <unordered_map>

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

class ResultText {
  public:
    explicit ResultText(const std::function<void(std::string_view)>& sink) : sink_(sink) {}

    // One member of the top-level object: an array of records, each appended by
    // `appendRecord(out, record)` as it stands in the array, kRecordIndent spaces in.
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
            bool first = true;
            for (const auto& record : records) {
                if (!first) out_ += ",\n";
                first = false;
                out_ += "    ";
                appendRecord(out_, record);
                if (out_.size() >= kPieceBytes) pass();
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

    // The text of each recording that is a wild track, kept from its "audios" entry.
    std::unordered_map<Uuid, std::string> wildAudioText;
    for (const WildTrack& track : wildTracks) wildAudioText.try_emplace(track.audio().id());

    result.raw("{\n");
    result.array("audios", outcome.result.audioAssets, false,
                 [&](std::string& out, const MediaAsset& asset) {
                     const auto kept = wildAudioText.find(asset.id());
                     if (kept == wildAudioText.end() || !kept->second.empty()) {
                         appendRecord(out, asset.toJson());
                         return;
                     }
                     // Formatted once: the wild track of this recording holds the same text.
                     kept->second = text(asset.toJson());
                     appendIndented(out, kept->second, kRecordIndent);
                 });
    result.array("groups", groups, false, [](std::string& out, const SyncGroup& group) {
        appendRecord(out, group.toJson());
    });
    result.array(
        "videos", outcome.result.videoAssets, false,
        [](std::string& out, const MediaAsset& asset) { appendRecord(out, asset.toJson()); });
    result.array("wildTracks", wildTracks, true, [&](std::string& out, const WildTrack& track) {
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

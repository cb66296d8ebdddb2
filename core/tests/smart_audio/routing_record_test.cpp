// The routing of generated takes, field by field, against the record of what the analysis
// returned for them when every window kept a record of its own (fixtures/smart_audio/
// routing_record.txt). The way the measures are held may change; the decisions may not: every
// block, best track, classification, suggestion and the diagnostics report must come out the
// same, to the last bit of every number.
//
// A deliberate change of the routing rewrites the record: run the test with
// KORVEL_UPDATE_ROUTING_RECORD=1 and review the difference.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/audio/bwf_writer.h"
#include "core/services/smart_audio/smart_audio_block_router.h"
#include "core/services/smart_audio/smart_audio_router.h"
#include "support/scoped_temp_folder.h"

namespace korvel {
namespace {

namespace R = SmartAudioBlockRouter;

// A small generator whose numbers are the same with every compiler and library.
struct Noise {
    uint32_t state;
    uint32_t bits() { return state = state * 1664525u + 1013904223u; }
    float next() { return static_cast<float>(static_cast<int32_t>(bits())) / 2147483648.0f; }
    float unit() { return static_cast<float>(bits() >> 8) / 16777216.0f; }
    int below(int n) { return static_cast<int>((bits() >> 8) % static_cast<uint32_t>(n)); }
};

// --- the record's text ---

std::string hex(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%a", value);
    return text;
}

template <typename T>
std::string hex(const std::optional<T>& value) {
    return value ? hex(static_cast<double>(*value)) : "-";
}

std::string optionalTrack(const std::optional<int64_t>& track) {
    return track ? std::to_string(*track) : "-";
}

void addBlocks(std::string& out, const std::vector<BlockDecision>& blocks) {
    for (const BlockDecision& b : blocks) {
        out += "block " + hex(b.startSeconds) + " " + hex(b.endSeconds) + " T" +
               std::to_string(b.activeTrack) + " " + optionalTrack(b.secondaryTrack) + " " +
               std::string(rawValue(b.kind)) + " gain " + hex(b.gainMultiplier) + " peak " +
               hex(b.peakDB) + " | " + b.reason + "\n";
    }
}

void addActive(std::string& out, const std::set<int64_t>& active) {
    out += "active";
    for (int64_t track : active) out += " " + std::to_string(track);
    out += "\n";
}

std::string recordOf(const SmartAudioResult& r, const std::string& report) {
    std::string out;
    for (const TrackAdjustment& t : r.tracks) {
        out += "track " + std::to_string(t.trackIndex) + " isolation " +
               hex(t.voiceIsolationAmount) + " loudness " + hex(t.loudnessAmount) + " " +
               hex(t.loudnessUniformity) + " hum " + optionalTrack(t.humReductionFrequency) +
               " volume " + hex(t.volumeGainDB) + " speech " + hex(t.speechRatio) + " snr " +
               hex(t.estimatedSNR) + " level " + hex(t.averageLevelDB) + " score " +
               hex(t.bestSourceScore) + "\n";
    }
    out += "best " + optionalTrack(r.bestTrackIndex) + " window " + hex(r.windowDurationSeconds) +
           "\n";
    for (const WindowedBestSegment& s : r.windowedBestTracks) {
        out += "segment " + hex(s.startSeconds) + " " + hex(s.endSeconds) + " T" +
               std::to_string(s.bestTrackIndex) + "\n";
    }
    for (const ChannelClassification& c : r.channelClassifications) {
        out += "class " + std::to_string(c.trackIndex) + " " + std::string(rawValue(c.kind)) + " " +
               hex(c.confidence) + " " + (c.isPreMixed ? "premixed " : "") + c.source + " / " +
               c.speakerName.value_or("-") + "\n";
    }
    out += "character " +
           (r.detectedCharacter ? std::string(rawValue(*r.detectedCharacter)) : "-") + "\n";
    if (r.stemMetrics) {
        const StemMetrics& s = r.stemMetrics.value();
        out += "stems " + std::to_string(s.dialogPerWindowRMS.size()) + " " +
               std::to_string(s.musicPerWindowRMS.size()) + " music " + hex(s.musicProbability) +
               "\n";
    }
    addBlocks(out, r.blocks);
    addActive(out, r.activeTracks);
    return out + "report\n" + report + "\nend\n";
}

// --- generated takes ---

// A recorder track: the speakers it hears and how loud, its room tone, and what else is on it.
struct TrackSpec {
    std::string name;             // its iXML name; empty: none
    std::vector<float> speakers;  // the level of each speaker on it
    float room = 0.001f;
    enum class Extra { none, silent, clipped, hum } extra = Extra::none;
};

struct TakeSpec {
    const char* what;
    double seconds;
    int rate;
    int bits;
    double turnSeconds;  // how long a speaker keeps the floor
    double talkShare;    // of a turn, the rest is a pause
    std::vector<TrackSpec> tracks;
    std::set<int64_t> candidates;
    SmartAudioMode mode = SmartAudioMode::standard;
    bool routed = true;
    bool withStems = false;
};

// Speakers take turns with pauses between them; a voice is noise under a syllable-rate
// envelope, so its level swings like speech, with a pitch of its own per speaker.
void writeTake(const TakeSpec& take, const std::filesystem::path& file,
               const std::filesystem::path& stem) {
    BwfFormat format;
    format.sampleRate = static_cast<uint32_t>(take.rate);
    format.channelCount = static_cast<uint16_t>(take.tracks.size());
    format.bitsPerSample = static_cast<uint16_t>(take.bits);
    BwfWriter writer(file, format);
    BwfFormat stemFormat = format;
    stemFormat.channelCount = 1;
    std::optional<BwfWriter> stemWriter;
    if (!stem.empty()) stemWriter.emplace(stem, stemFormat);

    const size_t speakers = take.tracks.front().speakers.size();
    const auto frames = static_cast<int64_t>(take.seconds * take.rate);
    Noise noise{static_cast<uint32_t>(frames)};
    std::vector<float> block, stemBlock;
    const double pi = std::acos(-1.0);
    for (int64_t start = 0; start < frames; start += 4096) {
        const int64_t end = std::min<int64_t>(frames, start + 4096);
        block.clear();
        stemBlock.clear();
        for (int64_t f = start; f < end; ++f) {
            const double t = static_cast<double>(f) / take.rate;
            const auto turn = static_cast<int64_t>(t / take.turnSeconds);
            const double within = t - static_cast<double>(turn) * take.turnSeconds;
            const size_t speaker = static_cast<size_t>(turn) % speakers;
            const bool talking = within < take.turnSeconds * take.talkShare;
            const double syllables =
                std::sin(2 * pi * (3.0 + 0.7 * static_cast<double>(speaker)) * t);
            const float voice =
                talking ? static_cast<float>(syllables * syllables) * noise.next() : 0.0f;
            const float room = noise.next();
            for (const TrackSpec& track : take.tracks) {
                float s = voice * track.speakers[speaker] + room * track.room;
                switch (track.extra) {
                    case TrackSpec::Extra::silent:
                        s = 0;
                        break;
                    case TrackSpec::Extra::clipped:
                        s = std::clamp(4.0f * s, -1.0f, 1.0f);
                        break;
                    case TrackSpec::Extra::hum:
                        s = 0.05f * static_cast<float>(std::sin(2 * pi * 60 * t)) + s;
                        break;
                    case TrackSpec::Extra::none:
                        break;
                }
                block.push_back(s);
            }
            stemBlock.push_back(0.5f * voice);
        }
        writer.write(block);
        if (stemWriter) stemWriter->write(stemBlock);
    }
    writer.close();
    if (stemWriter) stemWriter->close();
}

TrackSpec track(std::string name, std::vector<float> speakers, float room = 0.001f,
                TrackSpec::Extra extra = TrackSpec::Extra::none) {
    return {std::move(name), std::move(speakers), room, extra};
}

std::vector<TakeSpec> takes() {
    using E = TrackSpec::Extra;
    return {
        {"eight tracks, four speakers taking turns",
         61.3,
         48000,
         24,
         3.5,
         0.8,
         {track("Mix L", {0.2f, 0.2f, 0.2f, 0.2f}), track("Mix R", {0.2f, 0.2f, 0.2f, 0.2f}),
          track("Boom", {0.03f, 0.02f, 0.04f, 0.03f}),
          track("Lav - Anna", {0.2f, 0.004f, 0.004f, 0.004f}, 0.0003f),
          track("Lav - Bob", {0.004f, 0.2f, 0.004f, 0.004f}, 0.0003f),
          track("Lav - Carol", {0.004f, 0.004f, 0.2f, 0.004f}, 0.0003f),
          track("Lav - Dan", {0.004f, 0.004f, 0.004f, 0.2f}, 0.0003f),
          track("Radio", {0, 0, 0, 0}, 0, E::silent)},
         {}},
        {"lavs in a near tie, no mix, sparse speech",
         40.6,
         44100,
         16,
         3.0,
         0.3,
         {track("Lav - Anna", {0.3f, 0.29f}), track("Lav - Bob", {0.28f, 0.3f}),
          track("Lav - Anna 2", {0.297f, 0.1f})},
         {}},
        {"clipped, silent and humming tracks with a dialogue stem",
         33.0,
         48000,
         24,
         1.5,
         0.6,
         {track("Boom", {0.1f, 0.1f}), track("Lav - Anna", {0.4f, 0.02f}, 0.002f, E::clipped),
          track("Lav - Bob", {0.02f, 0.3f}), track("", {0, 0}, 0, E::silent),
          track("", {0.001f, 0.001f}, 0.0005f, E::hum)},
         {},
         SmartAudioMode::standard,
         true,
         true},
        {"one track", 9.9, 48000, 24, 2.5, 0.5, {track("", {0.25f})}, {}},
        {"fast dialogue on some candidate tracks, no names",
         50.0,
         48000,
         24,
         0.9,
         0.35,
         {track("", {0.1f, 0.1f, 0.1f}), track("", {0.3f, 0.01f, 0.01f}),
          track("", {0.01f, 0.3f, 0.01f}), track("", {0.01f, 0.01f, 0.3f}),
          track("", {0.02f, 0.02f, 0.02f}, 0.01f), track("", {0.3f, 0.3f, 0.3f}, 0.0f, E::hum)},
         {2, 3, 5},
         SmartAudioMode::custom},
        {"mix and lavs, speakers far apart in level",
         45.0,
         48000,
         24,
         2.2,
         0.45,
         {track("Mix", {0.1f, 0.1f, 0.1f}), track("Lav - Anna", {0.5f, 0.01f, 0.01f}),
          track("Lav - Bob", {0.01f, 0.05f, 0.01f}), track("Lav - Carol", {0.01f, 0.01f, 0.005f})},
         {}},
        {"suggestions without routing",
         20.0,
         48000,
         24,
         4.0,
         0.8,
         {track("Boom", {0.05f}), track("Lav", {0.2f}, 0.0001f)},
         {},
         SmartAudioMode::studio,
         false},
    };
}

std::filesystem::path recordFile() {
    return std::filesystem::path(KORVEL_TEST_FIXTURES) / "smart_audio" / "routing_record.txt";
}

// The record's sections, by their heading ("== <what>").
std::map<std::string, std::string> sectionsOf(const std::string& text) {
    std::map<std::string, std::string> out;
    std::string* current = nullptr;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        if (line.starts_with("== ")) {
            current = &out[line.substr(3)];
        } else if (current != nullptr) {
            *current += line + "\n";
        }
        at = end + 1;
    }
    return out;
}

// Compares the sections with the record, or rewrites the record when asked to.
void compareWithRecord(const std::map<std::string, std::string>& sections) {
    std::map<std::string, std::string> record = sectionsOf(testing::readText(recordFile()));
    if (std::getenv("KORVEL_UPDATE_ROUTING_RECORD") != nullptr) {
        for (const auto& [what, text] : sections) record[what] = text;
        std::ofstream out(recordFile(), std::ios::binary);
        for (const auto& [what, text] : record) out << "== " << what << "\n" << text;
        GTEST_SKIP() << "rewrote " << recordFile();
    }
    for (const auto& [what, text] : sections) {
        ASSERT_TRUE(record.contains(what)) << what << " is not in the record";
        EXPECT_EQ(text, record[what]) << what;
    }
}

TEST(RoutingRecordTest, GeneratedTakesAnalyseAsRecorded) {
    ::korvel::testing::ScopedTempFolder folder;
    std::map<std::string, std::string> sections;
    for (const TakeSpec& take : takes()) {
        const auto file = folder / "take.wav";
        const auto stem = folder / "dialogue.wav";
        writeTake(take, file, take.withStems ? stem : std::filesystem::path());
        SmartAudioRouter::Request request;
        request.audioURL = file;
        request.channelCount = static_cast<int64_t>(take.tracks.size());
        request.mode = take.mode;
        for (size_t i = 0; i < take.tracks.size(); ++i) {
            if (!take.tracks[i].name.empty())
                request.ixmlTracks.push_back({static_cast<int64_t>(i) + 1, take.tracks[i].name});
        }
        if (take.routed) request.blockSettings = SmartAudioBlockSettings{};
        if (take.withStems) request.stems = SeparatedStems{stem, stem, {}, 48000, take.seconds};
        request.candidateTracks = take.candidates;
        const auto report = folder / "report.txt";
        std::filesystem::remove(report);
        const SmartAudioResult result = SmartAudioRouter(report).analyze(request);
        sections[std::string("take: ") + take.what] = recordOf(result, testing::readText(report));
        // Asking for more tracks than the file has measures only those it has.
        if (take.tracks.size() == 1) {
            request.channelCount = 3;
            sections[std::string("take: ") + take.what + ", three asked for"] =
                recordOf(SmartAudioRouter(std::nullopt).analyze(request), "");
        }
    }
    compareWithRecord(sections);
}

// Random measures straight into the routing: tracks missing from some windows, speech in runs
// of random length, clipping, near-ties between lavs, and both the whole-take and the
// per-window paths.
TEST(RoutingRecordTest, RandomMeasuresRouteAsRecorded) {
    ::korvel::testing::ScopedTempFolder folder;
    std::map<std::string, std::string> sections;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        Noise noise{seed * 7919u};
        const int tracks = 1 + noise.below(6);
        const int64_t windows = 40 + noise.below(500);
        const double speechShare = seed % 3 == 0 ? 0.8 : 0.3;
        std::vector<float> base(static_cast<size_t>(tracks));
        for (float& level : base) level = 0.001f + 0.3f * noise.unit();
        std::vector<bool> speaking(static_cast<size_t>(tracks));
        std::vector<R::PerWindowFrame> frames;
        for (int64_t w = 0; w < windows; ++w) {
            std::vector<R::WindowMetrics> entries;
            for (int t = 0; t < tracks; ++t) {
                if (noise.unit() < 0.15f)
                    speaking[static_cast<size_t>(t)] = !speaking[static_cast<size_t>(t)];
                if (seed % 4 == 1 && noise.unit() < 0.03f) continue;  // absent here
                const bool speech = speaking[static_cast<size_t>(t)] &&
                                    noise.unit() < static_cast<float>(speechShare) + 0.2f;
                const float level = base[static_cast<size_t>(t)] * (speech ? 1.0f : 0.02f) *
                                    (0.8f + 0.4f * noise.unit());
                const float peak = std::min(1.0f, level * (1.5f + 4.0f * noise.unit()));
                entries.push_back(
                    {t + 1, level, peak, speech, seed % 5 == 2 && t == 0 && noise.unit() < 0.3f});
            }
            // Entries arrive in any order; the frame sorts them.
            std::reverse(entries.begin(), entries.end());
            frames.emplace_back(w, std::move(entries));
        }
        std::vector<ChannelClassification> classes;
        const ChannelKind kinds[] = {ChannelKind::boom, ChannelKind::lav, ChannelKind::lav,
                                     ChannelKind::mix,  ChannelKind::lav, ChannelKind::unknown};
        const char* speakers[] = {"", "anna", "bob", "", "anna", ""};
        for (int t = 0; t < tracks; ++t) {
            const auto k = static_cast<size_t>((t + static_cast<int>(seed)) % 6);
            classes.push_back(
                {t + 1, kinds[k], 0.9f, seed % 6 == 0 && t == 1 ? "Iso 2" : "",
                 *speakers[k] ? std::optional<std::string>(speakers[k]) : std::nullopt, false});
        }
        std::set<int64_t> candidates;
        if (seed % 3 == 2)
            for (int t = 1; t <= tracks; t += 2) candidates.insert(t);
        SmartAudioBlockSettings settings;
        settings.blockMode = static_cast<BlockMode>(seed % 4);
        const auto report = folder / "report.txt";
        std::filesystem::remove(report);
        const R::RoutingResult routed =
            R::computeBlocks(frames, 0.25, classes, settings, std::nullopt, candidates, report);
        std::string text = "character " + std::string(rawValue(routed.detected)) + "\n";
        addBlocks(text, routed.blocks);
        addActive(text, routed.activeTracks);
        sections["random " + std::to_string(seed)] =
            text + "report\n" + testing::readText(report) + "\nend\n";
    }
    compareWithRecord(sections);
}

}  // namespace
}  // namespace korvel

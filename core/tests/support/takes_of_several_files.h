#pragma once

// One take of dialogue written as a recorder writes it in its different layouts: one
// polyphonic Broadcast Wave file, one mono file per track (a poly set sharing its family
// identifier), split into two parts one after the other, or as mono files split in two. Every layout holds the same
// samples: speech from espeak-ng, one speaker on each lav (the others bleeding in 24 dB down)
// and every speaker on the boom, over a steady noise floor. The files carry the bext time
// reference and iXML (scene, take, timecode rate, track names) of a field recorder.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/audio/bwf_writer.h"
#include "smart_audio/smart_audio_fixtures.h"

namespace korvel::testing {

inline constexpr int kTakeSampleRate = 48000;

struct TakeTrack {
    std::string name;  // the recorder's track name
};

// The take's tracks as sample lists of equal length, and each speaker's line: the track it was
// placed on and the seconds it speaks.
struct SpokenTake {
    std::vector<std::string> names;
    std::vector<std::vector<float>> tracks;
    struct Line {
        size_t lav;  // index into `tracks`
        double from, to;
    };
    std::vector<Line> lines;

    int64_t frames() const { return tracks.empty() ? 0 : static_cast<int64_t>(tracks[0].size()); }
};

// A boom and one lav per speaker. Each entry of `lines` is (text, voice, start seconds); the
// speaker of the n-th line wears lav n. None when espeak-ng or sox is missing.
struct LineScript {
    std::string text, voice;
    double startSeconds;
};
inline std::optional<SpokenTake> speakTake(const std::filesystem::path& folder,
                                           const std::vector<LineScript>& script,
                                           double seconds) {
    SpokenTake take;
    std::filesystem::create_directories(folder);
    const auto frames = static_cast<size_t>(seconds * kTakeSampleRate);
    take.names.push_back("Boom");
    take.tracks.emplace_back(frames, 0.0f);
    std::mt19937 noise(59);
    std::normal_distribution<float> hiss(0.0f, 1.0f);
    for (size_t n = 0; n < script.size(); ++n) {
        take.names.push_back("Lav " + std::to_string(n + 1));
        take.tracks.emplace_back(frames, 0.0f);
    }
    for (size_t n = 0; n < script.size(); ++n) {
        const auto speech = synthesizeSpeech(folder, "line" + std::to_string(n), script[n].text,
                                             script[n].voice, kTakeSampleRate);
        if (!speech) return std::nullopt;
        const auto at = static_cast<size_t>(script[n].startSeconds * kTakeSampleRate);
        for (size_t i = 0; i < speech->size() && at + i < frames; ++i) {
            const float s = (*speech)[i];
            take.tracks[0][at + i] += 0.3f * s;  // the boom hears everybody, 10 dB down
            for (size_t lav = 1; lav < take.tracks.size(); ++lav)
                take.tracks[lav][at + i] += lav == n + 1 ? s : 0.063f * s;
        }
        take.lines.push_back({n + 1, script[n].startSeconds,
                              script[n].startSeconds +
                                  static_cast<double>(speech->size()) / kTakeSampleRate});
    }
    // The boom's floor at −54 dBFS, the lavs' at −66 dBFS.
    for (size_t t = 0; t < take.tracks.size(); ++t)
        for (float& s : take.tracks[t]) s += (t == 0 ? 0.002f : 0.0005f) * hiss(noise);
    return take;
}

// A take whose speaker moves between the microphones: a line of the speaker under the boom (who
// wears no lav) goes on "Boom", a line of a speaker wearing a lav on that lav ("Lav 1",
// "Lav 2"); every microphone hears the other lines from further off. "Lav 3", its transmitter
// off, carries only mains hum, and a fifth track without a name is dead. Each entry of
// `script` is (text, voice, start seconds) with the track that should carry it (0 the boom).
struct PlacedLine {
    std::string text, voice;
    double startSeconds;
    size_t track;
};
inline std::optional<SpokenTake> speakMovingTake(const std::filesystem::path& folder,
                                                 const std::vector<PlacedLine>& script,
                                                 double seconds) {
    SpokenTake take;
    std::filesystem::create_directories(folder);
    const auto frames = static_cast<size_t>(seconds * kTakeSampleRate);
    take.names = {"Boom", "Lav 1", "Lav 2", "Lav 3", ""};
    take.tracks.assign(take.names.size(), std::vector<float>(frames, 0.0f));
    const auto gain = [](double db) { return static_cast<float>(std::pow(10.0, db / 20.0)); };
    for (size_t n = 0; n < script.size(); ++n) {
        const auto speech = synthesizeSpeech(folder, "moving" + std::to_string(n), script[n].text,
                                             script[n].voice, kTakeSampleRate);
        if (!speech) return std::nullopt;
        const size_t own = script[n].track;
        const auto at = static_cast<size_t>(script[n].startSeconds * kTakeSampleRate);
        for (size_t i = 0; i < speech->size() && at + i < frames; ++i) {
            const float s = (*speech)[i];
            take.tracks[0][at + i] += (own == 0 ? gain(-12) : gain(-20)) * s;
            for (size_t lav = 1; lav <= 2; ++lav)
                take.tracks[lav][at + i] += (own == lav ? gain(-3) : gain(-24)) * s;
        }
        take.lines.push_back({own, script[n].startSeconds,
                              script[n].startSeconds +
                                  static_cast<double>(speech->size()) / kTakeSampleRate});
    }
    // Room tone on the microphones, the boom's louder; 50 Hz hum and its harmonics at −45 dBFS
    // RMS on the lav that is off.
    std::mt19937 noise(106);
    std::normal_distribution<float> hiss(0.0f, 1.0f);
    for (size_t t = 0; t <= 2; ++t)
        for (float& s : take.tracks[t]) s += (t == 0 ? gain(-60) : gain(-72)) * hiss(noise);
    const double amplitude = std::pow(10.0, -45 / 20.0) * std::sqrt(2.0) / std::sqrt(1.34);
    for (size_t i = 0; i < frames; ++i) {
        const double time = static_cast<double>(i) / kTakeSampleRate;
        take.tracks[3][i] = static_cast<float>(
            amplitude * (std::sin(2 * M_PI * 50 * time) + 0.5 * std::sin(2 * M_PI * 100 * time) +
                         0.3 * std::sin(2 * M_PI * 150 * time)));
    }
    return take;
}

// Where the recorder started the take and at what timecode rate its clock counts.
struct TakeClock {
    uint64_t timeReference;     // samples since the recorder's midnight
    std::string timecodeRate;   // iXML TIMECODE_RATE, "24000/1001"
    std::string timecodeFlag;   // "NDF" or "DF"
    uint64_t samplesPerDay;     // of the recorder's timecode clock
    std::string date;           // bext origination date of the take's first file
    std::string nextDate;       // of a file begun after the recorder's midnight
};

enum class TakeLayout { polyphonic, monoFiles, splitInTwo, monoFilesSplitInTwo };

inline std::string takeIXML(const std::vector<std::pair<int64_t, std::string>>& tracks,
                            const TakeClock& clock) {
    std::string ixml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><BWFXML><IXML_VERSION>1.61</IXML_VERSION>"
        "<PROJECT>Night</PROJECT><SCENE>12A</SCENE><TAKE>3</TAKE><TAPE>D01</TAPE>"
        "<FILE_SET><TOTAL_FILES>1</TOTAL_FILES><FAMILY_UID>TAKE-12A-3</FAMILY_UID></FILE_SET>"
        "<SPEED><TIMECODE_RATE>" +
        clock.timecodeRate + "</TIMECODE_RATE><TIMECODE_FLAG>" + clock.timecodeFlag +
        "</TIMECODE_FLAG></SPEED><TRACK_LIST><TRACK_COUNT>" + std::to_string(tracks.size()) +
        "</TRACK_COUNT>";
    for (size_t i = 0; i < tracks.size(); ++i)
        ixml += "<TRACK><CHANNEL_INDEX>" + std::to_string(tracks[i].first) +
                "</CHANNEL_INDEX><INTERLEAVE_INDEX>" + std::to_string(i + 1) +
                "</INTERLEAVE_INDEX><NAME>" + tracks[i].second + "</NAME></TRACK>";
    return ixml + "</TRACK_LIST></BWFXML>";
}

// What a recorder leaves out of a take's files: the names of its tracks, or one mono file of
// a split take (a card read in part), as (part from 0, track index).
struct TakeFileGaps {
    bool named = true;
    std::optional<std::pair<int, size_t>> missing;
};

// One file of the take: the given tracks (indexes into the take's) over [from, to) frames,
// without track names when `named` is false.
inline void writeTakeFile(const std::filesystem::path& file, const SpokenTake& take,
                          const std::vector<size_t>& tracks, int64_t from, int64_t to,
                          const TakeClock& clock, bool named = true) {
    std::vector<std::pair<int64_t, std::string>> names;
    for (const size_t t : tracks)
        if (named) names.emplace_back(static_cast<int64_t>(t) + 1, take.names[t]);
    const uint64_t start = clock.timeReference + static_cast<uint64_t>(from);
    const bool nextDay = start >= clock.samplesPerDay;
    BwfFormat format;
    format.sampleRate = kTakeSampleRate;
    format.channelCount = static_cast<uint16_t>(tracks.size());
    format.bext = BwfBext{.originator = "Night recorder",
                          .originationDate = nextDay ? clock.nextDate : clock.date,
                          .originationTime = nextDay ? "00:00:00" : "23:00:00",
                          .timeReference = nextDay ? start - clock.samplesPerDay : start};
    format.ixml = takeIXML(names, clock);
    std::vector<float> interleaved;
    interleaved.reserve(static_cast<size_t>(to - from) * tracks.size());
    for (int64_t f = from; f < to; ++f)
        for (const size_t t : tracks) interleaved.push_back(take.tracks[t][static_cast<size_t>(f)]);
    BwfWriter::writeFile(file, format, interleaved);
}

// Writes the take into `folder` in the layout; a split falls at `splitFrame`. Returns each
// file's name with the frame of the take it starts at. `gaps` applies to mono files split in
// two.
inline std::vector<std::pair<std::string, int64_t>> writeTake(const std::filesystem::path& folder,
                                                              const SpokenTake& take,
                                                              TakeLayout layout,
                                                              const TakeClock& clock,
                                                              int64_t splitFrame,
                                                              const TakeFileGaps& gaps = {}) {
    std::filesystem::create_directories(folder);
    std::vector<size_t> all(take.tracks.size());
    for (size_t t = 0; t < all.size(); ++t) all[t] = t;
    switch (layout) {
        case TakeLayout::polyphonic:
            writeTakeFile(folder / "12A-3.WAV", take, all, 0, take.frames(), clock);
            return {{"12A-3.WAV", 0}};
        case TakeLayout::monoFiles: {
            std::vector<std::pair<std::string, int64_t>> files;
            for (const size_t t : all) {
                const std::string name = "12A-3_" + std::to_string(t + 1) + ".WAV";
                writeTakeFile(folder / name, take, {t}, 0, take.frames(), clock);
                files.emplace_back(name, 0);
            }
            return files;
        }
        case TakeLayout::splitInTwo:
            writeTakeFile(folder / "12A-3.WAV", take, all, 0, splitFrame, clock);
            writeTakeFile(folder / "12A-3_0001.WAV", take, all, splitFrame, take.frames(), clock);
            return {{"12A-3.WAV", 0}, {"12A-3_0001.WAV", splitFrame}};
        case TakeLayout::monoFilesSplitInTwo: {
            // Every track split at the same sample: "12A-3_Tr1_001.WAV", "12A-3_Tr1_002.WAV", …
            std::vector<std::pair<std::string, int64_t>> files;
            for (const size_t t : all) {
                const std::string track = "12A-3_Tr" + std::to_string(t + 1);
                const int64_t bounds[] = {0, splitFrame, take.frames()};
                for (int part = 0; part < 2; ++part) {
                    if (gaps.missing == std::pair(part, t)) continue;
                    const std::string name = track + "_00" + std::to_string(part + 1) + ".WAV";
                    writeTakeFile(folder / name, take, {t}, bounds[part], bounds[part + 1], clock,
                                  gaps.named);
                    files.emplace_back(name, bounds[part]);
                }
            }
            return files;
        }
    }
    return {};
}

}  // namespace korvel::testing

#pragma once

// Takes staged for the routing tests: actors speaking espeak-ng lines, heard by the microphones
// of a set at levels the test chooses (a lav close on its actor, the others as bleed; a boom or
// a plant microphone further off), each microphone over its own room tone and, when it was set
// too hot, driven into full scale. The take is written as a 24-bit Broadcast Wave file whose
// iXML chunk names the tracks, as a recorder writes it, and the test knows who speaks when and
// which tracks carry each line.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/audio/audio_file.h"
#include "core/audio/bwf_writer.h"

namespace korvel::testing {

// The rate of a staged take: small files, speech intact.
constexpr int kStagedRate = 12000;

// One actor's speech, mono at kStagedRate, cut into lines as the script asks.
struct Actor {
    std::string name;
    std::vector<float> speech;
};

// espeak-ng speaking `text` with `voice`, peaking at −3 dBFS; none when espeak-ng or sox is
// missing.
inline std::optional<Actor> speakingActor(const std::filesystem::path& folder,
                                          const std::string& name, const std::string& voice,
                                          const std::string& text) {
    const auto raw = folder / (name + "-espeak.wav");
    const auto out = folder / (name + "-speech.wav");
    const std::string speak = "espeak-ng -v " + voice + " -s 160 -g 1 -w '" + raw.string() + "' '" +
                              text + "' >/dev/null 2>&1";
    if (std::system(speak.c_str()) != 0) return std::nullopt;
    // Leading and trailing silence cut off, so that a line is speech from its first sample.
    const std::string convert = "sox -q -R '" + raw.string() + "' -r " + std::to_string(kStagedRate) +
                                " -e floating-point -b 32 '" + out.string() +
                                "' silence 1 0.02 -50d reverse silence 1 0.02 -50d reverse "
                                "norm -3 2>/dev/null";
    if (std::system(convert.c_str()) != 0) return std::nullopt;
    auto reader = AudioFileReader::open(out);
    if (!reader || reader->channelCount() != 1) return std::nullopt;
    Actor actor{name, std::vector<float>(static_cast<size_t>(reader->frameCount()))};
    const int64_t got = reader->read(actor.speech.data(), reader->frameCount());
    if (got <= 0) return std::nullopt;
    actor.speech.resize(static_cast<size_t>(got));
    return actor;
}

// Two actors with long texts of their own, a woman's and a man's voice.
inline std::optional<std::vector<Actor>> twoActors(const std::filesystem::path& folder) {
    auto anna = speakingActor(
        folder, "anna", "en+f3",
        "The boat leaves at nine tonight and we must all be on it with the maps and the lamp "
        "and every rope we own because the harbour master told me the tide turns early and "
        "nobody waits for us when the water goes out past the old stone wall near the mill "
        "where my brother kept his nets before the winter storms took the roof away");
    auto bob = speakingActor(
        folder, "bob", "en+m3",
        "Then pack the maps and the lamp before the rain starts again and tell your brother "
        "that the cart is broken so we walk down the hill along the river path past the "
        "church and the bakery until we reach the pier where the ferry stops twice a day in "
        "summer and only once when the cold wind blows from the north across the bay");
    if (!anna || !bob) return std::nullopt;
    return std::vector<Actor>{std::move(*anna), std::move(*bob)};
}

// A microphone of the set: the level at which it hears each actor (dB against the actor's
// speech; none: not at all), its own room tone, and a drive that raises the whole track after
// it was mixed, clipped at full scale (a track set too hot).
struct Microphone {
    std::string name;  // the track name in the iXML chunk
    std::vector<std::optional<double>> hears;
    double roomToneDB = -72;
    double driveDB = 0;
};

// A line of the script: an actor speaks `seconds` of their speech after a pause.
struct ScriptLine {
    size_t actor = 0;
    double pauseBefore = 0;
    double seconds = 0;
};

// A line as staged: who speaks, from when to when, in the take's seconds.
struct StagedLine {
    size_t actor = 0;
    double start = 0, end = 0;
};

struct StagedTake {
    std::filesystem::path file;
    std::vector<std::string> names;  // track names, track 1 first
    std::vector<StagedLine> lines;
    double seconds = 0;

    // The track of a microphone, counted from 1; 0 when there is none of that name.
    int64_t track(const std::string& name) const {
        const auto at = std::find(names.begin(), names.end(), name);
        return at == names.end() ? 0 : at - names.begin() + 1;
    }
};

// Room noise at about `db` dBFS RMS, its own for each seed.
inline std::vector<float> stagedRoomTone(size_t frames, double db, uint32_t seed) {
    std::vector<float> out(frames);
    const auto amplitude = static_cast<float>(std::pow(10.0, db / 20.0) * std::sqrt(3.0));
    uint32_t state = seed * 2654435761u + 12345u;
    for (float& s : out) {
        state = state * 1664525u + 1013904223u;
        s = amplitude * (static_cast<float>(state >> 8) / 8388608.0f - 1.0f);
    }
    return out;
}

// Stages the script on the microphones: each actor's lines follow on in their speech (a line
// starts where their previous one stopped, and the speech starts again from its beginning when
// it runs out), each line after its pause; the take ends `tail`
// seconds after the last line. Written as `name`.wav in `folder`.
inline StagedTake stageTake(const std::filesystem::path& folder, const std::string& name,
                            const std::vector<Actor>& actors,
                            const std::vector<Microphone>& microphones,
                            const std::vector<ScriptLine>& script, double tail = 0.5) {
    StagedTake take;
    std::vector<size_t> spoken(actors.size(), 0);
    double at = 0;
    struct Placed {
        size_t actor, from, count, offset;
    };
    std::vector<Placed> placed;
    for (const ScriptLine& line : script) {
        at += line.pauseBefore;
        const auto& speech = actors[line.actor].speech;
        const auto wanted = static_cast<size_t>(line.seconds * kStagedRate);
        const size_t from = spoken[line.actor] % speech.size();
        const size_t count = wanted;
        const auto offset = static_cast<size_t>(std::llround(at * kStagedRate));
        placed.push_back({line.actor, from, count, offset});
        spoken[line.actor] = from + count;
        const double end = at + static_cast<double>(count) / kStagedRate;
        take.lines.push_back({line.actor, at, end});
        at = end;
    }
    take.seconds = at + tail;
    const auto frames = static_cast<size_t>(take.seconds * kStagedRate);

    std::vector<float> interleaved(frames * microphones.size());
    for (size_t m = 0; m < microphones.size(); ++m) {
        const Microphone& mic = microphones[m];
        take.names.push_back(mic.name);
        std::vector<float> track = stagedRoomTone(frames, mic.roomToneDB, static_cast<uint32_t>(m));
        for (const Placed& p : placed) {
            const auto& level = p.actor < mic.hears.size() ? mic.hears[p.actor] : std::nullopt;
            if (!level) continue;
            const auto gain = static_cast<float>(std::pow(10.0, *level / 20.0));
            const auto& speech = actors[p.actor].speech;
            for (size_t i = 0; i < p.count && p.offset + i < frames; ++i)
                track[p.offset + i] += gain * speech[(p.from + i) % speech.size()];
        }
        const auto drive = static_cast<float>(std::pow(10.0, mic.driveDB / 20.0));
        for (size_t f = 0; f < frames; ++f)
            interleaved[f * microphones.size() + m] = std::clamp(track[f] * drive, -1.0f, 1.0f);
    }

    std::string ixml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><BWFXML><IXML_VERSION>1.5</IXML_VERSION>"
        "<SCENE>4</SCENE><TAKE>2</TAKE><TRACK_LIST><TRACK_COUNT>" +
        std::to_string(microphones.size()) + "</TRACK_COUNT>";
    for (size_t m = 0; m < microphones.size(); ++m) {
        ixml += "<TRACK><CHANNEL_INDEX>" + std::to_string(m + 1) + "</CHANNEL_INDEX>" +
                "<INTERLEAVE_INDEX>" + std::to_string(m + 1) + "</INTERLEAVE_INDEX><NAME>" +
                microphones[m].name + "</NAME></TRACK>";
    }
    ixml += "</TRACK_LIST></BWFXML>";
    BwfFormat format;
    format.sampleRate = kStagedRate;
    format.channelCount = static_cast<uint16_t>(microphones.size());
    format.ixml = ixml;
    take.file = folder / (name + ".wav");
    BwfWriter::writeFile(take.file, format, interleaved);
    return take;
}

}  // namespace korvel::testing

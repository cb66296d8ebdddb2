#pragma once

// Audio made at test time for the Smart Audio tests: tones and noise from sox, speech from
// espeak-ng, and multichannel Broadcast Wave recordings assembled from mono stems.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <ltc.h>

#include <memory>

#include "core/audio/audio_file.h"
#include "core/audio/bwf_writer.h"

namespace korvel::testing {

inline std::string quotedPath(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

// Runs sox quietly and repeatably (its dither and noise seeded alike on every run): `sox
// <arguments>`; true on success.
inline bool runSox(const std::string& arguments) {
    return std::system(("sox -q -R " + arguments + " 2>/dev/null").c_str()) == 0;
}

// Whether a command-line tool is installed. The CI installs every tool the tests use
// (scripts/install-deps.sh), so there a missing one fails the test that asked for it rather
// than letting it go round the check quietly.
inline bool haveTool(const std::string& name) {
    const bool found = std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
    const char* ci = std::getenv("CI");
    if (!found && ci != nullptr && std::string(ci) == "true")
        ADD_FAILURE() << name << " is not installed (scripts/install-deps.sh installs it)";
    return found;
}

// Every channel of a file, de-interleaved.
inline std::vector<std::vector<float>> readChannels(const std::filesystem::path& file,
                                                    double* sampleRate = nullptr) {
    auto reader = AudioFileReader::open(file);
    if (!reader) return {};
    if (sampleRate) *sampleRate = reader->sampleRate();
    const int channels = reader->channelCount();
    std::vector<std::vector<float>> out(static_cast<size_t>(channels));
    std::vector<float> buffer(4096 * static_cast<size_t>(channels));
    for (;;) {
        const int64_t got = reader->read(buffer.data(), 4096);
        if (got <= 0) break;
        for (int64_t f = 0; f < got; ++f) {
            for (int c = 0; c < channels; ++c) {
                out[static_cast<size_t>(c)].push_back(
                    buffer[static_cast<size_t>(f * channels + c)]);
            }
        }
    }
    return out;
}

// Writes channels (equal lengths) as a float WAV.
inline bool writeChannels(const std::filesystem::path& file,
                          const std::vector<std::vector<float>>& channels, int sampleRate) {
    auto writer = AudioFileWriter::create(file, sampleRate, static_cast<int>(channels.size()));
    if (!writer) return false;
    const size_t frames = channels.empty() ? 0 : channels.front().size();
    std::vector<float> interleaved(frames * channels.size());
    for (size_t f = 0; f < frames; ++f) {
        for (size_t c = 0; c < channels.size(); ++c) {
            interleaved[f * channels.size() + c] = channels[c][f];
        }
    }
    return writer->write(interleaved) && writer->commit();
}

// A 24-bit Broadcast Wave file from channels, with an iXML chunk naming the tracks.
inline void writeBwfWithTrackNames(const std::filesystem::path& file,
                                   const std::vector<std::vector<float>>& channels,
                                   const std::vector<std::string>& names, int sampleRate) {
    std::string ixml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><BWFXML><IXML_VERSION>1.5"
        "</IXML_VERSION><SCENE>12A</SCENE><TAKE>3</TAKE><TRACK_LIST><TRACK_COUNT>" +
        std::to_string(names.size()) + "</TRACK_COUNT>";
    for (size_t i = 0; i < names.size(); ++i) {
        ixml += "<TRACK><CHANNEL_INDEX>" + std::to_string(i + 1) +
                "</CHANNEL_INDEX>"
                "<INTERLEAVE_INDEX>" +
                std::to_string(i + 1) + "</INTERLEAVE_INDEX><NAME>" + names[i] + "</NAME></TRACK>";
    }
    ixml += "</TRACK_LIST></BWFXML>";
    BwfFormat format;
    format.sampleRate = static_cast<uint32_t>(sampleRate);
    format.channelCount = static_cast<uint16_t>(channels.size());
    format.ixml = ixml;
    const size_t frames = channels.front().size();
    std::vector<float> interleaved(frames * channels.size());
    for (size_t f = 0; f < frames; ++f) {
        for (size_t c = 0; c < channels.size(); ++c) {
            interleaved[f * channels.size() + c] = channels[c][f];
        }
    }
    BwfWriter::writeFile(file, format, interleaved);
}

// Mono speech at `sampleRate` from espeak-ng, or none when espeak-ng or sox is missing.
inline std::optional<std::vector<float>> synthesizeSpeech(const std::filesystem::path& folder,
                                                          const std::string& name,
                                                          const std::string& text,
                                                          const std::string& voice,
                                                          int sampleRate) {
    const auto raw = folder / (name + "-raw.wav");
    const auto out = folder / (name + ".wav");
    const std::string speak = "espeak-ng -v " + voice + " -s 150 -w " + quotedPath(raw) + " '" +
                              text + "' >/dev/null 2>&1";
    if (std::system(speak.c_str()) != 0) return std::nullopt;
    if (!runSox(quotedPath(raw) + " -r " + std::to_string(sampleRate) +
                " -e floating-point -b 32 " + quotedPath(out) + " norm -3")) {
        return std::nullopt;
    }
    auto channels = readChannels(out);
    if (channels.empty()) return std::nullopt;
    return channels.front();
}

// A linear timecode signal from the libltc encoder (25 fps from 10:00:00:00), `frames` samples
// long, at an RMS level of `db` dBFS.
inline std::vector<float> linearTimecode(size_t frames, int sampleRate, double db) {
    std::unique_ptr<LTCEncoder, decltype(&ltc_encoder_free)> encoder(
        ltc_encoder_create(sampleRate, 25, LTC_TV_625_50, 0), ltc_encoder_free);
    SMPTETimecode start{};
    start.hours = 10;
    ltc_encoder_set_timecode(encoder.get(), &start);
    std::vector<float> out;
    out.reserve(frames + static_cast<size_t>(sampleRate));
    while (out.size() < frames) {
        ltc_encoder_encode_frame(encoder.get());
        ltcsnd_sample_t* buffer = nullptr;
        const int count = ltc_encoder_get_bufferptr(encoder.get(), &buffer, 1);
        for (int i = 0; i < count; ++i) out.push_back((static_cast<float>(buffer[i]) - 128.0f) / 128.0f);
        ltc_encoder_inc_timecode(encoder.get());
    }
    out.resize(frames);
    double squares = 0;
    for (float s : out) squares += static_cast<double>(s) * s;
    const double rms = std::sqrt(squares / static_cast<double>(std::max<size_t>(frames, 1)));
    const auto gain = static_cast<float>(rms > 0 ? std::pow(10.0, db / 20.0) / rms : 0.0);
    for (float& s : out) s *= gain;
    return out;
}

}  // namespace korvel::testing

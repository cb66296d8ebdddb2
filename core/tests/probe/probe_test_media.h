#pragma once

// Media made at test time for the probe tests: camera clips through ffmpeg, and recordings with
// linear timecode through libltc and the Broadcast Wave writer.

#include <ltc.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/audio/bwf_writer.h"
#include "support/fixture_ffmpeg.h"

namespace korvel::testing {

inline const std::filesystem::path kRealRecordings =
    std::filesystem::path(KORVEL_SHARED_TESTDATA) / "bwf-real";

// Runs ffmpeg quietly with the given arguments, the output file last, writing the same bytes on
// every machine; true on success.
inline bool runFfmpeg(const std::string& arguments) {
    return std::system(fixtureFfmpeg(arguments).c_str()) == 0;
}

inline std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// A one-second test clip at `rate` with start timecode `timecode` (none when empty), encoded with
// the output options `output`; `inputs` adds further ffmpeg inputs (a sound track).
inline bool makeCameraClip(const std::filesystem::path& file, const std::string& rate,
                           const std::string& timecode, const std::string& output,
                           const std::string& inputs = "") {
    std::string args = "-f lavfi -i testsrc=size=160x120:rate=" + rate + " " + inputs + " -t 1 ";
    if (!timecode.empty()) args += "-timecode '" + timecode + "' ";
    return runFfmpeg(args + output + " " + quoted(file));
}

struct LtcRecording {
    double fps = 25;                                       // LTC frame rate
    int hours = 10, minutes = 0, seconds = 0, frames = 0;  // first frame
    double leadInSeconds = 0;                              // silence before the first frame
    double lengthSeconds = 2;
    int channelCount = 1;
    int ltcChannel = 0;
    bool dropFrame = false;
    double sampleRate = 48000;
    bool bextWithZeroTimeReference = false;  // a bext chunk whose time reference is 0
};

// A Broadcast Wave file (without bext unless asked) whose channel `ltcChannel` carries LTC after a
// lead-in of silence; the other channels are silent.
inline void writeLtcRecording(const std::filesystem::path& file, const LtcRecording& spec) {
    const auto standard =
        spec.fps > 26 ? LTC_TV_525_60 : (spec.fps > 24.5 ? LTC_TV_625_50 : LTC_TV_FILM_24);
    std::unique_ptr<LTCEncoder, void (*)(LTCEncoder*)> encoder(
        ltc_encoder_create(spec.sampleRate, spec.fps, standard, 0), ltc_encoder_free);
    SMPTETimecode start{};
    start.hours = static_cast<unsigned char>(spec.hours);
    start.mins = static_cast<unsigned char>(spec.minutes);
    start.secs = static_cast<unsigned char>(spec.seconds);
    start.frame = static_cast<unsigned char>(spec.frames);
    ltc_encoder_set_timecode(encoder.get(), &start);
    if (spec.dropFrame) {
        ::LTCFrame frame;  // libltc's, not the decoder's record of the same name
        ltc_encoder_get_frame(encoder.get(), &frame);
        frame.dfbit = 1;
        ltc_encoder_set_frame(encoder.get(), &frame);
    }

    const auto total = static_cast<size_t>(spec.lengthSeconds * spec.sampleRate);
    std::vector<float> mono(static_cast<size_t>(spec.leadInSeconds * spec.sampleRate), 0.0f);
    while (mono.size() < total) {
        ltc_encoder_encode_frame(encoder.get());
        ltcsnd_sample_t* buffer = nullptr;
        const int count = ltc_encoder_get_bufferptr(encoder.get(), &buffer, 1);
        for (int i = 0; i < count; ++i)
            mono.push_back((static_cast<float>(buffer[i]) - 128.0f) / 128.0f);
        ltc_encoder_inc_timecode(encoder.get());
    }
    mono.resize(total);

    std::vector<float> interleaved(total * static_cast<size_t>(spec.channelCount), 0.0f);
    for (size_t i = 0; i < total; ++i) {
        interleaved[i * static_cast<size_t>(spec.channelCount) +
                    static_cast<size_t>(spec.ltcChannel)] = mono[i];
    }
    BwfFormat format;
    format.sampleRate = static_cast<std::uint32_t>(spec.sampleRate);
    format.channelCount = static_cast<std::uint16_t>(spec.channelCount);
    format.bitsPerSample = 16;
    if (spec.bextWithZeroTimeReference)
        format.bext = BwfBext{.originator = "Recorder", .timeReference = 0};
    BwfWriter::writeFile(file, format, interleaved);
}

}  // namespace korvel::testing

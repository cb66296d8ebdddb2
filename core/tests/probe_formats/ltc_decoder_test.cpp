#include "core/services/probe/ltc_decoder.h"

#include <gtest/gtest.h>

// The test signals come from libltc; where it is not installed these tests are left out.
#if __has_include(<ltc.h>)
#include <ltc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/audio/bwf_writer.h"
#include "probe_formats/probe_formats_support.h"

namespace korvel {
namespace {

using test::Noise;
using test::ScratchFolder;

// LTC written by libltc, frame by frame, with the position and text of every frame.
struct LtcSignal {
    std::vector<float> samples;
    std::vector<double> frameStarts;
    std::vector<std::string> texts;
};

LtcSignal encodeLtc(double sampleRate, double fps, LTC_TV_STANDARD standard, SMPTETimecode start,
                    int frameCount) {
    std::unique_ptr<LTCEncoder, void (*)(LTCEncoder*)> encoder(
        ltc_encoder_create(sampleRate, fps, standard, 0), ltc_encoder_free);
    ltc_encoder_set_timecode(encoder.get(), &start);
    LtcSignal signal;
    for (int i = 0; i < frameCount; ++i) {
        SMPTETimecode tc{};
        ltc_encoder_get_timecode(encoder.get(), &tc);
        char text[16];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d:%02d", tc.hours, tc.mins, tc.secs,
                      tc.frame);
        signal.texts.push_back(text);
        signal.frameStarts.push_back(static_cast<double>(signal.samples.size()));
        ltc_encoder_encode_frame(encoder.get());
        ltcsnd_sample_t* buffer = nullptr;
        const int count = ltc_encoder_get_bufferptr(encoder.get(), &buffer, 1);
        for (int s = 0; s < count; ++s) {
            signal.samples.push_back((static_cast<float>(buffer[s]) - 128.0f) / 128.0f);
        }
        ltc_encoder_inc_timecode(encoder.get());
    }
    return signal;
}

SMPTETimecode timecode(int hours, int minutes, int seconds, int frame) {
    SMPTETimecode tc{};
    tc.hours = static_cast<unsigned char>(hours);
    tc.mins = static_cast<unsigned char>(minutes);
    tc.secs = static_cast<unsigned char>(seconds);
    tc.frame = static_cast<unsigned char>(frame);
    return tc;
}

std::vector<LTCFrame> decodeAll(double sampleRate, std::span<const float> samples,
                                std::size_t block = 4096) {
    LTCDecoder decoder(sampleRate);
    std::vector<LTCFrame> frames;
    for (std::size_t at = 0; at < samples.size(); at += block) {
        decoder.write(samples.subspan(at, std::min(block, samples.size() - at)));
        while (auto frame = decoder.read()) {
            frames.push_back(*frame);
        }
    }
    return frames;
}

struct LtcRateCase {
    const char* name;
    double fps;
    LTC_TV_STANDARD standard;
    SMPTETimecode start;
    bool dropFrame;
    double nominal;
};

const LtcRateCase kLtcRates[] = {
    {"23.976", 24000.0 / 1001.0, LTC_TV_FILM_24, timecode(10, 0, 0, 0), false, 24000.0 / 1001.0},
    {"24", 24.0, LTC_TV_FILM_24, timecode(1, 2, 3, 4), false, 24.0},
    {"25", 25.0, LTC_TV_625_50, timecode(23, 59, 59, 20), false, 25.0},
    // Starts just before a minute, so the decoded frames cross the dropped frame numbers.
    {"29.97DF", 30000.0 / 1001.0, LTC_TV_525_60, timecode(1, 0, 59, 25), true, 30000.0 / 1001.0},
    {"30", 30.0, LTC_TV_525_60, timecode(0, 0, 0, 0), false, 30.0},
    {"50", 50.0, LTC_TV_625_50, timecode(12, 0, 0, 0), false, 50.0},
    {"59.94", 60000.0 / 1001.0, LTC_TV_525_60, timecode(3, 4, 5, 6), false, 60000.0 / 1001.0},
    {"60", 60.0, LTC_TV_525_60, timecode(20, 0, 0, 58), false, 60.0},
};

TEST(LTCDecoder, FirstWholeFrameAfterAnyCutPointAtEveryRate) {
    Noise noise(7);
    for (const auto& rate : kLtcRates) {
        const auto signal = encodeLtc(48000, rate.fps, rate.standard, rate.start, 40);
        const auto frameLength = signal.frameStarts[1];
        // Cut points: inside the first bits, anywhere in the first frame, and in the sync word.
        const std::vector<std::size_t> cuts = {
            0, 25, static_cast<std::size_t>(frameLength * 0.9),
            static_cast<std::size_t>(3 + noise.below(static_cast<int>(frameLength) - 6)),
            static_cast<std::size_t>(frameLength + 3 +
                                     noise.below(static_cast<int>(frameLength) - 6))};
        for (const auto cut : cuts) {
            SCOPED_TRACE(std::string(rate.name) + " cut at " + std::to_string(cut));
            const auto samples = std::span(signal.samples).subspan(cut);
            const auto frames = decodeAll(48000, samples);
            ASSERT_FALSE(frames.empty());
            // The first whole frame that starts at or after the cut (a cut at 0 keeps frame 0
            // whole: the signal's onset is its first edge).
            std::size_t expected = 0;
            while (signal.frameStarts[expected] < static_cast<double>(cut)) {
                ++expected;
            }
            EXPECT_EQ(frames[0].text(), signal.texts[expected]);
            EXPECT_NEAR(frames[0].startSample, signal.frameStarts[expected] - cut, 2.0);
            EXPECT_EQ(frames[0].dropFrame, rate.dropFrame);
            // Every later frame follows without a gap.
            for (std::size_t i = 1; i < frames.size(); ++i) {
                EXPECT_EQ(frames[i].text(), signal.texts[expected + i]);
            }
            // All but the last frame, whose closing edge never comes.
            EXPECT_EQ(frames.size(), signal.texts.size() - expected - 1);
        }
    }
}

TEST(LTCDecoder, SkipsFramesWhoseTimeFieldsAreOutOfRange) {
    // Frames 3 and 5 carry hours 25 and a frame units digit of 12; the frames around them decode
    // (all but the last, whose closing edge never comes).
    std::unique_ptr<LTCEncoder, void (*)(LTCEncoder*)> encoder(
        ltc_encoder_create(48000, 25, LTC_TV_625_50, 0), ltc_encoder_free);
    auto start = timecode(2, 0, 0, 0);
    ltc_encoder_set_timecode(encoder.get(), &start);
    std::vector<float> samples;
    for (int i = 0; i < 8; ++i) {
        ::LTCFrame frame{};  // libltc's frame, not ours
        ltc_encoder_get_frame(encoder.get(), &frame);
        ::LTCFrame sent = frame;
        if (i == 3) {
            sent.hours_tens = 2;
            sent.hours_units = 5;
        } else if (i == 5) {
            sent.frame_units = 12;
        }
        ltc_encoder_set_frame(encoder.get(), &sent);
        ltc_encoder_encode_frame(encoder.get());
        ltcsnd_sample_t* buffer = nullptr;
        const int count = ltc_encoder_get_bufferptr(encoder.get(), &buffer, 1);
        for (int s = 0; s < count; ++s) {
            samples.push_back((static_cast<float>(buffer[s]) - 128.0f) / 128.0f);
        }
        ltc_encoder_set_frame(encoder.get(), &frame);
        ltc_encoder_inc_timecode(encoder.get());
    }
    std::vector<std::string> texts;
    for (const auto& frame : decodeAll(48000, samples)) {
        texts.push_back(frame.text());
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"02:00:00:00", "02:00:00:01", "02:00:00:02",
                                               "02:00:00:04", "02:00:00:06"}));
}

TEST(LTCDecoder, MeasuresTheRateFromTheSignal) {
    for (const auto& rate : kLtcRates) {
        SCOPED_TRACE(rate.name);
        const auto signal = encodeLtc(48000, rate.fps, rate.standard, rate.start, 12);
        LTCDecoder decoder(48000);
        decoder.write(signal.samples);
        ASSERT_TRUE(decoder.nominalFrameRate().has_value());
        EXPECT_DOUBLE_EQ(*decoder.nominalFrameRate(), rate.nominal);
        EXPECT_NEAR(*decoder.measuredFrameRate(), rate.fps, rate.fps * 1e-4);
    }
}

TEST(LTCDecoder, SameFramesWhateverTheBlockSizeAndSampleRate) {
    const auto at48 = encodeLtc(48000, 25, LTC_TV_625_50, timecode(1, 0, 0, 0), 10);
    const auto at96 = encodeLtc(96000, 25, LTC_TV_625_50, timecode(1, 0, 0, 0), 10);
    const auto reference = decodeAll(48000, at48.samples);
    ASSERT_EQ(reference.size(), 9u);  // all but the last, whose closing edge never comes
    for (const std::size_t block : {1u, 7u, 2000u, 100000u}) {
        const auto frames = decodeAll(48000, at48.samples, block);
        ASSERT_EQ(frames.size(), reference.size()) << block;
        EXPECT_DOUBLE_EQ(frames.back().startSample, reference.back().startSample);
    }
    const auto frames96 = decodeAll(96000, at96.samples);
    ASSERT_EQ(frames96.size(), reference.size());
    for (std::size_t i = 0; i < reference.size(); ++i) {
        EXPECT_EQ(frames96[i].text(), reference[i].text());
        EXPECT_NEAR(frames96[i].startSample, 2 * reference[i].startSample, 2.0);
    }
}

// libltc's own decoder reports the frame that starts on the stream's very first sample, on a
// bit edge; ours must report it too, at the same place.
TEST(LTCDecoder, FirstFrameOnTheFirstSampleAsLibltcReportsIt) {
    for (const auto& rate : kLtcRates) {
        SCOPED_TRACE(rate.name);
        auto signal = encodeLtc(48000, rate.fps, rate.standard, rate.start, 6);
        std::unique_ptr<::LTCDecoder, int (*)(::LTCDecoder*)> reference(
            ltc_decoder_create(static_cast<int>(48000 / rate.fps), 8), ltc_decoder_free);
        ltc_decoder_write_float(reference.get(), signal.samples.data(), signal.samples.size(), 0);
        LTCFrameExt first{};
        ASSERT_EQ(ltc_decoder_read(reference.get(), &first), 1);
        SMPTETimecode tc{};
        ltc_frame_to_time(&tc, &first.ltc, 0);
        char text[16];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d:%02d", tc.hours, tc.mins, tc.secs,
                      tc.frame);
        ASSERT_EQ(std::string(text), signal.texts[0]);  // libltc reads frame 0

        const auto frames = decodeAll(48000, signal.samples);
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames[0].text(), text);
        EXPECT_NEAR(frames[0].startSample, static_cast<double>(first.off_start), 2.0);
    }
}

// Every frame of ten seconds of noisy LTC, cut in mid-frame and fed in blocks of uneven size,
// as libltc's decoder reads it: the same frames in the same order, each at the same place.
TEST(LTCDecoder, EveryFrameOfALongNoisySignalAsLibltcReadsIt) {
    Noise noise(23);
    for (const auto& rate : kLtcRates) {
        SCOPED_TRACE(rate.name);
        const auto signal =
            encodeLtc(48000, rate.fps, rate.standard, rate.start, static_cast<int>(10 * rate.fps));
        // Noise before and after; the signal starts some way into its first frame and ends
        // some way into its last, as a recording cut from a running stream.
        std::vector<float> samples(static_cast<std::size_t>(2000 + noise.below(2000)));
        for (float& s : samples) s = 0.02f * noise.sample();
        const auto cut = static_cast<std::ptrdiff_t>(signal.frameStarts[1] / 3);
        const auto end = static_cast<std::ptrdiff_t>(signal.frameStarts.back() + cut);
        // Where the first whole frame starts in the stream, give or take a sample.
        const double firstWhole = static_cast<double>(samples.size()) + signal.frameStarts[1] -
                                  static_cast<double>(cut) - 2;
        for (auto s = signal.samples.begin() + cut; s != signal.samples.begin() + end; ++s)
            samples.push_back(0.5f * *s + 0.02f * noise.sample());
        for (int i = 0; i < 2000; ++i) samples.push_back(0.02f * noise.sample());

        std::vector<std::pair<std::string, double>> expected;
        std::unique_ptr<::LTCDecoder, int (*)(::LTCDecoder*)> reference(
            ltc_decoder_create(static_cast<int>(48000 / rate.fps), 32), ltc_decoder_free);
        std::vector<float> block;
        for (std::size_t at = 0; at < samples.size(); at += 4096) {
            block.assign(
                samples.begin() + static_cast<std::ptrdiff_t>(at),
                samples.begin() + static_cast<std::ptrdiff_t>(std::min(at + 4096, samples.size())));
            ltc_decoder_write_float(reference.get(), block.data(), block.size(),
                                    static_cast<ltc_off_t>(at));
            LTCFrameExt frame{};
            while (ltc_decoder_read(reference.get(), &frame) == 1) {
                SMPTETimecode tc{};
                ltc_frame_to_time(&tc, &frame.ltc, 0);
                char text[16];
                std::snprintf(text, sizeof text, "%02d:%02d:%02d:%02d", tc.hours, tc.mins, tc.secs,
                              tc.frame);
                // libltc also reports what it made of the cut first frame and the noise
                // before it; only the whole frames count.
                if (static_cast<double>(frame.off_start) >= firstWhole)
                    expected.emplace_back(text, static_cast<double>(frame.off_start));
            }
        }
        // From the first whole frame to the last.
        ASSERT_EQ(expected.size(), signal.texts.size() - 2);
        EXPECT_EQ(expected.front().first, signal.texts[1]);
        EXPECT_EQ(expected.back().first, signal.texts[signal.texts.size() - 2]);

        LTCDecoder decoder(48000);
        std::vector<LTCFrame> frames;
        for (std::size_t at = 0; at < samples.size();) {
            const std::size_t size =
                std::min<std::size_t>(1 + noise.below(5000), samples.size() - at);
            decoder.write(std::span(samples).subspan(at, size));
            at += size;
            while (auto frame = decoder.read()) frames.push_back(*frame);
        }
        std::vector<std::string> texts, expectedTexts;
        for (const auto& frame : frames) texts.push_back(frame.text());
        for (const auto& frame : expected) expectedTexts.push_back(frame.first);
        ASSERT_EQ(texts, expectedTexts);
        for (std::size_t i = 0; i < frames.size(); ++i)
            EXPECT_NEAR(frames[i].startSample, expected[i].second, 2.0) << i;
    }
}

TEST(LTCDecoder, DecodesQuietNoisyLtcAfterSilence) {
    // -20 dB LTC at 44.1 kHz under -46 dB noise, after half a second of room noise.
    const auto signal = encodeLtc(44100, 30, LTC_TV_525_60, timecode(5, 6, 7, 8), 20);
    Noise noise(9);
    std::vector<float> samples(22050);
    for (auto& s : samples) {
        s = 0.005f * noise.sample();
    }
    for (const float s : signal.samples) {
        samples.push_back(0.1f * s + 0.005f * noise.sample());
    }
    const auto frames = decodeAll(44100, samples);
    // The noise before it gives the first frame its leading edge: only the last one is missing.
    ASSERT_EQ(frames.size(), 19u);
    EXPECT_EQ(frames[0].text(), "05:06:07:08");
    EXPECT_NEAR(frames[0].startSample, 22050, 2.0);
    EXPECT_EQ(frames[18].text(), "05:06:07:26");
}

TEST(LTCDecoder, SilenceNoiseAndTonesDecodeNothing) {
    Noise noise(42);
    std::vector<std::vector<float>> signals;
    signals.emplace_back(96000, 0.0f);
    std::vector<float> white(96000);
    for (auto& s : white) {
        s = noise.sample();
    }
    signals.push_back(white);
    std::vector<float> tone(96000);
    for (std::size_t i = 0; i < tone.size(); ++i) {
        tone[i] = static_cast<float>(std::sin(2 * M_PI * 1000.0 * i / 48000.0));
    }
    signals.push_back(tone);
    // A square wave whose edges come at random whole and half LTC bit lengths.
    std::vector<float> randomEdges;
    float level = 0.5f;
    while (randomEdges.size() < 96000) {
        randomEdges.insert(randomEdges.end(), noise.below(2) ? 10 : 20, level);
        level = -level;
    }
    signals.push_back(randomEdges);
    for (std::size_t i = 0; i < signals.size(); ++i) {
        EXPECT_TRUE(decodeAll(48000, signals[i]).empty()) << "signal " << i;
    }
    // LTC cut to less than one whole frame decodes nothing either.
    const auto signal = encodeLtc(48000, 25, LTC_TV_625_50, timecode(1, 0, 0, 0), 2);
    EXPECT_TRUE(decodeAll(48000, std::span(signal.samples).subspan(100)).empty());
}

TEST(LTCDecoder, FirstFrameOfAFileWithItsPositionAndRate) {
    ScratchFolder folder("ltc");
    const auto signal = encodeLtc(48000, 25, LTC_TV_625_50, timecode(14, 30, 0, 0), 60);
    const std::size_t cut = 1234;  // the recording starts inside the first frame
    // Two channels: noise on the first, LTC on the second.
    Noise noise(3);
    std::vector<float> interleaved;
    for (std::size_t i = cut; i < signal.samples.size(); ++i) {
        interleaved.push_back(0.2f * noise.sample());
        interleaved.push_back(0.8f * signal.samples[i]);
    }
    BwfFormat format;
    format.channelCount = 2;
    BwfWriter::writeFile(folder / "ltc.wav", format, interleaved);

    for (const int channel : {1, 7}) {
        const auto first = LTCDecoder::decodeFirstFrame(folder / "ltc.wav", channel);
        ASSERT_TRUE(first.has_value()) << channel;
        EXPECT_EQ(first->tc, "14:30:00:01");
        EXPECT_NEAR(static_cast<double>(first->atSample), 1920 - 1234, 1);
        EXPECT_NEAR(first->atSeconds, (1920.0 - 1234.0) / 48000.0, 1.0 / 48000.0);
        EXPECT_FALSE(first->dropFrame);
        EXPECT_EQ(first->frameRate, 25.0);
    }
    EXPECT_FALSE(LTCDecoder::decodeFirstFrame(folder / "ltc.wav", -1).has_value());
    EXPECT_FALSE(LTCDecoder::decodeFirstFrame(folder / "missing.wav", 0).has_value());
    test::writeBytes(folder / "garbage.wav", std::string(5000, 'x'));
    EXPECT_FALSE(LTCDecoder::decodeFirstFrame(folder / "garbage.wav", 0).has_value());
}

TEST(LTCDecoder, LooksOnlyAtTheFirstTwoSeconds) {
    ScratchFolder folder("ltc_late");
    const auto signal = encodeLtc(48000, 25, LTC_TV_625_50, timecode(1, 0, 0, 0), 10);
    std::vector<float> samples(48000 * 2 + 10, 0.0f);  // LTC starts after two seconds
    samples.insert(samples.end(), signal.samples.begin(), signal.samples.end());
    BwfWriter::writeFile(folder / "late.wav", BwfFormat{}, samples);
    EXPECT_FALSE(LTCDecoder::decodeFirstFrame(folder / "late.wav", 0).has_value());
}

}  // namespace
}  // namespace korvel

#endif  // __has_include(<ltc.h>)

#include "core/audio/file_preview_stream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/audio/audio_file.h"
#include "support/scoped_temp_folder.h"

namespace korvel {
namespace {

using testing::ScopedTempFolder;

// A mono ramp at the device's rate: the stream must hand every sample through unchanged, to
// every output channel, from the start and from a seek.
TEST(FilePreviewStream, PlaysTheFileSampleForSampleAndContinuesFromASeek) {
    ScopedTempFolder folder;
    const auto file = folder.path() / "ramp.wav";
    std::vector<float> ramp(48000);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = float(i % 1000) / 1000.0f - 0.5f;
    auto writer = AudioFileWriter::create(file, 48000, 1);
    ASSERT_TRUE(writer && writer->write(ramp) && writer->commit());

    auto stream = FilePreviewStream::open(file, AudioFormat{48000, 2});
    ASSERT_NE(stream, nullptr);
    EXPECT_DOUBLE_EQ(stream->durationSeconds(), 1.0);
    EXPECT_EQ(FilePreviewStream::open(folder.path() / "none.wav", AudioFormat{}), nullptr);

    // Collects `frames` rendered frames once the feeder has read them ahead.
    auto collect = [&](int frames) {
        stream->waitUntilReadAhead(frames);
        std::vector<float> out(static_cast<std::size_t>(frames) * 2);
        stream->render(out.data(), frames, AudioFormat{48000, 2});
        return out;
    };
    std::vector<float> first = collect(4800);
    for (int i = 0; i < 4800; ++i) {
        ASSERT_FLOAT_EQ(first[std::size_t(i) * 2], ramp[std::size_t(i)]) << i;
        ASSERT_FLOAT_EQ(first[std::size_t(i) * 2 + 1], ramp[std::size_t(i)]) << i;
    }
    EXPECT_DOUBLE_EQ(stream->positionSeconds(), 0.1);

    stream->seek(0.75);
    std::vector<float> later = collect(480);
    for (int i = 0; i < 480; ++i) ASSERT_FLOAT_EQ(later[std::size_t(i) * 2], ramp[36000 + std::size_t(i)]) << i;
    EXPECT_FALSE(stream->reachedEnd());
    collect(12000);
    EXPECT_TRUE(stream->reachedEnd());
    EXPECT_DOUBLE_EQ(stream->positionSeconds(), 1.0);

    const auto peaks = previewPeaks(file, 4);
    ASSERT_EQ(peaks.size(), 4u);
    EXPECT_NEAR(peaks[0], 0.5f, 1e-3);
}

}  // namespace
}  // namespace korvel

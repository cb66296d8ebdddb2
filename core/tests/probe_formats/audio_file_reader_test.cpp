#include "core/audio/audio_file.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <random>
#include <vector>

#include "core/audio/bwf_writer.h"
#include "support/scoped_temp_folder.h"

namespace korvel {
namespace {

// Every sample as libsndfile itself converts it.
std::vector<float> readWithLibsndfile(const std::filesystem::path& file) {
    SF_INFO info{};
    SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &info);
    if (sound == nullptr) return {};
    std::vector<float> samples(static_cast<size_t>(info.frames * info.channels));
    sf_readf_float(sound, samples.data(), info.frames);
    sf_close(sound);
    return samples;
}

TEST(AudioFileReaderTest, ReadsBroadcastWaveSamplesExactlyAsLibsndfileConvertsThem) {
    testing::ScopedTempFolder folder;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    for (uint16_t bits : {uint16_t{24}, uint16_t{16}}) {
        // Three channels, a length that no read size divides, full scale at both ends.
        BwfFormat format;
        format.sampleRate = 48000;
        format.channelCount = 3;
        format.bitsPerSample = bits;
        format.ixml = "<BWFXML><TAKE>1</TAKE></BWFXML>";
        std::vector<float> written(10007 * 3);
        for (float& s : written) s = sample(random);
        written[0] = 1.0f;
        written[1] = -1.0f;
        written[5] = 0.0f;
        const auto file = folder / ("pcm" + std::to_string(bits) + ".wav");
        BwfWriter::writeFile(file, format, written);
        const std::vector<float> expected = readWithLibsndfile(file);
        ASSERT_EQ(expected.size(), written.size());

        for (int64_t chunk : {int64_t{1}, int64_t{7}, int64_t{4096}, int64_t{20000}}) {
            auto reader = AudioFileReader::open(file);
            ASSERT_TRUE(reader);
            std::vector<float> got;
            std::vector<float> buffer(static_cast<size_t>(chunk) * 3);
            for (int64_t n; (n = reader->read(buffer.data(), chunk)) > 0;)
                got.insert(got.end(), buffer.begin(), buffer.begin() + n * 3);
            EXPECT_EQ(got, expected) << bits << "-bit, reads of " << chunk;
        }
        // After a seek the read goes on from there.
        auto reader = AudioFileReader::open(file);
        ASSERT_TRUE(reader);
        ASSERT_TRUE(reader->seek(9000));
        std::vector<float> tail(2000 * 3);
        ASSERT_EQ(reader->read(tail.data(), 2000), 1007);
        EXPECT_TRUE(std::equal(tail.begin(), tail.begin() + 1007 * 3, expected.begin() + 9000 * 3))
            << bits;
        EXPECT_EQ(reader->read(tail.data(), 2000), 0);
    }
}

}  // namespace
}  // namespace korvel

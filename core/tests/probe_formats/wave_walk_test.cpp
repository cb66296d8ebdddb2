// The probe's own walk over a wave file against the container layer (libavformat), which it
// stands in for: on every file the walk answers, duration, channels and sample rate are exactly
// what the container layer reports, and the container's tags would add nothing to the asset
// (no creation date, no camera frame rate). Files it does not answer are left to that layer.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/models/media_asset.h"
#include "core/platform/uuid.h"
#include "core/services/probe/bwf_chunk_reader.h"
#include "core/services/probe/camera_frame_rate_metadata.h"
#include "core/services/probe/container_probe.h"
#include "core/services/probe/media_probe_service.h"
#include "probe_formats/probe_formats_support.h"

namespace korvel {
namespace {

using test::chunk;
using test::le;

bool ffmpeg(const std::string& arguments) {
    const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments;
    return std::system(command.c_str()) == 0;
}

std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// Two seconds of sound, a little more so that the sample count is not round.
const std::string kSource = "-f lavfi -i 'sine=frequency=440:sample_rate=48000:duration=2.0137' ";

// WAVE_FORMAT_EXTENSIBLE: a 40-byte format chunk with valid bits, channel mask and sub-format.
std::string extensibleFormat(int channels, int bits, int validBits, std::uint32_t mask, int tag) {
    const int align = channels * bits / 8;
    return chunk("fmt ",
                 le(0xFFFE, 2) + le(channels, 2) + le(48000, 4) + le(48000 * align, 4) +
                     le(align, 2) + le(bits, 2) + le(22, 2) + le(validBits, 2) + le(mask, 4) +
                     le(tag, 2) +
                     std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14));
}

struct Case {
    std::string name;
    // ffmpeg arguments before the output file, or empty for `bytes`.
    std::string ffmpegArguments;
    std::string bytes;
    bool walkAnswers;
    std::string container = {};  // replaces the first four bytes of ffmpeg's file
};

std::vector<Case> cases() {
    const std::string pcm16 = test::pcmFormatChunk(2, 48000, 16);
    const std::string samples(4 * 1001, '\x11');
    const std::string bext = chunk("bext", test::bextBody("REC", "2024-03-15", 48000 * 3600));
    const std::string ixml = chunk("iXML", "<BWFXML><SCENE>1</SCENE></BWFXML>");  // odd size
    return {
        {"s16_stereo", "-ac 2 -c:a pcm_s16le", "", true},
        {"s24_eight_channels",
         "-af 'pan=7.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0|c6=c0|c7=c0' "
         "-c:a pcm_s24le",
         "", true},
        {"s32_mono", "-c:a pcm_s32le", "", true},
        {"u8_mono", "-c:a pcm_u8", "", true},
        {"f32_stereo", "-ac 2 -c:a pcm_f32le", "", true},
        {"f64_mono", "-c:a pcm_f64le", "", true},
        {"rf64", "-c:a pcm_s24le -rf64 always", "", true},
        {"bw64", "-c:a pcm_s24le -rf64 always", "", true, "BW64"},
        {"bext_and_tags",
         "-c:a pcm_s24le -write_bext 1 -metadata originator=REC "
         "-metadata origination_date=2024-03-15 -metadata origination_time=10:20:30 "
         "-metadata time_reference=172800000 -metadata title=Take -metadata "
         "date=2024-03-15T10:20:30Z",
         "", true},
        {"odd_chunks_around_data", "",
         test::waveFile(pcm16 + ixml + bext + chunk("data", samples) + ixml), true},
        {"list_after_data", "",
         test::waveFile(pcm16 + chunk("data", samples) +
                        chunk("LIST", "INFOICRD" + le(20, 4) + "2024-03-15T10:20:30Z")),
         true},
        {"extensible_24_in_24", "",
         test::waveFile(extensibleFormat(2, 24, 24, 3, 1) + chunk("data", samples + "ab")), true},
        {"extensible_float", "",
         test::waveFile(extensibleFormat(1, 32, 32, 0, 3) + chunk("data", samples)), true},
        // Left to the container layer.
        {"extensible_20_in_24", "",
         test::waveFile(extensibleFormat(2, 24, 20, 3, 1) + chunk("data", samples + "ab")), false},
        {"truncated_data", "", test::waveFile(pcm16 + chunk("data", samples, 400000)), false},
        {"data_size_zero", "", test::waveFile(pcm16 + chunk("data", samples, 0)), false},
        {"no_format", "", test::waveFile(chunk("data", samples)), false},
        {"data_before_format", "", test::waveFile(chunk("data", samples) + pcm16), false},
        {"two_data_chunks", "",
         test::waveFile(pcm16 + chunk("data", samples) + chunk("data", samples)), false},
        {"id3_tags", "", test::waveFile(pcm16 + chunk("data", samples) + chunk("id3 ", "ID3\x03")),
         false},
        {"a_law", "-c:a pcm_alaw", "", false},
        {"ima_adpcm", "-c:a adpcm_ima_wav", "", false},
        {"not_wave", "", std::string("RIFX") + le(4, 4) + "WAVE", false},
    };
}

TEST(WaveWalk, AnswersWhatTheContainerLayerWouldOrLeavesItToIt) {
    test::ScratchFolder folder("wave_walk");
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const auto file = folder / (c.name + ".wav");
        if (c.ffmpegArguments.empty()) {
            test::writeBytes(file, c.bytes);
        } else {
            ASSERT_TRUE(ffmpeg(kSource + c.ffmpegArguments + " " + quoted(file)));
            if (!c.container.empty()) {
                std::string bytes = test::readBytes(file);
                bytes.replace(0, 4, c.container);
                test::writeBytes(file, bytes);
            }
        }
        const WaveProbe walk = IXMLReader().readWave(file);
        ASSERT_EQ(walk.container.has_value(), c.walkAnswers);
        if (!walk.container) continue;
        const auto reference = ContainerProbe::read(file);
        ASSERT_TRUE(reference);
        // Exactly: the same sample count and the same arithmetic.
        EXPECT_EQ(walk.container->durationSeconds, reference->durationSeconds);
        EXPECT_EQ(walk.container->channelCount, reference->channelCount);
        EXPECT_EQ(walk.container->sampleRate, reference->sampleRate);
        EXPECT_FALSE(reference->width);
        EXPECT_FALSE(reference->nominalFrameRate);
        EXPECT_FALSE(reference->videoCodecFourCC);
        // The tags the container layer reads give the asset nothing.
        EXPECT_FALSE(MediaProbeService::extractCreationDate(reference->metadata));
        MediaAsset asset(Uuid::random(), file, AssetKind::audio);
        EXPECT_FALSE(CameraFrameRateMetadata::extractOffspeedMetadata(reference->metadata, asset));
        EXPECT_FALSE(asset.sensorFrameRate);
        EXPECT_FALSE(asset.projectFrameRate);
    }
}

// The walk reads what the separate walks read, in one pass.
TEST(WaveWalk, GivesTheChunksOfReadAllAndReadBextFull) {
    const IXMLReader reader;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(
             std::filesystem::path(KORVEL_SHARED_TESTDATA) / "bwf-real")) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        const WaveProbe walk = reader.readWave(file);
        const IXMLReadAll all = reader.readAll(file);
        const BextFields bext = reader.readBextFull(file);
        EXPECT_EQ(walk.chunks.ixml, all.ixml);
        EXPECT_EQ(walk.chunks.bextTimeRef, all.bextTimeRef);
        EXPECT_EQ(walk.chunks.timecodeRate, all.timecodeRate);
        EXPECT_EQ(walk.chunks.timecodeDropFrame, all.timecodeDropFrame);
        ASSERT_EQ(walk.chunks.format.has_value(), all.format.has_value());
        EXPECT_EQ(walk.chunks.format->sampleRate, all.format->sampleRate);
        EXPECT_EQ(walk.chunks.format->dataBytes, all.format->dataBytes);
        EXPECT_EQ(walk.bext.timeRef, bext.timeRef);
        EXPECT_EQ(walk.bext.originator, bext.originator);
        EXPECT_EQ(walk.bext.originationDate, bext.originationDate);
        // Real recorder files are plain PCM: the walk answers them all.
        ASSERT_TRUE(walk.container);
        const auto reference = ContainerProbe::read(file);
        ASSERT_TRUE(reference);
        EXPECT_EQ(walk.container->durationSeconds, reference->durationSeconds);
        EXPECT_EQ(walk.container->channelCount, reference->channelCount);
    }
}

}  // namespace
}  // namespace korvel

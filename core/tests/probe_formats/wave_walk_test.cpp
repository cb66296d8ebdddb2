// The probe's own walk over a wave file against the container layer (libavformat), which it
// stands in for: on every file the walk answers, duration, channels and sample rate are exactly
// what the container layer reports, and the container's tags would add nothing to the asset
// (no creation date, no camera frame rate). Files it does not answer are left to that layer.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/models/media_asset.h"
#include "core/platform/uuid.h"
#include "core/services/probe/bwf_chunk_reader.h"
#include "core/services/probe/camera_frame_rate_metadata.h"
#include "core/services/probe/container_probe.h"
#include "core/services/probe/media_probe_service.h"
#include "probe_formats/probe_formats_support.h"
#include "support/fixture_ffmpeg.h"

namespace korvel {
namespace {

using test::chunk;
using test::le;

bool ffmpeg(const std::string& arguments) {
    return std::system(korvel::testing::fixtureFfmpeg(arguments).c_str()) == 0;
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
        {"data_size_zero", "", test::waveFile(pcm16 + chunk("data", samples, 0)), false},
        // An empty data chunk with a chunk after it, all counted by the RIFF size: finished.
        {"empty_data_then_list", "",
         test::waveFile(pcm16 + chunk("data", "") + chunk("LIST", "INFO")), false},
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

// The whole sample frames that decoding the file gives (0 when it does not decode).
std::uint64_t decodedFrames(const std::filesystem::path& file, int channels) {
    const std::string command = "ffmpeg -nostdin -v quiet -i " + quoted(file) + " -f s16le -";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return 0;
    std::uint64_t bytes = 0;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) bytes += n;
    ::pclose(pipe);
    return bytes / (2u * static_cast<unsigned>(channels));
}

// A recording its recorder did not finish, cut at any point or with the sizes of its header
// never written, is measured by the whole sample frames it holds (what decoding it gives, never
// what its header claims) and named with what is wrong.
TEST(WaveWalk, UnfinishedRecordingIsMeasuredByTheWholeFramesItHolds) {
    using Kind = WaveDamage::Kind;
    constexpr std::uint64_t kFrames = 48000;  // one second, four bytes a frame
    std::string samples;
    test::Noise noise(7);
    for (std::uint64_t i = 0; i < kFrames * 4; ++i)
        samples.push_back(static_cast<char>(noise.next()));
    const std::string pcm16 = test::pcmFormatChunk(2, 48000, 16);
    const std::string bext = chunk("bext", test::bextBody("REC", "2024-03-15", 48000 * 3600));
    // bext (8 + 602), fmt (8 + 16), then the data chunk's header: sound from byte 654 on.
    const std::string whole = test::waveFile(bext + pcm16 + chunk("data", samples));
    constexpr std::size_t kSound = 12 + 610 + 24 + 8;
    const auto cut = [](std::string bytes, std::size_t size) { return bytes.substr(0, size); };
    const auto withSizes = [&](std::uint32_t riff, std::uint32_t data, std::size_t size) {
        std::string bytes = whole.substr(0, size);
        bytes.replace(4, 4, le(riff, 4));
        bytes.replace(kSound - 4, 4, le(data, 4));
        return bytes;
    };
    // RF64: sizes from the ds64 chunk (RIFF size, data size, sample count, no table); a data
    // size of 0 comes with a RIFF size of 0, both never written.
    const auto rf64 = [&](std::uint64_t data, std::size_t soundBytes) {
        const std::uint64_t riff = data == 0 ? 0 : 4 + 36 + 24 + 8 + data;
        const std::string ds64 =
            chunk("ds64", le(riff, 8) + le(data, 8) + le(kFrames, 8) + le(0, 4));
        return "RF64" + le(0xFFFFFFFF, 4) + "WAVE" + ds64 + pcm16 + "data" + le(0xFFFFFFFF, 4) +
               samples.substr(0, soundBytes);
    };
    struct Case {
        std::string name;
        std::string bytes;
        std::optional<Kind> damage;
        std::uint64_t frames;  // held
        std::uint64_t claimed = kFrames;
        // The decoder takes an RF64 data size of 0 as it stands and gives nothing.
        bool decodes = true;
    };
    const std::vector<Case> cases = {
        {"whole", whole, std::nullopt, kFrames},
        {"in_the_file_header", cut(whole, 10), Kind::endsInHeader, 0, 0},
        {"in_the_bext_chunk", cut(whole, 300), Kind::endsInHeader, 0, 0},
        {"between_format_and_data", cut(whole, kSound - 8), Kind::endsInHeader, 0, 0},
        {"in_the_data_header", cut(whole, kSound - 3), Kind::endsInHeader, 0, 0},
        {"before_the_first_frame", cut(whole, kSound), Kind::cutShort, 0},
        {"inside_the_first_frame", cut(whole, kSound + 3), Kind::cutShort, 0},
        {"mid_frame", cut(whole, kSound + 4 * 1001 + 3), Kind::cutShort, 1001},
        {"mid_data", cut(whole, kSound + 4 * 24000), Kind::cutShort, 24000},
        {"sizes_zero", withSizes(0, 0, whole.size()), Kind::neverCompleted, kFrames, kFrames},
        {"sizes_zero_mid_frame", withSizes(0, 0, kSound + 4 * 777 + 1), Kind::neverCompleted, 777,
         777},
        {"sizes_all_ones", withSizes(0xFFFFFFFF, 0xFFFFFFFF, kSound + 4 * 9000),
         Kind::neverCompleted, 9000, 9000},
        // The sizes a recorder writes before any sound: the header alone, no data.
        {"sizes_of_the_header_alone", withSizes(kSound - 8, 0, kSound + 4 * 500),
         Kind::neverCompleted, 500, 500},
        // Cut in the iXML chunk a recorder writes after the sound; and bytes after the sound
        // too few to start a chunk, which are padding.
        {"in_a_chunk_after_the_sound",
         cut(whole + chunk("iXML", "<BWFXML></BWFXML>"), whole.size() + 12), Kind::cutAfterSound,
         kFrames},
        {"padding_after_the_sound", whole + std::string(3, '\0'), std::nullopt, kFrames},
        {"rf64_whole", rf64(4 * kFrames, 4 * kFrames), std::nullopt, kFrames},
        {"rf64_mid_frame", rf64(4 * kFrames, 4 * 3000 + 2), Kind::cutShort, 3000},
        {"rf64_sizes_zero", rf64(0, 4 * 2500), Kind::neverCompleted, 2500, 2500, false},
    };
    test::ScratchFolder folder("wave_walk_unfinished");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = folder / (c.name + ".wav");
        test::writeBytes(file, c.bytes);
        const WaveProbe walk = IXMLReader().readWave(file);
        ASSERT_EQ(walk.damage.has_value(), c.damage.has_value());
        if (c.damage) {
            EXPECT_EQ(walk.damage->kind, *c.damage);
            EXPECT_EQ(walk.damage->heldBytes / 4, c.frames);
            EXPECT_EQ(walk.damage->claimedBytes / 4, c.claimed);
        }
        if (c.decodes) {
            EXPECT_EQ(decodedFrames(file, 2), c.frames);
        }
        if (c.damage == Kind::endsInHeader) {
            EXPECT_FALSE(walk.container);
            continue;
        }
        ASSERT_TRUE(walk.container);
        EXPECT_EQ(walk.container->durationSeconds, static_cast<double>(c.frames) * (1.0 / 48000));
        EXPECT_EQ(walk.container->channelCount, 2);
        EXPECT_EQ(walk.container->sampleRate, 48000);
        // The metadata before the sound is read as from a whole file.
        if (c.name.starts_with("rf64")) continue;
        EXPECT_EQ(walk.bext.timeRef, 48000u * 3600);
        ASSERT_TRUE(walk.chunks.format);
        EXPECT_EQ(walk.chunks.format->frameCount(), c.frames);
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

#include "core/services/probe/bwf_chunk_reader.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cerrno>
#include <cmath>
#include <fstream>
#include <iterator>
#include <ctime>
#include <string>
#include <vector>

#include "core/audio/bwf_writer.h"
#include "probe_formats/probe_formats_support.h"
#include "support/failing_writes.h"

namespace korvel {
namespace {

using test::bextBody;
using test::chunk;
using test::le;
using test::pcmFormatChunk;
using test::ScratchFolder;
using test::waveFile;
using test::writeBytes;

std::span<const std::byte> bytesOf(const std::string& text) {
    return std::as_bytes(std::span(text.data(), text.size()));
}

std::optional<IXMLChunk> parse(const std::string& xml) {
    return IXMLReader::parseIXMLContent(bytesOf(xml));
}

// Local calendar day at noon, as the reader forms an origination date.
std::chrono::system_clock::time_point localNoon(int year, int month, int day) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

struct RecorderFile {
    const char* file;
    const char* scene;
    const char* take;
    const char* tape;
    std::vector<IXMLTrack> tracks;
    std::uint16_t channels;
    std::uint64_t timeReference;
    const char* timecodeRate;
    const char* originator;
    int year, month, day;
    std::uint64_t frames;
};

// Values checked against mediainfo --Details=1 and the chunks' own text.
const RecorderFile kRecorderFiles[] = {
    {"sounddevices/A101_1.WAV",
     "A101",
     "1",
     "18Y12M31",
     {{1, "MKH516 A"}, {2, "Boom"}},
     2,
     2190940753,
     "24000/1001",
     "Sound Dev: 702T S#GR1112089007",
     2018,
     12,
     31,
     240239},
    {"sounddevices/A101_1_1.WAV",
     "A101",
     "1",
     "18Y12M31",
     {{1, "MKH516 A"}},
     1,
     2190940753,
     "24000/1001",
     "Sound Dev: 702T S#GR1112089007",
     2018,
     12,
     31,
     240239},
    {"sounddevices/A101_1_2.WAV",
     "A101",
     "1",
     "18Y12M31",
     {{1, "Boom"}},
     1,
     2190940753,
     "24000/1001",
     "Sound Dev: 702T S#GR1112089007",
     2018,
     12,
     31,
     240239},
    {"sounddevices/A101_2.WAV",
     "A101",
     "2",
     "18Y12M31",
     {{1, "MKH516 A"}, {2, "Boom"}},
     2,
     2191180996,
     "24000/1001",
     "Sound Dev: 702T S#GR1112089007",
     2018,
     12,
     31,
     480476},
    {"sounddevices/A101_3.WAV",
     "A101",
     "3",
     "18Y12M31",
     {{1, "MKH516 A"}, {2, "Boom"}},
     2,
     2191661476,
     "24000/1001",
     "Sound Dev: 702T S#GR1112089007",
     2018,
     12,
     31,
     48044},
    {"sounddevices/A101_4.WAV",
     "A101",
     "4",
     "18Y12M31",
     {{1, "MKH516 A"}, {2, "Boom"}},
     2,
     2191709524,
     "24000/1001",
     "Sound Dev: 702T S#GR1112089007",
     2018,
     12,
     31,
     144140},
    {"zoom-f8/Scene_1_2AG-T001_Tr1.WAV",
     "Scene_1_2AG",
     "001",
     "WINFO",
     {{1, "BOOM"}},
     1,
     3917280000,
     "25/1",
     "ZOOM F8",
     2019,
     2,
     13,
     528000},
    {"zoom-f8/Scene_1_2AG-T001_Tr2.WAV",
     "Scene_1_2AG",
     "001",
     "WINFO",
     {{1, "MID"}},
     1,
     3917280000,
     "25/1",
     "ZOOM F8",
     2019,
     2,
     13,
     528000},
    {"zoom-f8/Scene_1_2AG-T001_TrL_R.WAV",
     "Scene_1_2AG",
     "001",
     "WINFO",
     {{1, "Mix-L"}, {2, "Mix-R"}},
     2,
     3917280000,
     "25/1",
     "ZOOM F8",
     2019,
     2,
     13,
     528000},
};

TEST(IXMLReader, ReadsRealRecorderFiles) {
    const IXMLReader reader;
    for (const auto& expected : kRecorderFiles) {
        SCOPED_TRACE(expected.file);
        const auto path =
            std::filesystem::path(KORVEL_SHARED_TESTDATA) / "bwf-real" / expected.file;
        const auto all = reader.readAll(path);
        ASSERT_TRUE(all.ixml.has_value());
        EXPECT_EQ(all.ixml->scene, expected.scene);
        EXPECT_EQ(all.ixml->take, expected.take);
        EXPECT_EQ(all.ixml->tape, expected.tape);
        EXPECT_EQ(all.ixml->timecodeRate, expected.timecodeRate);
        EXPECT_EQ(all.ixml->tracks, expected.tracks);
        EXPECT_FALSE(all.ixml->note.has_value() && all.ixml->note->empty());
        EXPECT_EQ(all.timecodeDropFrame, false);  // both recorders write NDF
        EXPECT_EQ(all.timecodeRate, expected.timecodeRate == std::string("25/1")
                                        ? TimecodeRate::fps25
                                        : TimecodeRate::fps23_976);
        EXPECT_EQ(all.bextTimeRef, expected.timeReference);
        ASSERT_TRUE(all.format.has_value());
        EXPECT_EQ(all.format->sampleRate, 48000u);
        EXPECT_EQ(all.format->channelCount, expected.channels);
        EXPECT_EQ(all.format->bitsPerSample, 24);
        EXPECT_EQ(all.format->frameCount(), expected.frames);

        const auto bext = reader.readBextFull(path);
        EXPECT_EQ(bext.timeRef, expected.timeReference);
        EXPECT_EQ(bext.originator, expected.originator);
        EXPECT_EQ(bext.originationDate, localNoon(expected.year, expected.month, expected.day));
    }
}

TEST(IXMLReader, RoundTripsFilesOfTheWriter) {
    ScratchFolder folder("bwf_roundtrip");
    const std::string ixml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><BWFXML><SCENE>12A</SCENE><TAKE>3</TAKE>"
        "<CIRCLED>TRUE</CIRCLED><SPEED><TIMECODE_RATE>30000/1001</TIMECODE_RATE>"
        "<TIMECODE_FLAG>DF</TIMECODE_FLAG></SPEED><TRACK_LIST><TRACK><CHANNEL_INDEX>1"
        "</CHANNEL_INDEX><NAME>Boom</NAME></TRACK><TRACK><CHANNEL_INDEX>2</CHANNEL_INDEX>"
        "<NAME>Lav 1</NAME></TRACK><TRACK><CHANNEL_INDEX>3</CHANNEL_INDEX><NAME>Lav 2</NAME>"
        "</TRACK></TRACK_LIST></BWFXML>\n";  // odd length: the writer pads it
    ASSERT_EQ(ixml.size() % 2, 1u);
    for (const std::uint16_t bits : {16, 24}) {
        SCOPED_TRACE(bits);
        BwfFormat format;
        format.sampleRate = 44100;
        format.channelCount = 3;
        format.bitsPerSample = bits;
        format.bext = BwfBext{.description = "scene 12A",
                              .originator = "KorvelSync test",
                              .originationDate = "2024-03-15",
                              .originationTime = "10:11:12",
                              .timeReference = (1ull << 32) + 5};
        format.ixml = ixml;
        std::vector<float> samples(3 * 1001);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = static_cast<float>(std::sin(0.01 * static_cast<double>(i)) * 0.9);
        }
        const auto path = folder / ("take" + std::to_string(bits) + ".wav");
        BwfWriter::writeFile(path, format, samples);

        const IXMLReader reader;
        const auto all = reader.readAll(path);
        ASSERT_TRUE(all.ixml.has_value());
        EXPECT_EQ(all.ixml->scene, "12A");
        EXPECT_TRUE(all.ixml->isCircled());
        EXPECT_EQ(all.ixml->tracks.size(), 3u);
        EXPECT_EQ(all.timecodeDropFrame, true);
        EXPECT_EQ(all.bextTimeRef, (1ull << 32) + 5);
        ASSERT_TRUE(all.format.has_value());
        EXPECT_EQ(all.format->channelCount, 3);
        EXPECT_EQ(all.format->sampleRate, 44100u);
        EXPECT_EQ(all.format->bitsPerSample, bits);
        EXPECT_EQ(all.format->frameCount(), 1001u);
        const auto bext = reader.readBextFull(path);
        EXPECT_EQ(bext.originator, "KorvelSync test");
        EXPECT_EQ(bext.originationDate, localNoon(2024, 3, 15));

        // An independent reader sees the same audio.
        SF_INFO info{};
        SNDFILE* sound = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(info.channels, 3);
        EXPECT_EQ(info.frames, 1001);
        std::vector<float> back(samples.size());
        EXPECT_EQ(sf_readf_float(sound, back.data(), 1001), 1001);
        sf_close(sound);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            ASSERT_NEAR(back[i], samples[i], bits == 16 ? 1e-4 : 1e-6) << i;
        }
    }
}

// The writer meets a full disk at each of its writes (the header, the sound, the two sizes it
// patches at the end): it names the file and the system's reason, and the file written before
// stays whole, with nothing left beside it.
TEST(IXMLReader, TheWriterMeetingAFullDiskSaysWhyAndLeavesTheEarlierFileWhole) {
    ScratchFolder folder("bwf_full_disk");
    const auto path = folder / "take.wav";
    BwfFormat format;
    format.bext = BwfBext{.originator = "KorvelSync test", .timeReference = 48000};
    BwfWriter::writeFile(path, format, std::vector<float>(480, 0.25f));
    const auto bytes = [&] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string earlier = bytes();
    for (const int nth : {1, 2, 3, 4}) {
        SCOPED_TRACE(nth);
        const testing::FailingWrites full(static_cast<uint64_t>(nth), ENOSPC);
        try {
            BwfWriter::writeFile(path, format, std::vector<float>(960, -0.5f));
            ADD_FAILURE() << "written";
        } catch (const BwfWriterError& error) {
            EXPECT_EQ(std::string(error.what()), "Cannot write " + path.string() + ": No space left on device");
        }
        EXPECT_EQ(bytes(), earlier);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
    }
}

TEST(IXMLReader, WalksChunksAsRecordersLayThemOut) {
    ScratchFolder folder("bwf_walk");
    const IXMLReader reader;
    const std::string oddIXML = "<BWFXML><SCENE>7</SCENE></BWFXML>";  // 33 bytes
    const std::string bext = chunk("bext", bextBody("Rec", "2024-03-15", 48000ull * 3600));
    struct Case {
        const char* name;
        std::string file;
        std::optional<std::string> scene;
        std::optional<std::uint64_t> timeRef;
    };
    const Case cases[] = {
        {"odd iXML then bext",
         waveFile(pcmFormatChunk(1, 48000, 16) + chunk("iXML", oddIXML) + bext +
                  chunk("data", std::string(10, '\0'))),
         "7", 48000ull * 3600},
        {"602-byte bext then iXML", waveFile(bext + chunk("iXML", oddIXML)), "7", 48000ull * 3600},
        {"two iXML chunks: the first wins",
         waveFile(chunk("iXML", oddIXML) + chunk("iXML", "<BWFXML><SCENE>8</SCENE></BWFXML>")), "7",
         std::nullopt},
        {"empty iXML chunk then a real one", waveFile(chunk("iXML", "") + chunk("iXML", oddIXML)),
         "7", std::nullopt},
        {"iXML after the audio",
         waveFile(chunk("data", std::string(4000, '\1')) + chunk("iXML", oddIXML)), "7",
         std::nullopt},
        {"bext size beyond the end of the file",
         waveFile(chunk("iXML", oddIXML) +
                  chunk("bext", bextBody("Rec", "", 99, 400), 1'000'000'000)),
         "7", 99},
        {"iXML size beyond the end of the file",
         waveFile(chunk("iXML", oddIXML + std::string(20, '\0'), 0x7FFFFFFF)), "7", std::nullopt},
        {"RIFX is not read", waveFile(bext + chunk("iXML", oddIXML), "RIFX"), std::nullopt,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(folder / "file.wav", c.file);
        const auto all = reader.readAll(folder / "file.wav");
        EXPECT_EQ(all.ixml ? all.ixml->scene : std::nullopt, c.scene);
        EXPECT_EQ(all.bextTimeRef, c.timeRef);
        EXPECT_EQ(reader.readBextTimeReference(folder / "file.wav"), c.timeRef);
    }
}

TEST(IXMLReader, ReadsRF64AndBW64WithSizesFromDs64) {
    ScratchFolder folder("bwf_rf64");
    const std::uint64_t dataBytes = 6000;
    // ds64: RIFF size, data size, sample count, table of one large chunk ("iXML").
    const std::string ixml = "<BWFXML><TAKE>9</TAKE></BWFXML>";
    const std::string ds64 = chunk(
        "ds64", le(0, 8) + le(dataBytes, 8) + le(1000, 8) + le(1, 4) + "iXML" + le(ixml.size(), 8));
    const std::string body = ds64 + pcmFormatChunk(2, 48000, 24) + "iXML" + le(0xFFFFFFFF, 4) +
                             ixml + std::string(ixml.size() % 2, '\0') + "data" +
                             le(0xFFFFFFFF, 4) + std::string(dataBytes, '\0') +
                             chunk("bext", bextBody("Late", "", 77));
    for (const char* container : {"RF64", "BW64"}) {
        SCOPED_TRACE(container);
        writeBytes(folder / "big.wav", waveFile(body, container));
        const auto all = IXMLReader().readAll(folder / "big.wav");
        ASSERT_TRUE(all.ixml.has_value());
        EXPECT_EQ(all.ixml->take, "9");
        EXPECT_EQ(all.bextTimeRef, 77u);
        ASSERT_TRUE(all.format.has_value());
        EXPECT_EQ(all.format->frameCount(), 1000u);
    }
}

TEST(IXMLReader, ParsesBextFieldsByLength) {
    struct Case {
        const char* name;
        std::string body;
        std::optional<std::uint64_t> timeRef;
        std::optional<std::string> originator;
        std::optional<std::chrono::system_clock::time_point> date;
    };
    const auto noon = localNoon(2024, 3, 15);
    const Case cases[] = {
        {"340 bytes", bextBody("Mixer ", "2024-03-15", 5, 340), std::nullopt, "Mixer", noon},
        {"300 bytes", bextBody("Mixer", "2024-03-15", 5, 300), std::nullopt, "Mixer", std::nullopt},
        {"time reference 0", bextBody("M", "2024-03-15", 0), std::nullopt, "M", noon},
        {"high word 1", bextBody("M", "2024-03-15", 1ull << 32), 1ull << 32, "M", noon},
        {"date with colons", bextBody("M", "2024:03:15", 1), 1, "M", noon},
        {"date with slashes", bextBody("M", "2024/03/15", 1), 1, "M", std::nullopt},
        {"date of nine characters", bextBody("M", "2024-03-1 ", 1), 1, "M", std::nullopt},
        {"31 February carries over", bextBody("M", "2023-02-31", 1), 1, "M", localNoon(2023, 3, 3)},
        {"year beyond the clock", bextBody("M", "99999-01-01", 1), 1, "M", std::nullopt},
        {"blank originator", bextBody(std::string(32, ' '), "", 1), 1, std::nullopt, std::nullopt},
        {"NUL originator", bextBody("", "", 1), 1, std::nullopt, std::nullopt},
        {"non-ASCII originator", bextBody("Caf\xc3\xa9", "", 1), 1, std::nullopt, std::nullopt},
        {"empty", "", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fields = IXMLReader::parseBext(bytesOf(c.body));
        EXPECT_EQ(fields.timeRef, c.timeRef);
        EXPECT_EQ(fields.originator, c.originator);
        EXPECT_EQ(fields.originationDate, c.date);
    }
}

TEST(IXMLReader, ParsesTheProductionFields) {
    const auto full = parse(
        "<?xml version=\"1.0\"?>\n<BWFXML><PROJECT> Film </PROJECT><scene>12A</scene>"
        "<TAKE>\n 4 \n</TAKE><TAPE>T1</TAPE><NOTE>a &amp; b</NOTE><WILD_TRACK>true</WILD_TRACK>"
        "<SPEED><SCENE>ignored</SCENE><timecode_rate>25</timecode_rate>"
        "<TIMECODE_FLAG> ndf </TIMECODE_FLAG></SPEED>"
        "<track_list><SCENE>ignored</SCENE>"
        "<TRACK><INTERLEAVE_INDEX> 3 </INTERLEAVE_INDEX><CHANNEL_INDEX>1</CHANNEL_INDEX>"
        "<NAME>Boom</NAME></TRACK>"
        "<TRACK><CHANNEL_INDEX>-2</CHANNEL_INDEX><NAME>Lav</NAME></TRACK>"
        "<TRACK><CHANNEL_INDEX>4</CHANNEL_INDEX><NAME></NAME></TRACK>"
        "<TRACK><CHANNEL_INDEX>5</CHANNEL_INDEX></TRACK>"
        "<TRACK><NAME>No index</NAME></TRACK>"
        "<TRACK><CHANNEL_INDEX>x</CHANNEL_INDEX><NAME>Bad index</NAME></TRACK>"
        "</track_list><CIRCLED><![CDATA[TRUE]]></CIRCLED></BWFXML>" +
        std::string("\0\0\0<garbage", 12));  // zero padding ends the document
    ASSERT_TRUE(full.has_value());
    const IXMLData& data = full->data;
    EXPECT_EQ(data.project, "Film");
    EXPECT_EQ(data.scene, "12A");
    EXPECT_EQ(data.take, "4");
    EXPECT_EQ(data.tape, "T1");
    EXPECT_EQ(data.note, "a & b");
    EXPECT_TRUE(data.isWildTrack());
    EXPECT_EQ(data.timecodeRate, "25");
    EXPECT_EQ(full->timecodeDropFrame(), false);
    EXPECT_EQ(data.circled, std::nullopt);  // CDATA text is not collected
    EXPECT_EQ(data.tracks, (std::vector<IXMLTrack>{{3, "Boom"}, {-2, "Lav"}}));

    // The last SCENE wins, even when it is empty.
    EXPECT_EQ(parse("<X><SCENE>12A</SCENE><SCENE> </SCENE></X>")->data.scene, std::nullopt);
    EXPECT_EQ(parse("<X><SPEED><TIMECODE_FLAG>DF</TIMECODE_FLAG></SPEED></X>")->timecodeDropFrame(),
              true);
    EXPECT_EQ(parse("<X><SPEED><TIMECODE_FLAG>?</TIMECODE_FLAG></SPEED></X>")->timecodeDropFrame(),
              std::nullopt);
    EXPECT_EQ(parse("<X/>")->timecodeDropFrame(), std::nullopt);

    // The flag decides drop or non-drop numbering where the rate text alone leaves it open.
    struct RateCase {
        const char* rate;
        const char* flag;
        std::optional<TimecodeRate> expected;
    };
    const RateCase rates[] = {
        {"30000/1001", "NDF", TimecodeRate::fps29_97},
        {"30000/1001", "DF", TimecodeRate::fps29_97DF},
        {"30000/1001", nullptr, TimecodeRate::fps29_97DF},
        {"29.97NDF", "DF", TimecodeRate::fps29_97DF},
        {"30", "DF", TimecodeRate::fps30DF},
        {"25", "DF", TimecodeRate::fps25},
        {"fast", "NDF", std::nullopt},
    };
    for (const auto& c : rates) {
        const std::string flag =
            c.flag ? std::string("<TIMECODE_FLAG>") + c.flag + "</TIMECODE_FLAG>" : "";
        const auto chunk = parse(std::string("<X><SPEED><TIMECODE_RATE>") + c.rate +
                                 "</TIMECODE_RATE>" + flag + "</SPEED></X>");
        ASSERT_TRUE(chunk.has_value());
        EXPECT_EQ(chunk->timecodeRate(), c.expected) << c.rate << " " << (c.flag ? c.flag : "-");
    }
}

TEST(IXMLReader, RefusesDeclarationsAndMalformedChunks) {
    const std::string padding(70'000, ' ');
    const std::string laughs =
        "<!DOCTYPE X [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><X><SCENE>&c;</SCENE></X>";
    struct Case {
        const char* name;
        std::string xml;
    };
    const Case cases[] = {
        {"entity keyword in lower case", "<X><!--<!entity x>--><SCENE>1</SCENE></X>"},
        {"entity declaration after 64 KiB",
         "<X>" + padding + "<!--<!ENTITY x>--><SCENE>1</SCENE></X>"},
        {"document type after 64 KiB", "<?xml version=\"1.0\"?>" + padding + "<!DOCTYPE X><X/>"},
        {"exponential entities", laughs},
        {"external entity",
         "<!DOCTYPE X [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><X><SCENE>&e;</SCENE></X>"},
        {"undeclared entity", "<X><SCENE>&e;</SCENE></X>"},
        {"not well-formed", "<X><SCENE>1</X>"},
        {"not XML", "scene=1"},
        {"empty", ""},
        {"over 4 MiB", "<X>" + std::string(4 * 1024 * 1024, ' ') + "</X>"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(parse(c.xml).has_value()) << c.name;
    }
    // Padding alone does not refuse a chunk.
    EXPECT_EQ(parse("<X>" + padding + "<SCENE>1</SCENE></X>")->data.scene, "1");
}

TEST(IXMLReader, DamagedFilesGiveEmptyResults) {
    ScratchFolder folder("bwf_damaged");
    const IXMLReader reader;
    const auto real = test::readBytes(std::filesystem::path(KORVEL_SHARED_TESTDATA) /
                                      "bwf-real/zoom-f8/Scene_1_2AG-T001_TrL_R.WAV");
    ASSERT_GT(real.size(), 20000u);
    test::Noise noise(11);
    std::string garbage(5000, '\0');
    for (auto& c : garbage) {
        c = static_cast<char>(noise.next());
    }
    std::vector<std::string> files = {"", "RIFF", "RIFF\xff\xff\xff\xffWAVE", garbage,
                                      "RIFF" + garbage.substr(0, 4) + "WAVE" + garbage};
    // The real file cut at every stage of its header.
    for (const std::size_t cut : {11, 12, 19, 20, 300, 1200, 1300, 5000, 6300, 6400}) {
        files.push_back(real.substr(0, cut));
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        writeBytes(folder / "damaged.wav", files[i]);
        const auto all = reader.readAll(folder / "damaged.wav");
        const auto bext = reader.readBextFull(folder / "damaged.wav");
        if (i < 5) {
            EXPECT_FALSE(all.ixml || all.bextTimeRef || all.format || bext.timeRef ||
                         bext.originator || bext.originationDate);
        }
        if (all.ixml) {  // only once the whole chunk is there
            EXPECT_EQ(all.ixml->scene, "Scene_1_2AG");
        }
    }
    EXPECT_FALSE(reader.read(folder / "missing.wav").has_value());
    EXPECT_FALSE(reader.readAll(folder.path()).ixml.has_value());  // a folder
}

}  // namespace
}  // namespace korvel

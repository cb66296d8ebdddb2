#include "core/services/metadata/ale_parser.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <fstream>
#include <random>

#include "support/scoped_temp_folder.h"

namespace korvel {
namespace {

using Fields = std::map<std::string, std::string>;
using Records = std::vector<std::vector<std::string>>;

std::span<const uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// A real-world ALE: heading, column and data sections, tab separated, CRLF line ends.
constexpr std::string_view kAvidLog =
    "Heading\r\n"
    "FIELD_DELIM\tTABS\r\n"
    "VIDEO_FORMAT\t1080\r\n"
    "FPS\t25\r\n"
    "\r\n"
    "Column\r\n"
    "Name\tTracks\tStart\tEnd\tScene\tTake\tTape\tCamroll\tSensor FPS\r\n"
    "\r\n"
    "Data\r\n"
    "A001C003_230101\tV\t10:00:00:00\t10:00:10:00\t12A\t3\tA001C003_230101.mov\tA001\t50\r\n"
    "SC12A_T3\tA1A2\t10:00:00:00\t10:00:12:00\t12A\t3\t\t\t\r\n";

TEST(ALEParser, ReadsALESectionsIntoHeadingColumnsAndClips) {
    const ALEFile file = ALEParser().parseContent(kAvidLog);
    EXPECT_EQ(file.heading, (Fields{{"FIELD_DELIM", "TABS"}, {"VIDEO_FORMAT", "1080"}, {"FPS", "25"}}));
    EXPECT_EQ(file.columns, (std::vector<std::string>{"Name", "Tracks", "Start", "End", "Scene",
                                                      "Take", "Tape", "Camroll", "Sensor FPS"}));
    ASSERT_EQ(file.clips.size(), 2u);
    const ALEClip& video = file.clips[0];
    EXPECT_EQ(video.name(), "A001C003_230101");
    EXPECT_EQ(video.startTC(), "10:00:00:00");
    EXPECT_EQ(video.endTC(), "10:00:10:00");
    EXPECT_EQ(video.scene(), "12A");
    EXPECT_EQ(video.take(), "3");
    EXPECT_EQ(video.tape(), "A001C003_230101.mov");
    EXPECT_EQ(video.camroll(), "A001");
    EXPECT_EQ(video["Sensor FPS"], "50");
    EXPECT_EQ(video["sensor fps"], std::nullopt);  // names match exactly
    EXPECT_TRUE(video.isVideo());
    EXPECT_FALSE(video.isAudio());
    EXPECT_TRUE(file.clips[1].isAudio());
    EXPECT_EQ(file.clips[1].tape(), "");  // empty fields keep their place
    EXPECT_EQ(file.fps(), 25);
    EXPECT_EQ(file.videoClips().size(), 1u);
    EXPECT_EQ(file.audioClips().size(), 1u);
}

TEST(ALEParser, ALEDataLinesPairWithColumnsByPosition) {
    const ALEFile file = ALEParser().parseContent(
        "Column\nName\t\tCamroll\tTracks\nData\nclip1\t\tV\nclip2\tA001\n\nDataBefore\n");
    EXPECT_EQ(file.columns, (std::vector<std::string>{"Name", "Camroll", "Tracks"}));
    ASSERT_EQ(file.clips.size(), 3u);
    EXPECT_EQ(file.clips[0].fields, (Fields{{"Name", "clip1"}, {"Camroll", ""}, {"Tracks", "V"}}));
    EXPECT_EQ(file.clips[1].fields, (Fields{{"Name", "clip2"}, {"Camroll", "A001"}}));
    EXPECT_EQ(file.clips[2].fields, (Fields{{"Name", "DataBefore"}}));
}

TEST(ALEParser, HeadingFPSIsAWholeNumberOr24) {
    const std::vector<std::pair<std::string, int64_t>> cases = {
        {"FPS\t25", 25},        {"FPS\t+30", 30},       {"FPS\t-2", -2},
        {"FPS\t23.976", 24},    {"FPS\t25 ", 25},  // trailing blank trimmed with the line
        {"FPS\t+-5", 24},       {"FPS\t", 24},          {"FPS\t99999999999999999999", 24},
        {"Other\t50", 24},
    };
    for (const auto& [line, fps] : cases) {
        const ALEFile file =
            ALEParser().parseContent("Heading\n" + line + "\nColumn\nName\tTape\nData\n");
        EXPECT_EQ(file.fps(), fps) << line;
    }
    // A value with a blank inside the line (not at its end) is no whole number.
    ALEFile file;
    file.heading["FPS"] = "25 ";
    EXPECT_EQ(file.fps(), 24);
}

TEST(ALEParser, RecognisesALEOnlyByExactColumnAndDataLines) {
    EXPECT_TRUE(ALEParser::looksLikeALE("Data\n  Column\t\n"));
    EXPECT_FALSE(ALEParser::looksLikeALE("column\nData\n"));
    EXPECT_FALSE(ALEParser::looksLikeALE("Column\n"));
    // "column" in lower case: read as delimited text instead.
    const ALEFile file = ALEParser().parseContent("column\nName,Tape\nData\nclip,T1\n");
    EXPECT_TRUE(file.heading.empty());
    EXPECT_EQ(file.columns, (std::vector<std::string>{"Name", "Tape"}));
}

struct DelimitedCase {
    std::string name;
    std::string text;
    std::vector<std::string> columns;
    std::vector<Fields> clips;
};

TEST(ALEParser, ReadsDelimitedTextAsRFC4180) {
    const std::vector<DelimitedCase> cases = {
        {"quoted comma",
         "Name,Notes\n\"A001, take two\",ok\n",
         {"Name", "Notes"},
         {{{"Name", "A001, take two"}, {"Notes", "ok"}}}},
        {"doubled quote is one quote",
         "Name,Notes\nA001,\"the \"\"good\"\" one\"\n",
         {"Name", "Notes"},
         {{{"Name", "A001"}, {"Notes", "the \"good\" one"}}}},
        {"quoted line breaks stay in the field",
         "Name,Notes\nA001,\"line one\r\nline two\"\nA002,x\n",
         {"Name", "Notes"},
         {{{"Name", "A001"}, {"Notes", "line one\r\nline two"}}, {{"Name", "A002"}, {"Notes", "x"}}}},
        {"empty quoted field",
         "Name,Notes,Tape\nA001,\"\",T1\n",
         {"Name", "Notes", "Tape"},
         {{{"Name", "A001"}, {"Notes", ""}, {"Tape", "T1"}}}},
        {"title line before the header is ignored",
         "Shooting day 3\nName,Scene\nA001,1\n",
         {"Name", "Scene"},
         {{{"Name", "A001"}, {"Scene", "1"}}}},
        {"CRLF like LF, blank lines skipped",
         "Name,Scene\r\n\r\nA001,1\r\n  \r\nA002,2\r\n",
         {"Name", "Scene"},
         {{{"Name", "A001"}, {"Scene", "1"}}, {{"Name", "A002"}, {"Scene", "2"}}}},
        {"trailing delimiter gives an empty last value",
         "Name,Scene,Take\nA001,1,\n",
         {"Name", "Scene", "Take"},
         {{{"Name", "A001"}, {"Scene", "1"}, {"Take", ""}}}},
        {"short and long rows",
         "Name,Scene,Take\nA001\nA002,1,2,extra\n",
         {"Name", "Scene", "Take"},
         {{{"Name", "A001"}}, {{"Name", "A002"}, {"Scene", "1"}, {"Take", "2"}}}},
        {"header names trimmed, values not",
         " Name ,\tScene\nA001 , 1\n",
         {"Name", "Scene"},
         {{{"Name", "A001 "}, {"Scene", " 1"}}}},
        {"semicolons",
         "Name;Scene\nA001;\"1;2\"\n",
         {"Name", "Scene"},
         {{{"Name", "A001"}, {"Scene", "1;2"}}}},
        {"tabs; a quote inside a field is kept",
         "Name\tNotes\nA001\tsays \"hi\", twice\n",
         {"Name", "Notes"},
         {{{"Name", "A001"}, {"Notes", "says \"hi\", twice"}}}},
        {"duplicate column: later wins",
         "Name,Scene,Scene\nA001,1,2\n",
         {"Name", "Scene", "Scene"},
         {{{"Name", "A001"}, {"Scene", "2"}}}},
    };
    for (const DelimitedCase& c : cases) {
        const ALEFile file = ALEParser().parseContent(c.text);
        EXPECT_EQ(file.columns, c.columns) << c.name;
        std::vector<Fields> clips;
        for (const ALEClip& clip : file.clips) clips.push_back(clip.fields);
        EXPECT_EQ(clips, c.clips) << c.name;
        EXPECT_TRUE(file.heading.empty()) << c.name;
    }
}

TEST(ALEParser, DetectsTheDelimiterOutsideQuotes) {
    using D = ALEParser::Delimiter;
    EXPECT_EQ(ALEParser::detectDelimiter("a\tb\tc\nd,e,f\n"), D::tab);  // 2 tabs, 2 commas
    EXPECT_EQ(ALEParser::detectDelimiter("a;b\nc,d\n"), D::comma);      // tie: comma
    EXPECT_EQ(ALEParser::detectDelimiter("a;b;c\nd,e\n"), D::semicolon);
    EXPECT_EQ(ALEParser::detectDelimiter("a;\"b,c,d\"\n"), D::semicolon);
    EXPECT_EQ(ALEParser::detectDelimiter("\"x\ny,z,w\"\na;b\n"), D::semicolon);
    EXPECT_EQ(ALEParser::detectDelimiter("nothing here"), D::comma);
    // Only the first ten non-blank lines count.
    std::string text;
    for (int i = 0; i < 10; ++i) text += "a,b\n\n";
    for (int i = 0; i < 30; ++i) text += "a;b;c\n";
    EXPECT_EQ(ALEParser::detectDelimiter(text), D::comma);
}

TEST(ALEParser, RefusesFilesWithoutColumns) {
    for (const std::string_view text :
         {"", "\n\n", "Name\nA001\n", "Heading\nFPS\t25\nData\nColumn\n", "Column\n\t\t\nData\n"}) {
        try {
            ALEParser().parseContent(text);
            ADD_FAILURE() << "parsed: " << text;
        } catch (const ALEParserError& error) {
            EXPECT_EQ(error.kind(), ALEParserError::Kind::noColumns);
            EXPECT_STREQ(error.what(), "No column header found in the file");
        }
    }
}

TEST(ALEParser, DecodesUtf8Latin1AndUtf16AndDropsTheByteOrderMark) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Sc\xC3\xA8ne", "Sc\xC3\xA8ne"},                        // UTF-8
        {"\xEF\xBB\xBFName", "Name"},                            // UTF-8 with mark
        {"Sc\xE8ne \xB0", "Sc\xC3\xA8ne \xC2\xB0"},              // Latin-1
        {std::string("\xFF\xFEN\0a\0", 6), "Na"},                // UTF-16 LE with mark
        {std::string("\xFE\xFF\0N\0a", 6), "Na"},                // UTF-16 BE with mark
        {std::string("N\0a\0m\0e\0", 8), "Name"},                // UTF-16 LE without mark
        {std::string("\0N\0a\0m\0e", 8), "Name"},                // UTF-16 BE without mark
        {std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80"},  // surrogate pair
        {"", ""},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(ALEParser::decodeText(bytesOf(bytes)), text) << bytes;
    }
    EXPECT_EQ(ALEParser::decodeText(bytesOf(std::string("\xFF\xFE\x00\xD8", 4))), std::nullopt);
    EXPECT_EQ(ALEParser::decodeText(bytesOf("\xFF\xFEN")), std::nullopt);  // odd length
}

TEST(ALEParser, ParsesFilesAndReportsUnreadableOnes) {
    testing::ScopedTempFolder folder;
    const auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(folder / name, std::ios::binary) << bytes;
        return folder / name;
    };
    // A spreadsheet export in Latin-1 with a byte-order-marked header would be UTF-8; this
    // one is UTF-8 with the mark, then a Latin-1 one.
    const ALEFile marked = ALEParser().parse(write("a.csv", "\xEF\xBB\xBFName,Sc\xC3\xA8ne\nA001,1\n"));
    EXPECT_EQ(marked.columns, (std::vector<std::string>{"Name", "Sc\xC3\xA8ne"}));
    EXPECT_EQ(marked.clips[0].name(), "A001");
    const ALEFile latin = ALEParser().parse(write("b.tsv", "Name\tNotes\nA001\tn\xE4he\n"));
    EXPECT_EQ(latin.clips[0]["Notes"], "n\xC3\xA4he");

    // A file that cannot be read says why; one that reads says that its text does not decode.
    const struct {
        std::filesystem::path path;
        const char* message;
    } unreadable[] = {
        {folder / "missing.ale", "No such file or directory"},
        {folder.path(), "it is a folder, not a regular file"},
        {write("bad.csv", std::string("\xFF\xFE\x00\xDC", 4)),
         "Could not read the file in any supported text encoding (UTF-8, UTF-16, MacRoman, "
         "Latin-1)"},
    };
    for (const auto& [path, message] : unreadable) {
        try {
            ALEParser().parse(path);
            ADD_FAILURE() << path;
        } catch (const ALEParserError& error) {
            EXPECT_EQ(error.kind(), ALEParserError::Kind::unreadable);
            EXPECT_STREQ(error.what(), message);
        }
    }
}

// The text in another encoding, by the C library's converter (the reference for the code
// pages the parser decodes).
std::string encodedAs(std::string_view utf8, const char* encoding) {
    const iconv_t converter = iconv_open(encoding, "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "no converter to " << encoding;
        return {};
    }
    std::string in(utf8), out(utf8.size() * 4, '\0');
    char* inPointer = in.data();
    char* outPointer = out.data();
    size_t inLeft = in.size(), outLeft = out.size();
    const size_t converted = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
    iconv_close(converter);
    EXPECT_NE(converted, static_cast<size_t>(-1)) << utf8 << " in " << encoding;
    out.resize(out.size() - outLeft);
    return out;
}

struct FileCase {
    std::string name;
    std::string bytes;
    TextEncoding encoding;
    std::vector<Fields> rows;
};

// Spreadsheet exports as they come from set: inch marks in unquoted fields, Windows and Mac
// code pages. Every row lands, with every field as it was written.
TEST(ALEParser, ReadsCameraReportsWithInchMarksAndOldCodePages) {
    const std::vector<Fields> lenses = {
        {{"Name", "A001C001"}, {"Scene", "1"}, {"Lens", "2\" diopter"}, {"Notes", "ok"}},
        {{"Name", "A001C002"}, {"Scene", "1"}, {"Lens", "50mm"}, {"Notes", "wide, 12\" monitor"}},
        {{"Name", "A001C003"}, {"Scene", "2"}, {"Lens", "12\" monitor"}, {"Notes", "checked"}},
        {{"Name", "A001C004"}, {"Scene", "2"}, {"Lens", "3/4\" chart"}, {"Notes", ""}},
        {{"Name", "A001C005"}, {"Scene", "3"}, {"Lens", "85mm"}, {"Notes", "last \"good\" take"}},
        {{"Name", "A001C006"}, {"Scene", "3"}, {"Lens", "1/2\" rig"}, {"Notes", "end"}},
    };
    const std::vector<FileCase> cases = {
        {"CSV with inch marks",
         "Name,Scene,Lens,Notes\r\n"
         "A001C001,1,2\" diopter,ok\r\n"
         "A001C002,1,50mm,\"wide, 12\"\" monitor\"\r\n"
         "A001C003,2,12\" monitor,checked\r\n"
         "A001C004,2,3/4\" chart,\r\n"
         "A001C005,3,85mm,last \"good\" take\r\n"
         "A001C006,3,1/2\" rig,end\r\n",
         TextEncoding::utf8,
         lenses},
        {"TSV with inch marks",
         "Name\tScene\tLens\tNotes\n"
         "A001C001\t1\t2\" diopter\tok\n"
         "A001C002\t1\t50mm\twide, 12\" monitor\n"
         "A001C003\t2\t12\" monitor\tchecked\n"
         "A001C004\t2\t3/4\" chart\t\n"
         "A001C005\t3\t85mm\tlast \"good\" take\n"
         "A001C006\t3\t1/2\" rig\tend\n",
         TextEncoding::utf8,
         lenses},
        {"an opening quote never closed is a plain character",
         "Name,Notes\nA001,\"open\nA002,x\n",
         TextEncoding::utf8,
         {{{"Name", "A001"}, {"Notes", "\"open"}}, {{"Name", "A002"}, {"Notes", "x"}}}},
        {"Windows-1252: euro sign, quotes and dashes (0x80, 0x93, 0x94, 0x96)",
         encodedAs("Name;Notes;Budget\n"
                   "A001C001;“Hero” shot – wide;50 €\n"
                   "A001C002;Müller’s take;12–15\n"
                   "A001C003;“Straße” — night;€ 20\n"
                   "A001C004;Director’s cut, Größe;it’s 5\n",
                   "CP1252"),
         TextEncoding::windows1252,
         {{{"Name", "A001C001"}, {"Notes", "“Hero” shot – wide"}, {"Budget", "50 €"}},
          {{"Name", "A001C002"}, {"Notes", "Müller’s take"}, {"Budget", "12–15"}},
          {{"Name", "A001C003"}, {"Notes", "“Straße” — night"}, {"Budget", "€ 20"}},
          {{"Name", "A001C004"}, {"Notes", "Director’s cut, Größe"}, {"Budget", "it’s 5"}}}},
        {"Mac OS Roman: umlauts (0x8A, 0x9A, 0x9F, 0x86, 0xA7)",
         encodedAs("Name\tNotes\n"
                   "A001C001\tÜber den Dächern\n"
                   "A001C002\tKöln, Müller, Straße\n"
                   "A001C003\tCafé crème à côté\n",
                   "MACINTOSH"),
         TextEncoding::macRoman,
         {{{"Name", "A001C001"}, {"Notes", "Über den Dächern"}},
          {{"Name", "A001C002"}, {"Notes", "Köln, Müller, Straße"}},
          {{"Name", "A001C003"}, {"Notes", "Café crème à côté"}}}},
        {"ISO Latin-1: nothing in 0x80–0x9F",
         encodedAs("Name,Notes\nA001C001,Müller Größe 45°\n", "ISO-8859-1"),
         TextEncoding::latin1,
         {{{"Name", "A001C001"}, {"Notes", "Müller Größe 45°"}}}},
    };
    testing::ScopedTempFolder folder;
    for (const FileCase& c : cases) {
        const auto path = folder / "report.csv";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        const ALEFile file = ALEParser().parse(path);
        std::vector<Fields> rows;
        for (const ALEClip& clip : file.clips) rows.push_back(clip.fields);
        EXPECT_EQ(rows, c.rows) << c.name;
        EXPECT_EQ(file.encoding, c.encoding) << c.name;
    }
}

// One short note is enough to tell the code pages apart: each reads back as written from
// Windows-1252 and from Mac OS Roman (the C library's converter wrote the bytes).
TEST(ALEParser, TellsWindowsFromMacTextByASingleNote) {
    const std::vector<std::string> notes = {
        "Take 3 – NG", "Director’s cut", "wait…", "• note", "Größe", "Été", "Müller", "Köln",
        "Über", "Straße", "Café", "crème brûlée", "“hero”", "50 €", "12–15", "don’t", "Señor",
        "Ärger", "45° pan", "Zoë", "naïve", "façade", "Ørsted", "Åsa", "smörgåsbord", "niño",
        "à côté", "Überstunden für Björn", "He said “go” now", "‘Quote’ here",
        "ISO 800 – 5600K", "f/2.8 · 35mm", "Temp 20 °C", "© 2024 Studio", "§ 3 Abs", "Pâte",
        "Ça va", "ÉCLAIR", "MÜLLER", "Dächer", "hôtel", "Æble", "øl", "‰ value", "„Anführung“",
        "«Guillemets»", "Scène 12", "Boom — ok", "±2"};
    for (const std::string& note : notes) {
        for (const char* codePage : {"CP1252", "MACINTOSH"}) {
            const std::string bytes = "Name,Notes\nA001," + encodedAs(note, codePage) + "\n";
            const auto decoded = ALEParser::decode(bytesOf(bytes));
            ASSERT_TRUE(decoded);
            EXPECT_EQ(decoded->text, "Name,Notes\nA001," + note + "\n") << codePage;
        }
    }
}

// Whatever the bytes, no character of the decoded text is a C1 control (U+0080–U+009F), and
// every byte becomes one character.
TEST(ALEParser, LegacyTextNeverDecodesToControlCharacters) {
    std::mt19937 random(24);
    for (int round = 0; round < 300; ++round) {
        std::string bytes = "Name,Notes\n";
        const size_t length = 1 + random() % 40;
        for (size_t i = 0; i < length; ++i) {
            const unsigned pick = random() % 3;
            bytes += static_cast<char>(pick == 0 ? 0x80 + random() % 0x20
                                       : pick == 1 ? 0xA0 + random() % 0x60
                                                   : 'a' + random() % 26);
        }
        const auto decoded = ALEParser::decode(bytesOf(bytes));
        ASSERT_TRUE(decoded);
        if (decoded->encoding == TextEncoding::utf8) continue;  // happens to be UTF-8
        const bool controlRange = std::any_of(bytes.begin(), bytes.end(), [](char c) {
            return static_cast<unsigned char>(c) >= 0x80 && static_cast<unsigned char>(c) < 0xA0;
        });
        // Latin-1 is named only where it is Windows-1252 to the byte.
        if (controlRange) {
            EXPECT_NE(decoded->encoding, TextEncoding::latin1) << bytes;
        }
        size_t characters = 0;
        for (size_t i = 0; i < decoded->text.size(); ++i) {
            const auto c = static_cast<unsigned char>(decoded->text[i]);
            if ((c & 0xC0) != 0x80) ++characters;
            if (c == 0xC2 && i + 1 < decoded->text.size()) {
                const auto next = static_cast<unsigned char>(decoded->text[i + 1]);
                EXPECT_FALSE(next >= 0x80 && next <= 0x9F) << "C1 control from " << bytes;
            }
        }
        EXPECT_EQ(characters, bytes.size());
    }
}

// A plain reference writer: fields quoted as RFC 4180 requires read back unchanged.
TEST(ALEParser, RandomFieldsSurviveQuotingRoundTrip) {
    std::mt19937 random(20261214);
    const std::string alphabet = "ab ,;\"\r\n\t\xC3\xA9x";
    for (int round = 0; round < 200; ++round) {
        const size_t columns = 2 + random() % 4, rows = 1 + random() % 5;
        Records table;
        for (size_t r = 0; r <= rows; ++r) {
            std::vector<std::string> row;
            for (size_t c = 0; c < columns; ++c) {
                std::string field = r == 0 ? "col" + std::to_string(c) : "";
                const size_t length = r == 0 ? 0 : random() % 8;
                for (size_t k = 0; k < length; ++k) {
                    field += alphabet[random() % alphabet.size()];
                }
                if (r > 0 && c == 0) field = "k" + field;  // no blank rows
                row.push_back(field);
            }
            table.push_back(row);
        }
        std::string text;
        for (const auto& row : table) {
            for (size_t c = 0; c < row.size(); ++c) {
                std::string quoted = "\"";
                for (const char ch : row[c]) quoted += ch == '"' ? "\"\"" : std::string(1, ch);
                text += (c ? "," : "") + quoted + "\"";
            }
            text += "\r\n";
        }
        EXPECT_EQ(ALEParser::splitRecords(text, ALEParser::Delimiter::comma), table) << text;
    }
}

}  // namespace
}  // namespace korvel

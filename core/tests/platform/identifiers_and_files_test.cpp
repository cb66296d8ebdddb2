#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/platform/file_url.h"
#include "core/platform/json_file.h"
#include "core/platform/storage_paths.h"
#include "core/platform/uuid.h"
#include "support/scoped_temp_folder.h"

namespace korvel {
namespace {

using testing::ScopedEnvironment;
using testing::ScopedTempFolder;

TEST(UuidTest, RandomIdentifiersAreVersionFourAndUpperCase) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string text = Uuid::random().toString();
        ASSERT_EQ(text.size(), 36u);
        EXPECT_EQ(text[14], '4');
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos);
        EXPECT_EQ(text.find_first_of("abcdef"), std::string::npos);
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(UuidTest, ParsesEitherCaseAndRejectsMalformedText) {
    const auto upper = Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    const auto lower = Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(upper && lower);
    EXPECT_EQ(*upper, *lower);
    EXPECT_EQ(lower->toString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    for (const char* bad :
         {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5",
          "E621E1F8-C36C-495A-93FC-0C247A3E6E5G", "E621E1F-8C36C-495A-93FC-0C247A3E6E5F",
          "{621E1F8-C36C-495A-93FC-0C247A3E6E5F"}) {
        EXPECT_FALSE(Uuid::parse(bad).has_value()) << bad;
    }
}

TEST(FileUrlTest, PathsRoundTripWithPercentEncoding) {
    const std::filesystem::path path = "/Volumes/Day 1/100%_#take?.wav";
    const std::string url = fileUrlFromPath(path);
    EXPECT_EQ(url, "file:///Volumes/Day%201/100%25_%23take%3F.wav");
    EXPECT_EQ(pathFromFileUrl(url), path);
    EXPECT_EQ(pathFromFileUrl("file://localhost/a/b.mov"), std::filesystem::path("/a/b.mov"));
    EXPECT_EQ(pathFromFileUrl("/plain/path.wav"), std::filesystem::path("/plain/path.wav"));
    EXPECT_EQ(pathFromFileUrl("file:///caf%C3%A9.wav"), std::filesystem::path("/café.wav"));
    EXPECT_EQ(pathFromFileUrl("file:///a%20b/c%2fd%41.wav"),
              std::filesystem::path("/a b/c/dA.wav"));
    EXPECT_EQ(pathFromFileUrl("file:///a/b.wav#x?y"), std::filesystem::path("/a/b.wav"));
    EXPECT_EQ(pathFromFileUrl("file:///a/b.wav?x#y"), std::filesystem::path("/a/b.wav"));
    for (const char* bad :
         {"", "clip.mov", "http://host/a.mov", "file://server/a.mov", "file:///a%2", "file:///a%zz",
          "file:///a%00b", "file:///a%", "file:///a%4", "file:///a%20%2", "file:///a%2x.wav"}) {
        EXPECT_FALSE(pathFromFileUrl(bad).has_value()) << bad;
    }
}

// Any path of bytes but NUL comes back from its URL as it was, against a plain decoding of the
// URL byte by byte.
TEST(FileUrlTest, RandomPathsRoundTrip) {
    std::mt19937 random(20261216);
    const auto plainDecode = [](const std::string& url) {
        std::string out;
        for (size_t i = std::string("file://").size(); i < url.size(); ++i) {
            if (url[i] == '%') {
                out.push_back(static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16)));
                i += 2;
            } else {
                out.push_back(url[i]);
            }
        }
        return out;
    };
    for (int round = 0; round < 500; ++round) {
        std::string path = "/";
        const int length = static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i) {
            // Mostly plain characters, with escapes, '%' itself and bytes past ASCII among them.
            const unsigned pick = random() % 8;
            path.push_back(pick < 5 ? static_cast<char>('a' + random() % 26)
                                    : static_cast<char>(1 + random() % 255));
        }
        const std::string url = fileUrlFromPath(path);
        ASSERT_EQ(plainDecode(url), path) << url;
        const auto back = pathFromFileUrl(url);
        ASSERT_TRUE(back.has_value()) << url;
        EXPECT_EQ(back->native(), path) << url;
    }
}

TEST(JsonFileTest, AtomicWriteReplacesContentAndLeavesNoTemporaryFiles) {
    ScopedTempFolder folder;
    const auto file = folder / "nested/state.json";
    writeJsonFileAtomically(file, {{"b", 1}, {"a", {1, 2}}}, JsonStyle::compact);
    writeJsonFileAtomically(file, {{"b", 2}, {"a", "x"}}, JsonStyle::pretty);
    EXPECT_EQ(readJsonFile(file), (nlohmann::json{{"a", "x"}, {"b", 2}}));
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "{\n  \"a\": \"x\",\n  \"b\": 2\n}\n");  // sorted keys, two-space indent
    int entries = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(file.parent_path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST(JsonFileTest, FailuresAreReportedAndKeepTheOldFile) {
    ScopedTempFolder folder;
    const auto file = folder / "state.json";
    writeJsonFileAtomically(file, {{"kept", true}}, JsonStyle::compact);
    const nlohmann::json notFinite = {{"x", std::numeric_limits<double>::infinity()}};
    EXPECT_THROW(writeJsonFileAtomically(file, notFinite, JsonStyle::compact), JsonFileError);
    EXPECT_EQ(readJsonFile(file), (nlohmann::json{{"kept", true}}));
    EXPECT_THROW(readJsonFile(folder / "missing.json"), JsonFileError);
    std::ofstream(folder / "broken.json") << "{\"a\": ";
    EXPECT_THROW(readJsonFile(folder / "broken.json"), JsonFileError);
    // A folder standing where the file should go.
    std::filesystem::create_directories(folder / "dir.json");
    EXPECT_THROW(writeFileAtomically(folder / "dir.json", "{}"), JsonFileError);
}

TEST(JsonFileTest, TextsThatAreNotUtf8StillWrite) {
    const nlohmann::json value = {{"filename", std::string("take\xff.wav")}};
    EXPECT_EQ(formatJson(value, JsonStyle::compact), "{\"filename\":\"take\xef\xbf\xbd.wav\"}");
}

// A record formatted in place reads as the pretty text moved in line by line.
TEST(JsonFileTest, PrettyTextAppendedInPlaceMatchesTheIndentedText) {
    const std::vector<nlohmann::json> values = {
        nlohmann::json::object(),
        nlohmann::json::array(),
        {{"b", 1}, {"a", {{"x", nlohmann::json::array({1, "two", nullptr})}}}},
        {{"filename", std::string("take\xff/\xc2\x9b.wav")}, {"empty", nlohmann::json::object()}},
    };
    for (const nlohmann::json& value : values) {
        for (const unsigned int indent : {0U, 4U, 6U}) {
            std::string expected = "prefix";
            const std::string pretty = formatJson(value, JsonStyle::pretty);
            for (const char c : pretty) {
                expected += c;
                if (c == '\n') expected.append(indent, ' ');
            }
            std::string out = "prefix";
            appendPrettyJson(out, value, indent);
            EXPECT_EQ(out, expected) << pretty;
        }
    }
    std::string out;
    EXPECT_THROW(appendPrettyJson(out, {{"n", std::nan("")}}, 4), JsonFileError);
}

TEST(JsonFileTest, DatesInBothForms) {
    using namespace std::chrono;
    const Date date = sys_days(year(2024) / 3 / 1) + hours(12);
    EXPECT_EQ(formatIso8601(date), "2024-03-01T12:00:00Z");
    EXPECT_EQ(formatIso8601(date + milliseconds(999)), "2024-03-01T12:00:00Z");
    EXPECT_EQ(parseIso8601("2024-03-01T12:00:00Z"), date);
    EXPECT_EQ(parseIso8601("2024-03-01T14:00:00+02:00"), date);
    EXPECT_EQ(parseIso8601("2024-03-01T12:00:00.250Z"), date + milliseconds(250));
    for (const char* bad : {"", "2024-03-01", "2024-03-01T12:00:00", "2024-02-30T12:00:00Z",
                            "2024-03-01T12:00:00Zjunk", "2024-13-01T12:00:00Z"}) {
        EXPECT_FALSE(parseIso8601(bad).has_value()) << bad;
    }
    const Date reference = sys_days(year(2001) / 1 / 1);
    EXPECT_DOUBLE_EQ(secondsSinceReferenceDate(reference + seconds(90)), 90.0);
    EXPECT_EQ(dateFromReferenceSeconds(90.0), reference + seconds(90));
    // Far past the clock's range (nanoseconds in 64 bits) a date is held at its edge.
    const Date latest = sys_days(year(1970) / 1 / 1) + seconds(9'000'000'000);
    EXPECT_EQ(dateFromReferenceSeconds(1e11), latest);
    EXPECT_EQ(dateFromReferenceSeconds(1e300), latest);
    EXPECT_LT(dateFromReferenceSeconds(-1e11), reference - seconds(8'000'000'000));
    // Any date the clock holds, to the second, as the C library's UTC calendar writes it.
    std::mt19937_64 random(3);
    for (int i = 0; i < 20000; ++i) {
        const int64_t nanoseconds = std::uniform_int_distribution<int64_t>(
            -9'000'000'000'000'000'000, 9'000'000'000'000'000'000)(random);
        const Date any{std::chrono::duration_cast<Date::duration>(
            std::chrono::nanoseconds(i % 2 ? nanoseconds : nanoseconds / 1'000'000))};
        const std::time_t whole =
            std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(any));
        std::tm parts{};
        gmtime_r(&whole, &parts);
        char expected[32];
        std::strftime(expected, sizeof expected, "%Y-%m-%dT%H:%M:%SZ", &parts);
        ASSERT_EQ(formatIso8601(any), expected) << nanoseconds;
    }
    // Seconds beyond what the clock holds (a damaged cache) stop at its ends, in order.
    EXPECT_GT(dateFromReferenceSeconds(1e10), dateFromReferenceSeconds(4e9));
    EXPECT_LT(dateFromReferenceSeconds(-1e300), dateFromReferenceSeconds(-4e9));
}

TEST(StoragePathsTest, XdgVariablesWinAndRelativeValuesAreIgnored) {
    {
        ScopedEnvironment data("XDG_DATA_HOME", "/srv/data");
        ScopedEnvironment cache("XDG_CACHE_HOME", "relative/cache");
        ScopedEnvironment config("XDG_CONFIG_HOME", nullptr);  // whatever the caller's is
        ScopedEnvironment home("HOME", "/home/editor");
        EXPECT_EQ(StoragePaths::dataDirectory(), std::filesystem::path("/srv/data/KorvelSync"));
        EXPECT_EQ(StoragePaths::cacheDirectory(),
                  std::filesystem::path("/home/editor/.cache/KorvelSync"));
        EXPECT_EQ(StoragePaths::configDirectory(),
                  std::filesystem::path("/home/editor/.config/KorvelSync"));
    }
    ScopedEnvironment data("XDG_DATA_HOME", nullptr);
    ScopedEnvironment home("HOME", nullptr);
    EXPECT_FALSE(StoragePaths::dataDirectory().has_value());
}

}  // namespace
}  // namespace korvel

#include "command_line.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "terminal_text.h"

namespace korvel::cli {
namespace {

namespace fs = std::filesystem;

TEST(CommandLineTest, EveryFolderOptionIsKeptInOrder) {
    const Options options = parseArguments(
        {"scan", "--video", "A", "--audio", "C", "--video", "B", "--audio", "D", "E", "F"});
    EXPECT_EQ(options.action, Options::Action::scan);
    EXPECT_EQ(options.videoFolders, (std::vector<fs::path>{"A", "B"}));
    EXPECT_EQ(options.audioFolders, (std::vector<fs::path>{"C", "D"}));
    EXPECT_EQ(options.folders, (std::vector<fs::path>{"E", "F"}));
    // After "--" a folder may start with a dash.
    EXPECT_EQ(parseArguments({"scan", "--", "-odd"}).folders, (std::vector<fs::path>{"-odd"}));
}

TEST(CommandLineTest, TakesOneMetadataFile) {
    EXPECT_EQ(parseArguments({"scan", "--metadata", "day1.ale", "F"}).metadataFile,
              fs::path("day1.ale"));
    EXPECT_FALSE(parseArguments({"scan", "F"}).metadataFile);
    EXPECT_THROW(parseArguments({"scan", "F", "--metadata"}), UsageError);
    EXPECT_THROW(parseArguments({"scan", "--metadata", "a.ale", "--metadata", "b.csv", "F"}),
                 UsageError);
}

TEST(CommandLineTest, ProjectFilesTakeOneFolderOfEachKindOrOneFolderHoldingBoth) {
    EXPECT_EQ(parseArguments({"scan", "--video", "V", "--audio", "A", "--save-project", "p"})
                  .saveProject,
              fs::path("p"));
    EXPECT_EQ(parseArguments({"scan", "F", "--save-project", "p"}).saveProject, fs::path("p"));
    const Options exporting = parseArguments({"export", "--project", "p", "--out", "o.fcpxml"});
    EXPECT_EQ(exporting.project, fs::path("p"));
    EXPECT_TRUE(exporting.folders.empty());
    for (const std::vector<std::string_view>& bad : std::vector<std::vector<std::string_view>>{
             {"scan", "F", "G", "--save-project", "p"},
             {"scan", "--video", "V", "F", "--save-project", "p"},
             {"scan", "--audio", "A", "--audio", "B", "--save-project", "p"},
             {"scan", "F", "--save-project"},
             {"scan", "F", "--project", "p"},                           // export's option
             {"export", "--project", "p", "F", "--out", "o.fcpxml"},     // folders come from it
             {"export", "--project", "p", "--metadata", "m.ale", "--out", "o.fcpxml"},
             {"export", "--project", "p"}}) {
        EXPECT_THROW(parseArguments(bad), UsageError) << bad.back();
    }
}

TEST(CommandLineTest, RoomToneIsAnExportOption) {
    EXPECT_TRUE(parseArguments({"export", "F", "--room-tone", "--out", "d.fcpxml"}).roomTone);
    EXPECT_FALSE(parseArguments({"export", "F", "--out", "d.fcpxml"}).roomTone);
    EXPECT_THROW(parseArguments({"scan", "--room-tone", "F"}), UsageError);
}

TEST(CommandLineTest, HelpAndVersionWinAndBadLinesAreUsageErrors) {
    EXPECT_EQ(parseArguments({"--help"}).action, Options::Action::help);
    EXPECT_EQ(parseArguments({"scan", "--bogus", "-h"}).action, Options::Action::help);
    EXPECT_EQ(parseArguments({"--version"}).action, Options::Action::version);
    EXPECT_EQ(parseArguments({"scan", "X", "--version"}).action, Options::Action::version);
    // A folder or file that is called like the option is what it is.
    EXPECT_EQ(parseArguments({"scan", "--", "-h"}).folders, (std::vector<fs::path>{"-h"}));
    EXPECT_EQ(parseArguments({"scan", "--video", "--help", "--audio", "--version"}).videoFolders,
              (std::vector<fs::path>{"--help"}));
    EXPECT_EQ(parseArguments({"export", "F", "--out", "-h"}).out, fs::path("-h"));
    for (const std::vector<std::string_view>& bad : std::vector<std::vector<std::string_view>>{
             {}, {"probe", "X"}, {"scan"}, {"scan", "--video"}, {"scan", "--fast", "X"}}) {
        EXPECT_THROW(parseArguments(bad), UsageError) << bad.size();
    }
}

// A folder whose name starts with a dash is taken for an option; when one of that name is
// there, the error says how to name it.
TEST(CommandLineTest, AnUnknownOptionThatNamesAFolderSaysHowToScanIt) {
    const fs::path before = fs::current_path();
    const fs::path here = fs::temp_directory_path() / ("korvelsync-cli-" + std::to_string(::getpid()));
    fs::create_directories(here / "-day 1");
    fs::current_path(here);
    const auto message = [](std::vector<std::string_view> args) {
        try {
            parseArguments(args);
        } catch (const UsageError& error) {
            return std::string(error.what());
        }
        return std::string("parsed");
    };
    EXPECT_EQ(message({"scan", "-day 1"}),
              "unknown option '-day 1'; to scan the folder '-day 1', name it after -- or as ./-day 1");
    EXPECT_EQ(message({"scan", "-day 2"}), "unknown option '-day 2'");
    EXPECT_EQ(parseArguments({"scan", "./-day 1"}).folders, (std::vector<fs::path>{"./-day 1"}));
    fs::current_path(before);
    fs::remove_all(here);
}

// One file per file option: the second is refused by the option's name, whichever came first.
TEST(CommandLineTest, FileOptionGivenTwiceIsAUsageErrorNamingIt) {
    struct Case {
        std::vector<std::string_view> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"export", "F", "--out", "a.fcpxml", "--out", "b.fcpxml"}, "--out given more than once"},
        {{"export", "F", "--out", "a.fcpxml", "--settings", "s.json", "--settings", "s.json"},
         "--settings given more than once"},
        {{"export", "--project", "p", "--out", "a.fcpxml", "--project", "q"},
         "--project given more than once"},
        {{"scan", "F", "--save-project", "p", "--save-project", "q"},
         "--save-project given more than once"},
        {{"scan", "--metadata", "a.ale", "F", "--metadata", "b.csv"},
         "--metadata given more than once"},
    };
    for (const Case& c : cases) {
        try {
            parseArguments(c.args);
            ADD_FAILURE() << c.message << ": parsed";
        } catch (const UsageError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

// An output is refused when its folder (or the nearest one there, when it is to be made) is a
// file or cannot be written; a folder still to be made in a writable one is fine, and the
// trial file that finds out is not left behind.
TEST(OutputFolderTest, FolderThatIsAFileOrNotWritableIsNamed) {
    std::string pattern = (fs::temp_directory_path() / "korvel-output-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path root = pattern;
    std::ofstream(root / "notes.txt") << "a file";
    fs::create_directories(root / "locked");
    std::ofstream(root / "locked" / "day.fcpxml") << "an earlier document";
    fs::permissions(root / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    fs::create_symlink(root / "locked" / "day.fcpxml", root / "link.fcpxml");
    // The superuser writes into any folder, so for it nothing is refused there.
    const bool superuser = ::geteuid() == 0;
    const std::string locked = (root / "locked").string();
    struct Case {
        fs::path out;
        std::optional<std::string> problem;
    };
    const std::vector<Case> cases = {
        {root / "day.fcpxml", std::nullopt},
        {root / "new" / "deeper" / "day.fcpxml", std::nullopt},
        {"day.fcpxml", std::nullopt},
        {root / "notes.txt" / "day.fcpxml",
         "its folder '" + (root / "notes.txt").string() + "' is a file, not a folder"},
        {root / "notes.txt" / "sub" / "day.fcpxml",
         "its folder '" + (root / "notes.txt" / "sub").string() + "' cannot be made: '" +
             (root / "notes.txt").string() + "' is a file, not a folder"},
        {root / "locked" / "day.fcpxml",
         superuser
             ? std::nullopt
             : std::optional("its folder '" + locked + "' is not writable: Permission denied")},
        {root / "locked" / "new" / "day.fcpxml",
         superuser ? std::nullopt
                   : std::optional("its folder '" + locked + "/new' cannot be made: '" + locked +
                                   "' is not writable: Permission denied")},
        // A folder that takes no file from anyone, the superuser included.
        {"/proc/day.fcpxml",
         superuser ? std::optional<std::string>(
                         "its folder '/proc' takes no new file (No such file or directory)")
                   : std::optional<std::string>(
                         "its folder '/proc' is not writable: Permission denied")},
        // Written through the link, in the folder of the file it leads to.
        {root / "link.fcpxml", superuser ? std::nullopt
                                         : std::optional("its folder '" + locked +
                                                         "' is not writable: Permission denied")},
    };
    for (const Case& c : cases) EXPECT_EQ(outputFolderProblem(c.out), c.problem) << c.out;
    fs::permissions(root / "locked", fs::perms::owner_all);
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"day.fcpxml", "link.fcpxml", "locked", "notes.txt"}));
    fs::remove_all(root);
}

TEST(TerminalTextTest, ControlCharactersAndBrokenBytesAreEscaped) {
    struct Case {
        std::string text, shown;
    };
    const std::vector<Case> cases = {
        {"A001.mov", "A001.mov"},
        {"Szene \xC3\xA4 \xE2\x82\xAC.wav", "Szene \xC3\xA4 \xE2\x82\xAC.wav"},  // ä €
        {"\x1B[31mred\x1B[0m.wav", "\\x1B[31mred\\x1B[0m.wav"},
        {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"del\x7F", "del\\x7F"},
        {"csi\xC2\x9B"
         "31m",
         "csi\\xC2\\x9B31m"},  // U+009B, the 8-bit escape
        {"bad\xFF\xC3", "bad\\xFF\\xC3"},
        {"overlong\xC0\xAF", "overlong\\xC0\\xAF"},
        {"surrogate\xED\xA0\x80", "surrogate\\xED\\xA0\\x80"},
    };
    for (const Case& c : cases) EXPECT_EQ(terminal::printable(c.text), c.shown) << c.shown;
}

// JSON keeps its value, but no byte of it reaches the terminal as a control.
TEST(TerminalTextTest, JsonLosesNoValueAndNoControlReachesTheTerminal) {
    const nlohmann::json value = {{"name", "a\x1B[2J\x7F\xC2\x9B\xC3\xA4"}};
    const std::string text = terminal::jsonWithoutControls(value.dump());
    EXPECT_EQ(nlohmann::json::parse(text), value);
    EXPECT_EQ(terminal::printable(text), text);
}

// The check that spares the copy agrees with the escaping itself.
TEST(TerminalTextTest, JsonHoldsControlsExactlyWhenEscapingChangesIt) {
    for (const std::string text :
         {"", "plain", "\x7F", "a\xC2\x9B", "a\xC2", "\xC2\xA0 no-break", "\xC3\xA4", "\xC2\x80",
          "\xC2\xA0 then \xC2\x85", "\xC2\xA0\xC2", "\xC2\xC2\x9F"}) {
        EXPECT_EQ(terminal::jsonHoldsControls(text), terminal::jsonWithoutControls(text) != text)
            << terminal::printable(text);
    }
}

}  // namespace
}  // namespace korvel::cli

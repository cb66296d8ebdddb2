#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

struct RunResult {
    int exitCode;
    std::string output;
};

class ZephraneConvertTest : public ::testing::Test {
  protected:
    void SetUp() override {
#ifndef ZEPHRANE_CONVERT_PATH
        GTEST_SKIP() << "zephrane-convert is not built";
#endif
        folder = fs::path(::testing::TempDir()) / ("zephrane_convert_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    /// Runs the tool; the output holds standard error too unless `errors` redirects it.
    RunResult run(const std::string& arguments, const std::string& errors = "2>&1") const {
#ifdef ZEPHRANE_CONVERT_PATH
        const std::string command =
            std::string("'") + ZEPHRANE_CONVERT_PATH + "' " + arguments + " " + errors;
        FILE* pipe = ::popen(command.c_str(), "r");
        std::string output;
        char buffer[512];
        while (pipe && std::fgets(buffer, sizeof buffer, pipe)) {
            output += buffer;
        }
        const int status = pipe ? ::pclose(pipe) : -1;
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
#else
        (void)arguments;
        (void)errors;
        return {-1, ""};
#endif
    }

    std::string quoted(const fs::path& path) const { return "'" + path.string() + "'"; }

    static std::string fileText(const fs::path& path) {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    fs::path folder;
};

TEST_F(ZephraneConvertTest, ConvertsBetweenVersionsAndForms) {
    const fs::path input = folder / "in.fcpxml";
    std::ofstream(input) << "<?xml version=\"1.0\"?>\n<fcpxml version=\"1.14\"/>\n";

    const fs::path bundle = folder / "out.fcpxmld";
    ASSERT_EQ(run(quoted(input) + " " + quoted(bundle) + " --version 1.10").exitCode, 0);
    EXPECT_NE(fileText(bundle / "Info.fcpxml").find("<fcpxml version=\"1.10\""), std::string::npos);

    const fs::path file = folder / "back.fcpxml";
    ASSERT_EQ(run(quoted(bundle) + " " + quoted(file) + " --version 1.6").exitCode, 0);
    EXPECT_NE(fileText(file).find("<fcpxml version=\"1.6\""), std::string::npos);

    const auto check = run("--check " + quoted(file));
    EXPECT_EQ(check.exitCode, 0);
    EXPECT_EQ(check.output, "supported(1.6)\nreads\n");
    EXPECT_EQ(run("--check " + quoted(bundle)).output, "supported(1.10)\nreads\n");
}

TEST_F(ZephraneConvertTest, FailsCleanlyOnGarbage) {
    const fs::path garbage = folder / "garbage.fcpxml";
    std::ofstream(garbage) << "\x01\x02 not xml <<<";
    const fs::path output = folder / "out.fcpxml";
    const auto result = run(quoted(garbage) + " " + quoted(output) + " --version 1.14");
    EXPECT_NE(result.exitCode, 0);
    EXPECT_TRUE(result.output.starts_with("zephrane-convert: ")) << result.output;
    EXPECT_FALSE(fs::exists(output));

    const auto check = run("--check " + quoted(garbage));
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_EQ(check.output, "invalid(reason: invalid document)\n");

    // A bundle for a version without bundles is refused and leaves no folder behind.
    const fs::path input = folder / "in.fcpxml";
    std::ofstream(input) << "<fcpxml version=\"1.14\"/>";
    EXPECT_NE(run(quoted(input) + " " + quoted(folder / "old.fcpxmld") + " --version 1.9").exitCode,
              0);
    EXPECT_FALSE(fs::exists(folder / "old.fcpxmld"));

    EXPECT_EQ(run(quoted(input) + " " + quoted(output) + " --version 2.0").exitCode, 2);
    EXPECT_EQ(run("").exitCode, 2);
}

TEST_F(ZephraneConvertTest, HelpAndVersionGoToStandardOutput) {
    const auto help = run("--help", "2>/dev/null");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.output.starts_with("usage: zephrane-convert")) << help.output;
    EXPECT_NE(help.output.find("Exit codes"), std::string::npos);
    const auto version = run("--version", "2>/dev/null");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.output.starts_with("zephrane-convert ")) << version.output;
    EXPECT_EQ(run("--bogus", "2>/dev/null").output, "");
}

TEST_F(ZephraneConvertTest, CheckReadsTheWholeDocument) {
    const struct {
        const char* text;
        int exitCode;
        const char* output;
    } cases[] = {
        {"<fcpxml version=\"1.11\"><resources><format id=\"r1\"/></resources></fcpxml>", 0,
         "supported(1.11)\nreads\n"},
        {"<fcpxml version=\"1.11\"><resources><format id=\"r1\"/></resou", 1,
         "supported(1.11)\nerror: line 1: "},
        {"<fcpxml version=\"1.11\"><resources><format id=\"r1\" width=\"0x780\"/>"
         "</resources></fcpxml>",
         1,
         "supported(1.11)\nerror: unexpected failure: invalid attribute named \"width\" with "
         "value of \"0x780\"\n"
         "at: /fcpxml[1]/resources[1]/format[1]\n"},
        {"<fcpxml version=\"1.5\"/>", 1, "unsupported(version: 1.5)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const fs::path input = folder / "check.fcpxml";
        std::ofstream(input, std::ios::trunc) << c.text;
        const auto result = run("--check " + quoted(input));
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_TRUE(result.output.starts_with(c.output)) << result.output;
    }
}

TEST_F(ZephraneConvertTest, FoldersThatAreNotBundlesAreNeverWrittenInto) {
    const fs::path input = folder / "in.fcpxmld";
    fs::create_directories(input);
    std::ofstream(input / "Info.fcpxml") << "<fcpxml version=\"1.11\"/>";
    std::ofstream(input / "notes.txt") << "bundle file";
    const fs::path desktop = folder / "Desktop";
    fs::create_directories(desktop);
    std::ofstream(desktop / "notes.txt") << "mine";

    const auto result = run(quoted(input) + " " + quoted(desktop) + " --version 1.11");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.output.find("not an FCPXML bundle"), std::string::npos) << result.output;
    EXPECT_EQ(fileText(desktop / "notes.txt"), "mine");
    EXPECT_FALSE(fs::exists(desktop / "Info.fcpxml"));

    // A folder that already is a bundle is one, whatever its name.
    const fs::path named = folder / "Named";
    fs::create_directories(named);
    std::ofstream(named / "Info.fcpxml") << "<fcpxml version=\"1.10\"/>";
    EXPECT_EQ(run(quoted(input) + " " + quoted(named) + " --version 1.11").exitCode, 0);
    EXPECT_NE(fileText(named / "Info.fcpxml").find("version=\"1.11\""), std::string::npos);
    EXPECT_EQ(fileText(named / "notes.txt"), "bundle file");
}

TEST_F(ZephraneConvertTest, AFailedConversionChangesNothing) {
    // The input bundle holds a folder "media" where the output bundle holds a file: copying
    // fails half-way through.
    const fs::path input = folder / "in.fcpxmld";
    fs::create_directories(input / "media");
    std::ofstream(input / "Info.fcpxml") << "<fcpxml version=\"1.11\"/>";
    std::ofstream(input / "media" / "a.wav") << "RIFF";
    const fs::path output = folder / "out.fcpxmld";
    fs::create_directories(output);
    std::ofstream(output / "Info.fcpxml") << "old document";
    std::ofstream(output / "media") << "old media";

    EXPECT_EQ(run(quoted(input) + " " + quoted(output) + " --version 1.11").exitCode, 1);
    EXPECT_EQ(fileText(output / "Info.fcpxml"), "old document");
    EXPECT_EQ(fileText(output / "media"), "old media");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++entries;
    EXPECT_EQ(entries, 2u) << "a temporary folder stayed behind";

    // A missing parent folder is refused alike for files and bundles, and nothing is made.
    for (const char* name : {"missing/out.fcpxml", "missing/out.fcpxmld"}) {
        const auto result = run(quoted(input) + " " + quoted(folder / name) + " --version 1.11");
        EXPECT_EQ(result.exitCode, 1) << name;
        EXPECT_NE(result.output.find("does not exist"), std::string::npos) << result.output;
        EXPECT_FALSE(fs::exists(folder / "missing")) << name;
    }

    // Without the conflict the same conversion replaces the bundle whole.
    fs::remove(output / "media");
    EXPECT_EQ(run(quoted(input) + " " + quoted(output) + " --version 1.10").exitCode, 0);
    EXPECT_NE(fileText(output / "Info.fcpxml").find("version=\"1.10\""), std::string::npos);
    EXPECT_EQ(fileText(output / "media" / "a.wav"), "RIFF");
}

}  // namespace

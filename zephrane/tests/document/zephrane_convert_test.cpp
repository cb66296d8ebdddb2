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

class ZephraneConvertTest : public testing::Test {
  protected:
    void SetUp() override {
#ifndef ZEPHRANE_CONVERT_PATH
        GTEST_SKIP() << "zephrane-convert is not built";
#endif
        folder = fs::path(testing::TempDir()) / ("zephrane_convert_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    RunResult run(const std::string& arguments) const {
#ifdef ZEPHRANE_CONVERT_PATH
        const std::string command =
            std::string("'") + ZEPHRANE_CONVERT_PATH + "' " + arguments + " 2>&1";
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
    EXPECT_EQ(check.output, "supported(1.6)\n");
    EXPECT_EQ(run("--check " + quoted(bundle)).output, "supported(1.10)\n");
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

}  // namespace

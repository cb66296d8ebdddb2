#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "support/processes.h"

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

    /// Runs the tool (in the folder `from`, when given); the output holds standard error too
    /// unless `errors` redirects it.
    RunResult run(const std::string& arguments, const std::string& errors = "2>&1",
                  const fs::path& from = {}) const {
#ifdef ZEPHRANE_CONVERT_PATH
        const std::string command = (from.empty() ? std::string() : "cd " + quoted(from) + " && ") +
                                    "'" + ZEPHRANE_CONVERT_PATH + "' " + arguments + " " + errors;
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
        (void)from;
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
         "supported(1.11)\nerror: invalid attribute named \"width\" with "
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
    // The output bundle's document is a folder, which is never replaced: the conversion
    // fails after the bundle's other entries were copied.
    const fs::path input = folder / "in.fcpxml";
    std::ofstream(input) << "<fcpxml version=\"1.11\"/>";
    const fs::path output = folder / "out.fcpxmld";
    fs::create_directories(output);
    fs::create_directories(output / "Info.fcpxml");
    std::ofstream(output / "Info.fcpxml" / "keep") << "old document";
    std::ofstream(output / "media") << "old media";

    EXPECT_EQ(run(quoted(input) + " " + quoted(output) + " --version 1.11").exitCode, 1);
    EXPECT_EQ(fileText(output / "Info.fcpxml" / "keep"), "old document");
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

    // Without the conflict the same conversion replaces the document and keeps the rest.
    fs::remove_all(output / "Info.fcpxml");
    EXPECT_EQ(run(quoted(input) + " " + quoted(output) + " --version 1.10").exitCode, 0);
    EXPECT_NE(fileText(output / "Info.fcpxml").find("version=\"1.10\""), std::string::npos);
    EXPECT_EQ(fileText(output / "media"), "old media");
}

namespace bundles {

mode_t modeOf(const fs::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return 0;
    return status.st_mode & 07777;
}

/// The bundle the cases start from: a document, a media folder, a file, a relative link and
/// a second hard link of the file, each with permissions of its own.
void makeBundle(const fs::path& bundle) {
    fs::create_directories(bundle / "media");
    std::ofstream(bundle / "Info.fcpxml") << "<fcpxml version=\"1.11\"/>";
    std::ofstream(bundle / "media" / "a.wav") << "RIFF";
    fs::create_symlink("media/a.wav", bundle / "sound.wav");
    fs::create_hard_link(bundle / "media" / "a.wav", bundle / "media" / "b.wav");
    fs::permissions(bundle / "Info.fcpxml", fs::perms(0640));
    fs::permissions(bundle / "media" / "a.wav", fs::perms(0604));
    fs::permissions(bundle / "media", fs::perms(0750));
    fs::permissions(bundle, fs::perms(0755));
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ::utimensat(AT_FDCWD, (bundle / "media" / "a.wav").c_str(), old, AT_SYMLINK_NOFOLLOW);
}

}  // namespace bundles

TEST_F(ZephraneConvertTest, BundlesKeepWhatTheyHold) {
    using bundles::modeOf;
    struct Case {
        const char* name;
        std::function<void(const fs::path& in, const fs::path& out)> prepare;
        int exitCode;
        std::function<void(const fs::path& in, const fs::path& out, const std::string& output)>
            check;
    };
    const Case cases[] = {
        {"a converted bundle keeps modes, links, times and hard links",
         [](const fs::path& in, const fs::path&) { bundles::makeBundle(in); }, 0,
         [](const fs::path&, const fs::path& out, const std::string&) {
             EXPECT_EQ(modeOf(out), 0755u);
             EXPECT_EQ(modeOf(out / "Info.fcpxml") & 0777, 0640u);
             EXPECT_EQ(modeOf(out / "media"), 0750u);
             EXPECT_EQ(modeOf(out / "media" / "a.wav"), 0604u);
             ASSERT_TRUE(fs::is_symlink(out / "sound.wav"));
             EXPECT_EQ(fs::read_symlink(out / "sound.wav"), "media/a.wav");
             EXPECT_EQ(fs::hard_link_count(out / "media" / "a.wav"), 2u);
             EXPECT_TRUE(fs::equivalent(out / "media" / "a.wav", out / "media" / "b.wav"));
             struct stat status {};
             ASSERT_EQ(::stat((out / "media" / "a.wav").c_str(), &status), 0);
             EXPECT_EQ(status.st_mtim.tv_sec, 1000000000);
         }},
        {"a bundle converted in place keeps them too",
         [](const fs::path&, const fs::path& out) { bundles::makeBundle(out); }, 0,
         [](const fs::path&, const fs::path& out, const std::string&) {
             EXPECT_EQ(modeOf(out), 0755u);
             EXPECT_EQ(modeOf(out / "Info.fcpxml") & 0777, 0640u);
             EXPECT_TRUE(fs::is_symlink(out / "sound.wav"));
         }},
        {"the leftover of a killed conversion is removed, that of a running one kept",
         [](const fs::path& in, const fs::path& out) {
             bundles::makeBundle(in);
             const fs::path parent = out.parent_path();
             fs::create_directories(parent / (".out.fcpxmld.converting-" +
                                              std::to_string(zephrane::testing::endedProcess()) +
                                              "-AbC123") / "media");
             fs::create_directories(parent / (".out.fcpxmld.converting-" +
                                              std::to_string(::getpid()) + "-XyZ789"));
         },
         0,
         [](const fs::path&, const fs::path& out, const std::string&) {
             std::size_t dead = 0;
             std::size_t live = 0;
             for (const auto& entry : fs::directory_iterator(out.parent_path())) {
                 const std::string name = entry.path().filename().string();
                 if (name.ends_with("-AbC123")) ++dead;
                 if (name.ends_with("-XyZ789")) ++live;
             }
             EXPECT_EQ(dead, 0u);
             EXPECT_EQ(live, 1u);
         }},
        {"a file with a bundle's name is refused",
         [](const fs::path& in, const fs::path& out) {
             bundles::makeBundle(in);
             std::ofstream(out) << "a file";
         },
         1,
         [](const fs::path&, const fs::path& out, const std::string& output) {
             EXPECT_EQ(fileText(out), "a file");
             EXPECT_NE(output.find("is a file, not a bundle folder"), std::string::npos)
                 << output;
         }},
        {"a link to a bundle is written through",
         [](const fs::path& in, const fs::path& out) {
             bundles::makeBundle(in);
             bundles::makeBundle(out.parent_path() / "real.fcpxmld");
             fs::create_symlink("real.fcpxmld", out);
         },
         0,
         [](const fs::path&, const fs::path& out, const std::string&) {
             EXPECT_TRUE(fs::is_symlink(out));
             EXPECT_TRUE(fs::is_directory(out.parent_path() / "real.fcpxmld"));
             EXPECT_NE(fileText(out / "Info.fcpxml").find("version=\"1.12\""), std::string::npos);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path caseFolder = folder / "case";
        fs::remove_all(caseFolder);
        fs::create_directories(caseFolder);
        const fs::path in = caseFolder / "in.fcpxmld";
        const fs::path out = caseFolder / "out.fcpxmld";
        c.prepare(in, out);
        const fs::path source = fs::exists(in) ? in : out;
        const RunResult result = run(quoted(source) + " " + quoted(out) + " --version 1.12");
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
        c.check(in, out, result.output);
    }
}

// A bundle written inside the bundle it is converted from would copy itself into itself,
// level after level: refused however either is spelled (from inside the bundle, through "." and
// "..", or a link), and the input bundle keeps exactly what it held. Converting a bundle in
// place stays possible, also as ".".
TEST_F(ZephraneConvertTest, ABundleIsNeverWrittenIntoItself) {
    const fs::path input = folder / "in.fcpxmld";
    fs::create_directories(input / "Media");
    std::ofstream(input / "Info.fcpxml") << "<fcpxml version=\"1.11\"/>";
    std::ofstream(input / "Media" / "clip.mov") << std::string(64 * 1024, 'x');
    fs::create_directory_symlink(input, folder / "link");
    fs::create_directory_symlink(input / "Media", folder / "media-link");
    const auto contents = [&] {
        std::vector<std::pair<std::string, std::uintmax_t>> entries;
        for (const auto& entry : fs::recursive_directory_iterator(input))
            entries.emplace_back(entry.path().string(),
                                 entry.is_regular_file() ? entry.file_size() : 0);
        std::sort(entries.begin(), entries.end());
        return entries;
    };
    const auto before = contents();
    struct Case {
        fs::path from;
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {{}, quoted(input), quoted(input / "out.fcpxmld")},
        {{}, quoted(input), quoted(input / "Media" / "out.fcpxmld")},
        {{}, quoted(input), quoted(folder / "link" / "out.fcpxmld")},
        {{}, quoted(folder / "link"), quoted(input / "Media" / "out.fcpxmld")},
        {{}, quoted(input), quoted(folder / "media-link" / "out.fcpxmld")},
        {input, ".", "Inner.fcpxmld"},
        {input, ".", "./Media/../Inner.fcpxmld"},
        {input / "Media", "..", "out.fcpxmld"},
        {input / "Media", "../../in.fcpxmld", "../Media/out.fcpxmld"},
        {folder, "in.fcpxmld/Media/..", "link/out.fcpxmld"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from.string() + ": " + c.in + " " + c.out);
        const auto result = run(c.in + " " + c.out + " --version 1.11", "2>&1", c.from);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.output.find("is inside the bundle"), std::string::npos) << result.output;
        EXPECT_EQ(contents(), before);
    }
    ASSERT_EQ(run(quoted(input) + " " + quoted(input) + " --version 1.10").exitCode, 0);
    EXPECT_NE(fileText(input / "Info.fcpxml").find("version=\"1.10\""), std::string::npos);
    const auto inPlace = run(". . --version 1.12", "2>&1", input);
    ASSERT_EQ(inPlace.exitCode, 0) << inPlace.output;
    EXPECT_NE(fileText(input / "Info.fcpxml").find("version=\"1.12\""), std::string::npos);
    const auto names = [](const auto& entries) {
        std::vector<std::string> paths;
        for (const auto& entry : entries) paths.push_back(entry.first);
        return paths;
    };
    EXPECT_EQ(names(contents()), names(before));
    EXPECT_EQ(fileText(input / "Media" / "clip.mov").size(), 64u * 1024);
}

// A document whose references name ids it does not hold, or that holds an id twice, still
// converts, and each problem is named; so is every value written differently for the version.
TEST_F(ZephraneConvertTest, InvalidInputAndEveryChangeAreNamed) {
    const fs::path input = folder / "dangling.fcpxml";
    std::ofstream(input) << "<fcpxml version=\"1.11\"><resources><format id=\"r1\"/>"
                            "<format id=\"r1\"/></resources><event name=\"E\">"
                            "<asset-clip ref=\"r9\" duration=\"1s\" format=\"r1\"/>"
                            "<asset-clip ref=\"r9\" duration=\"2s\" format=\"r7\"/>"
                            "</event></fcpxml>";
    const std::string problems[] = {
        "the id \"r1\" is held by 2 elements",
        "asset-clip ref=\"r9\" names no element (2 times)",
        "asset-clip format=\"r7\" names no element",
    };
    const fs::path output = folder / "out.fcpxml";
    RunResult result = run(quoted(input) + " " + quoted(output) + " --version 1.11",
                           "2>&1 >/dev/null");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(fs::exists(output));
    std::string expected;
    for (const std::string& problem : problems)
        expected += "zephrane-convert: warning: " + input.string() + ": " + problem + "\n";
    EXPECT_EQ(result.output, expected);

    result = run("--check " + quoted(input));
    EXPECT_EQ(result.exitCode, 0);
    expected = "supported(1.11)\n";
    for (const std::string& problem : problems) expected += "warning: " + problem + "\n";
    EXPECT_EQ(result.output, expected + "reads\n");

    // 1.6 has no HDR processing: the library's wide-hdr becomes wide, and says so.
    const fs::path hdr = folder / "hdr.fcpxml";
    std::ofstream(hdr) << "<fcpxml version=\"1.11\"><library colorProcessing=\"wide-hdr\"/></fcpxml>";
    result = run(quoted(hdr) + " " + quoted(folder / "hdr16.fcpxml") + " --version 1.6",
                 "2>&1 >/dev/null");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output,
              "zephrane-convert: changed for 1.6: library colorProcessing \"wide-hdr\" written "
              "as \"wide\"\n");
    EXPECT_NE(fileText(folder / "hdr16.fcpxml").find("colorProcessing=\"wide\""), std::string::npos);
}

TEST_F(ZephraneConvertTest, RefusalsAndLeftOutContentAreNamed) {
    // A refusal says what was refused and where, without the matcher's wording.
    const fs::path bad = folder / "bad.fcpxml";
    std::ofstream(bad) << "<fcpxml version=\"1.11\"><resources><format id=\"r1\" width=\"wide\"/>"
                          "</resources></fcpxml>";
    RunResult result = run(quoted(bad) + " " + quoted(folder / "out.fcpxml") + " --version 1.11");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output.find("unexpected failure"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("is refused: invalid attribute named \"width\""),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("at: /fcpxml[1]/resources[1]/format[1]"), std::string::npos)
        << result.output;

    // A down-conversion counts what it leaves out, per element type, on standard error.
    const fs::path rich = folder / "rich.fcpxml";
    std::ofstream(rich)
        << "<fcpxml version=\"1.11\"><resources><format id=\"r1\"/>"
           "<effect id=\"r2\" name=\"E\" uid=\"e\"/></resources>"
           "<event name=\"E\"><asset-clip ref=\"r9\" duration=\"1s\" format=\"r1\">"
           "<caption duration=\"1s\" lane=\"1\"><text>a</text></caption>"
           "<caption duration=\"1s\" lane=\"2\"><text>b</text></caption>"
           "<filter-video ref=\"r2\"><data key=\"effectData\">1</data>"
           "<data key=\"effectConfig\">2</data></filter-video></asset-clip></event></fcpxml>";
    result = run(quoted(rich) + " " + quoted(folder / "old.fcpxml") + " --version 1.7",
                 "2>&1 >/dev/null");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("left out for 1.7: 2 caption\n"
                                 "  at: /fcpxml[1]/event[1]/asset-clip[1]/caption[1]\n"
                                 "  at: /fcpxml[1]/event[1]/asset-clip[1]/caption[2]\n"),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("left out for 1.7: 1 data\n"
                                 "  at: /fcpxml[1]/event[1]/asset-clip[1]/filter-video[1]/data\n"),
              std::string::npos)
        << result.output;
    // Each place is found in the document read, as an XPath reader finds it.
    std::istringstream lines(result.output);
    std::size_t places = 0;
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("  at: ")) continue;
        const std::string path = line.substr(6);
        const RunResult found = [&] {
            const std::string command = "xmllint --xpath 'count(" + path + ")' " + quoted(rich);
            FILE* pipe = ::popen(command.c_str(), "r");
            char buffer[64] = {};
            const std::string text = pipe && std::fgets(buffer, sizeof buffer, pipe) ? buffer : "";
            const int status = pipe ? ::pclose(pipe) : -1;
            return RunResult{WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
        }();
        ASSERT_EQ(found.exitCode, 0) << "xmllint is needed";
        EXPECT_NE(found.output, "0\n") << path;
        ++places;
    }
    EXPECT_EQ(places, 3u);
}

}  // namespace

// The routing report is kept in the data folder as a cache file is kept: whatever stands at its
// place (a FIFO, a folder, a link to a device or to one of the user's files) is neither waited
// on, nor read without end, nor written through, and the analysis goes on.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/platform/system_log.h"
#include "core/services/smart_audio/smart_audio_block_router.h"
#include "core/services/smart_audio/smart_audio_diagnostics.h"
#include "support/scoped_temp_folder.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;
namespace R = SmartAudioBlockRouter;
using R::PerWindowFrame;
using R::WindowMetrics;
using testing::readText;
using testing::ScopedTempFolder;

WindowMetrics at(int32_t track, double rmsDB, bool speech) {
    const auto linear = [](double db) { return static_cast<float>(std::pow(10.0, db / 20.0)); };
    return {track, linear(rmsDB), linear(rmsDB + 6), speech};
}

ChannelClassification boom(int64_t track) { return {track, ChannelKind::boom, 0.95f, "iXML: Boom", std::nullopt, false}; }

// A take one boom speaks through: decided by its take default, the report's section appended.
std::vector<PerWindowFrame> steadyTake() {
    std::vector<PerWindowFrame> frames;
    for (int64_t i = 0; i < 40; ++i) frames.emplace_back(i, std::vector<WindowMetrics>{at(1, -20, true)});
    return frames;
}

// A take without a default, decided window by window: the report is written anew.
std::vector<PerWindowFrame> windowByWindowTake() {
    std::vector<PerWindowFrame> frames;
    for (int64_t i = 0; i < 120; ++i) {
        const bool first = i < 36, second = i >= 36 && i < 72;
        frames.emplace_back(i, std::vector<WindowMetrics>{at(1, first ? -24 : -50, first),
                                                          at(2, second ? -18 : -55, second)});
    }
    return frames;
}

void route(const std::vector<PerWindowFrame>& frames, const fs::path& report) {
    R::computeBlocks(frames, 0.25, {boom(1), {2, ChannelKind::lav, 0.95f, "iXML: Lav", "anna", false}}, {},
                     std::nullopt, {}, report);
}

struct Outcome {
    int status = 0;       // the child's wait status
    std::string problem;  // what the next reader was told
    int logged = 0;       // lines to the system log
};

// Two analyses of each take in a child process that is ended by an alarm if it hangs.
Outcome routeInChild(const fs::path& report) {
    int pipe[2];
    if (::pipe(pipe) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        ::alarm(60);
        int logged = 0;
        SystemLog::setSink([&](std::string_view, SystemLog::Level, std::string_view) { ++logged; });
        for (int run = 0; run < 2; ++run) {
            route(steadyTake(), report);
            route(windowByWindowTake(), report);
        }
        const std::string said = routing::takeReportProblem().value_or("") + "\n" + std::to_string(logged);
        const bool sent = ::write(pipe[1], said.data(), said.size()) == ssize_t(said.size());
        ::_exit(sent ? 0 : 3);
    }
    ::close(pipe[1]);
    std::string said;
    char buffer[1024];
    for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;) said.append(buffer, size_t(got));
    ::close(pipe[0]);
    Outcome outcome;
    ::waitpid(child, &outcome.status, 0);
    const size_t line = said.rfind('\n');
    if (line != std::string::npos) {
        outcome.problem = said.substr(0, line);
        outcome.logged = std::stoi(said.substr(line + 1));
    }
    return outcome;
}

TEST(RoutingReportPlaceTest, WhatStandsAtTheReportsPlaceIsNeitherWaitedOnNorWrittenThrough) {
    ScopedTempFolder folder;
    const fs::path report = folder / "diagnostics/korvel_routing_debug.txt";
    const fs::path userFile = folder / "notes.txt";
    const fs::path fifo = folder / "fifo";
    const std::string notes = "the user's own notes\n";
    struct Case {
        const char* what;
        std::function<void()> place;
        const char* told;
        std::function<bool()> unchanged;
    };
    const auto isType = [&](fs::file_type type) { return [&, type] { return fs::symlink_status(report).type() == type; }; };
    const auto linkTo = [&](fs::path target) {
        return [&, target] { return fs::is_symlink(report) && fs::read_symlink(report) == target; };
    };
    const Case cases[] = {
        {"a FIFO", [&] { ::mkfifo(report.c_str(), 0600); }, "it is a FIFO, not a regular file", isType(fs::file_type::fifo)},
        {"a link to a FIFO", [&] { fs::create_symlink(fifo, report); }, "it is a symbolic link, not a regular file",
         linkTo(fifo)},
        {"a folder", [&] { fs::create_directory(report); }, "it is a folder", [&] {
             return fs::is_directory(fs::symlink_status(report)) && fs::is_empty(report);
         }},
        {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", report); },
         "it is a symbolic link, not a regular file", linkTo("/dev/zero")},
        {"a link to the user's file", [&] { fs::create_symlink(userFile, report); },
         "it is a symbolic link, not a regular file", [&] { return linkTo(userFile)() && readText(userFile) == notes; }},
    };
    ::mkfifo(fifo.c_str(), 0600);
    std::ofstream(userFile) << notes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(report.parent_path());
        c.place();
        const Outcome outcome = routeInChild(report);
        ASSERT_TRUE(WIFEXITED(outcome.status)) << (WIFSIGNALED(outcome.status) && WTERMSIG(outcome.status) == SIGALRM
                                                        ? "the analysis hung"
                                                        : "the analysis was ended by a signal");
        EXPECT_EQ(WEXITSTATUS(outcome.status), 0);
        EXPECT_EQ(outcome.problem.rfind("routing report '" + report.string() + "' not written: ", 0), 0u)
            << outcome.problem;
        EXPECT_NE(outcome.problem.find(c.told), std::string::npos) << outcome.problem;
        EXPECT_EQ(outcome.logged, 1) << "told once, not once a take";
        EXPECT_TRUE(c.unchanged());
        fs::remove_all(report.parent_path());
    }
    EXPECT_EQ(readText(userFile), notes);
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// A regular file is the report: its sections are appended while it stays within its bound, and
// one grown past the bound starts again with the new section.
TEST(RoutingReportPlaceTest, AReportPastItsBoundStartsAgain) {
    ScopedTempFolder folder;
    const fs::path report = folder / "korvel_routing_debug.txt";
    route(steadyTake(), report);
    const std::string first = readText(report);
    ASSERT_EQ(first.rfind("\n=== FINAL CONSOLIDATED BLOCKS", 0), 0u) << first;
    route(steadyTake(), report);
    EXPECT_EQ(readText(report), first + first);
    EXPECT_FALSE(routing::takeReportProblem());

    // Past the bound (a sparse file: nothing is read of it).
    fs::resize_file(report, (uint64_t{16} << 20) + 1);
    route(steadyTake(), report);
    EXPECT_EQ(readText(report), first);
    EXPECT_FALSE(routing::takeReportProblem());
}

}  // namespace
}  // namespace korvel

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <cerrno>
#include <string_view>
#include <fstream>
#include <string>
#include <vector>

#include "core/platform/file_access.h"
#include "core/platform/file_writes.h"
#include "core/platform/json_file.h"
#include "core/platform/user_defaults.h"
#include "support/failing_writes.h"
#include "support/scoped_temp_folder.h"

namespace korvel {
namespace {

using testing::readText;
using testing::ScopedTempFolder;
namespace fs = std::filesystem;

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t modeOf(const fs::path& file) {
    struct stat info {};
    EXPECT_EQ(::lstat(file.c_str(), &info), 0) << file;
    return info.st_mode;
}

// Sets the umask for one test and puts the old one back.
class ScopedUmask {
  public:
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old_); }

  private:
    mode_t old_;
};

// Only regular files are read, and only up to the bound; a FIFO with no writer and an endless
// device are refused at once, each with the path and the reason.
TEST(FileAccessTest, ReadsOnlyRegularFilesWithinTheBound) {
    ScopedTempFolder folder;
    std::ofstream(folder / "small.json") << "{\"a\": 1}";
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    fs::create_symlink(folder / "pipe", folder / "link-to-pipe");
    EXPECT_EQ(readRegularFile(folder / "small.json", 8), "{\"a\": 1}");
    const struct {
        fs::path file;
        uint64_t bound;
        std::string reason;
    } refused[] = {
        {folder / "pipe", 1 << 20, "it is a FIFO, not a regular file"},
        {folder / "link-to-pipe", 1 << 20, "it is a FIFO, not a regular file"},
        {"/dev/zero", 1 << 20, "it is a device, not a regular file"},
        {folder.path(), 1 << 20, "it is a folder, not a regular file"},
        {folder / "missing", 1 << 20, "No such file or directory"},
        {folder / "small.json", 7, "it is larger than 7 bytes"},
    };
    for (const auto& entry : refused) {
        try {
            readRegularFile(entry.file, entry.bound);
            ADD_FAILURE() << entry.file << " was read";
        } catch (const FileReadError& error) {
            EXPECT_EQ(std::string(error.what()).rfind("Cannot read " + entry.file.string() + ": ", 0), 0u)
                << error.what();
            EXPECT_EQ(error.reason().rfind(entry.reason, 0), 0u) << error.reason();
        }
    }
    EXPECT_TRUE(S_ISFIFO(modeOf(folder / "pipe")));
}

// Writing, copying and comparing JSON recurse once per level: text nested deeper than the
// bound is refused at reading; brackets inside strings do not count.
TEST(FileAccessTest, JsonNestedDeeperThanTheBoundIsRefused) {
    const auto nested = [](size_t depth) {
        return std::string(depth, '[') + std::string(depth, ']');
    };
    EXPECT_NO_THROW(parseJsonText(nested(kMaxJsonNesting)));
    EXPECT_THROW(parseJsonText(nested(kMaxJsonNesting + 1)), JsonFileError);
    EXPECT_THROW(parseJsonText(nested(100'000)), JsonFileError);
    const std::string brackets = "{\"a\": \"" + std::string(1000, '[') + "\\\"{\"}";
    EXPECT_EQ(parseJsonText(brackets)["a"], std::string(1000, '[') + "\"{");
}

// A stored defaults file holding a value nested 100,000 deep is damaged: reported, moved
// aside, and the store starts empty and stays usable.
TEST(FileAccessTest, DeeplyNestedStoredDefaultsAreSetAside) {
    ScopedTempFolder folder;
    const fs::path file = folder / "defaults.json";
    std::ofstream(file) << "{\"x\": " << std::string(100'000, '[') << std::string(100'000, ']')
                        << "}";
    UserDefaults defaults(file);
    ASSERT_TRUE(defaults.loadProblem().has_value());
    EXPECT_NE(defaults.loadProblem()->find("nested deeper than"), std::string::npos);
    EXPECT_NE(defaults.loadProblem()->find("moved to " + file.string() + ".corrupt"),
              std::string::npos);
    EXPECT_TRUE(fs::exists(file.string() + ".corrupt"));
    EXPECT_TRUE(defaults.storedKeys().empty());
    defaults.set("a", 1);
    EXPECT_EQ(readJsonFile(file), (nlohmann::json{{"a", 1}}));

    // Damaged again: the first damaged file stays as it was, the second goes beside it.
    std::ofstream(file) << "{\"a\": 1,";
    const UserDefaults again(file);
    ASSERT_TRUE(again.loadProblem().has_value());
    EXPECT_NE(again.loadProblem()->find("moved to " + file.string() + ".corrupt-2"), std::string::npos)
        << *again.loadProblem();
    EXPECT_EQ(fs::file_size(file.string() + ".corrupt"), 200'007u);
    std::ifstream second(file.string() + ".corrupt-2");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(second), {}), "{\"a\": 1,");
}

// A store that only reads another program's settings (the command line reading the
// application's) names a damaged file but leaves it where it is, for the application to set
// aside and tell of; it reads an intact file and writes nothing back.
TEST(FileAccessTest, AReadOnlyStoreLeavesADamagedFileInPlace) {
    ScopedTempFolder folder;
    const fs::path file = folder / "defaults.json";
    std::ofstream(file) << "{\"eventName\": \"Day 1\", ";
    const std::unique_ptr<UserDefaults> damaged = UserDefaults::readOnly(file);
    ASSERT_TRUE(damaged->loadProblem().has_value());
    EXPECT_NE(damaged->loadProblem()->find("it was left as it is, and the settings take their defaults"),
              std::string::npos)
        << *damaged->loadProblem();
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"defaults.json"});

    std::ofstream(file) << "{\"eventName\": \"Day 1\"}";
    const std::unique_ptr<UserDefaults> intact = UserDefaults::readOnly(file);
    EXPECT_FALSE(intact->loadProblem().has_value());
    EXPECT_EQ(intact->stringValue("eventName"), "Day 1");
    intact->set("eventName", "Day 2");
    EXPECT_EQ(readJsonFile(file), (nlohmann::json{{"eventName", "Day 1"}}));
}

// Many keys cost one write: every observer hears its key, and the file holds them all.
TEST(FileAccessTest, SettingManyValuesWritesOnce) {
    ScopedTempFolder folder;
    UserDefaults defaults(folder / "defaults.json");
    nlohmann::json values = nlohmann::json::object();
    for (int i = 0; i < 4000; ++i) values["key" + std::to_string(i)] = i;
    values["gone"] = nullptr;
    std::vector<std::string> heard;
    const auto observation = defaults.observe("", [&](const std::string& key) { heard.push_back(key); });
    defaults.setValues(values);
    EXPECT_EQ(heard.size(), 4000u);
    values.erase("gone");
    EXPECT_EQ(readJsonFile(folder / "defaults.json"), values);
    // A store in memory reads as any other and never writes.
    const auto memory = UserDefaults::inMemory(folder / "other.json", {{"a", true}});
    memory->set("b", 2);
    EXPECT_TRUE(memory->boolValue("a"));
    EXPECT_EQ(memory->intValue("b"), 2);
    EXPECT_FALSE(fs::exists(folder / "other.json"));
}

// New files follow the umask; a replaced file keeps its mode; a link to a file stays a link
// and the file it leads to gets the content.
TEST(FileAccessTest, AtomicWritesKeepModesAndLinks) {
    ScopedTempFolder folder;
    {
        const ScopedUmask mask(077);
        writeFileAtomically(folder / "new.korvelsync", "new");
        EXPECT_EQ(modeOf(folder / "new.korvelsync") & 0777, 0600u);
    }
    {
        const ScopedUmask mask(022);
        writeFileAtomically(folder / "open.fcpxml", "a");
        EXPECT_EQ(modeOf(folder / "open.fcpxml") & 0777, 0644u);
        ASSERT_EQ(::chmod((folder / "open.fcpxml").c_str(), 0600), 0);
        writeFileAtomically(folder / "open.fcpxml", "b");
        EXPECT_EQ(modeOf(folder / "open.fcpxml") & 0777, 0600u);
        EXPECT_EQ(readText(folder / "open.fcpxml"), "b");
    }
    fs::create_directories(folder / "real");
    writeFileAtomically(folder / "real/project.korvelsync", "old");
    fs::create_symlink("real/project.korvelsync", folder / "link.korvelsync");
    writeFileAtomically(folder / "link.korvelsync", "new");
    EXPECT_TRUE(S_ISLNK(modeOf(folder / "link.korvelsync")));
    EXPECT_EQ(readText(folder / "real/project.korvelsync"), "new");
    EXPECT_EQ(namesIn(folder / "real"), std::vector<std::string>{"project.korvelsync"});
    // A FIFO, also behind a link, is refused and stays a FIFO.
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    fs::create_symlink("pipe", folder / "link-to-pipe");
    for (const char* name : {"pipe", "link-to-pipe"}) {
        EXPECT_THROW(writeFileAtomically(folder / name, "x"), JsonFileError) << name;
    }
    EXPECT_TRUE(S_ISFIFO(modeOf(folder / "pipe")));
}

// The message of a write that fails, or "written".
std::string writeFailure(const fs::path& file) {
    try {
        writeFileAtomically(file, "{}");
    } catch (const JsonFileError& error) {
        return error.what();
    }
    return "written";
}

// A file whose folder cannot be made (a settings folder under a folder the user may not write
// to, or under a file) is refused with the folder that stands in the way, not with the
// "No such file or directory" of the temporary file beside it.
TEST(FileAccessTest, AWriteWhoseFolderCannotBeMadeNamesTheFolderInTheWay) {
    ScopedTempFolder folder;
    std::ofstream(folder / "plain") << "x";
    const fs::path underFile = folder / "plain/KorvelSync/defaults.json";
    EXPECT_EQ(writeFailure(underFile), "Cannot write " + underFile.string() + ": its folder '" +
                                           underFile.parent_path().string() + "' cannot be made: '" +
                                           (folder / "plain").string() + "' is a file, not a folder");

    // A folder of mode 0555, written by a user the modes bind (the superuser writes anywhere).
    const fs::path locked = folder / "config";
    fs::create_directories(locked);
    const fs::path file = locked / "KorvelSync/defaults.json";
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        ::chmod(folder.path().c_str(), 0755);
        if (::getuid() == 0 && (::chown(locked.c_str(), kNobody, kNobody) != 0 || ::setgid(kNobody) != 0 ||
                                ::setuid(kNobody) != 0))
            ::_exit(2);
        ::chmod(locked.c_str(), 0555);
        const std::string message = writeFailure(file);
        const bool sent = ::write(report[1], message.data(), message.size()) == ssize_t(message.size());
        ::_exit(sent ? 0 : 3);
    }
    ::close(report[1]);
    std::string message;
    char buffer[512];
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;) message.append(buffer, size_t(got));
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(message, "Cannot write " + file.string() + ": its folder '" + file.parent_path().string() +
                           "' cannot be made: '" + locked.string() + "' is not writable: Permission denied");
    EXPECT_FALSE(fs::exists(file.parent_path()));
}

// Runs `write` in a child process whose files may not grow past 4 KiB; returns the child's
// wait status.
template <typename Write>
int underFileSizeLimit(bool ignoreSignal, Write write) {
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        if (ignoreSignal) ::signal(SIGXFSZ, SIG_IGN);
        ::_exit(write() ? 0 : 3);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

// A write that cannot finish is an error and leaves the old file and no temporary file; a
// writer killed in the middle (the limit's signal) leaves its temporary file, which the next
// write removes while a living writer's file stays.
TEST(FileAccessTest, AWriteCutShortKeepsTheOldFile) {
    ScopedTempFolder folder;
    const fs::path file = folder / "state.json";
    writeFileAtomically(file, "old");
    const std::string text(64 * 1024, 'x');
    const int failed = underFileSizeLimit(true, [&] {
        try {
            writeFileAtomically(file, text);
        } catch (const JsonFileError&) {
            return true;
        }
        return false;
    });
    ASSERT_TRUE(WIFEXITED(failed));
    EXPECT_EQ(WEXITSTATUS(failed), 0) << "the write did not report its failure";
    EXPECT_EQ(readText(file), "old");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"state.json"});

    const int killed = underFileSizeLimit(false, [&] {
        writeFileAtomically(file, text);
        return true;
    });
    ASSERT_TRUE(WIFSIGNALED(killed));
    EXPECT_EQ(WTERMSIG(killed), SIGXFSZ);
    EXPECT_EQ(readText(file), "old");
    ASSERT_EQ(namesIn(folder.path()).size(), 2u);  // the killed write's temporary file
    const std::string living = ".state.json.tmp-" + std::to_string(::getpid()) + "-abcdef";
    std::ofstream(folder / living) << "in progress";
    writeFileAtomically(file, "new");
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{living, "state.json"}));
    EXPECT_EQ(readText(file), "new");
}

// Leftovers are named after their writer's process: those of processes that are gone are
// removed, folders included.
TEST(FileAccessTest, LeftoversOfDeadProcessesAreRemoved) {
    ScopedTempFolder folder;
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string dead = "a=Atmo.wav.partial-" + std::to_string(gone) + "-0";
    const std::string alive = "a=Atmo.wav.partial-" + std::to_string(::getpid()) + "-0";
    std::ofstream(folder / dead) << "x";
    std::ofstream(folder / alive) << "x";
    fs::create_directories(folder / ("a=Atmo.wav.partial-" + std::to_string(gone) + "-1/inner"));
    std::ofstream(folder / "a=Atmo.wav.partial-notanumber-0") << "x";
    removeLeftoversOfDeadProcesses(folder.path(), "a=Atmo.wav.partial-");
    EXPECT_EQ(namesIn(folder.path()),
              (std::vector<std::string>{alive, "a=Atmo.wav.partial-notanumber-0"}));
}

// A disk that fills, fails or runs out of quota part-way through a write: the write is an error
// in the system's words, the file it would have replaced is whole, and nothing else is left in
// the folder. A fault met once passes; a full disk stays full until room is made.
TEST(FileAccessTest, AWriteTheDiskRefusesPartWaySaysWhyAndKeepsTheOldFile) {
    using testing::FailingWrites;
    struct Case {
        int error;
        const char* reason;  // as the C library words it
        uint64_t nth;        // the write of the file's pieces that fails
    };
    const std::string pieces[] = {std::string(3000, 'a'), std::string(5000, 'b'), "end"};
    for (const Case& c : {Case{ENOSPC, "No space left on device", 1}, Case{EIO, "Input/output error", 2},
                          Case{EDQUOT, "Disk quota exceeded", 3}}) {
        SCOPED_TRACE(c.reason);
        ScopedTempFolder folder;
        const fs::path file = folder / "day.fcpxml";
        writeFileAtomically(file, "old document");
        {
            const FailingWrites refused(c.nth, c.error);
            try {
                writeFileAtomically(file, std::vector<std::string>(std::begin(pieces), std::end(pieces)));
                ADD_FAILURE() << "the write did not fail";
            } catch (const JsonFileError& error) {
                EXPECT_EQ(std::string(error.what()), "Cannot write " + file.string() + ": " + c.reason);
            }
            writeFileAtomically(file, "next");  // the fault was met once
        }
        EXPECT_EQ(readText(file), "next");
        EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"day.fcpxml"});
    }
    ScopedTempFolder folder;
    const fs::path file = folder / "settings.json";
    writeFileAtomically(file, "old");
    {
        const FailingWrites full(1, ENOSPC, true);
        for (const std::string_view text : {"one", "two"})
            EXPECT_THROW(writeFileAtomically(file, text), JsonFileError) << text;
        EXPECT_EQ(readText(file), "old");
    }
    writeFileAtomically(file, "room again");
    EXPECT_EQ(readText(file), "room again");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"settings.json"});
}

// A folder of many files (a cache) is cleared as it opens of what killed writers left in it, in
// either form of name; a living writer's files and the cache's own files stay.
TEST(FileAccessTest, AbandonedWritesOfDeadProcessesAreRemovedFromAFolder) {
    ScopedTempFolder folder;
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string dead = std::to_string(gone), alive = std::to_string(::getpid());
    const std::vector<std::string> kept{".a1.peaks.tmp-" + alive + "-0f3a2b", "a1.peaks", "b2.peaks",
                                        "b2.peaks.partial-" + alive + "-3", "notes.tmp-" + dead + "-x",
                                        "x.partial-later"};
    for (const std::string& name : kept) std::ofstream(folder / name) << "x";
    for (const std::string& name : {".a1.peaks.tmp-" + dead + "-abcdef", "b2.peaks.partial-" + dead + "-0",
                                    "c3.peaks.partial-" + dead + "-12"})
        std::ofstream(folder / name) << "x";
    removeAbandonedWrites(folder.path());
    std::vector<std::string> sorted = kept;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(namesIn(folder.path()), sorted);
}

// A look from the interface answers for a local file, folder or nothing there, even with every
// processor kept busy: the look's limit is the file system's, not the wait for a thread to run.
TEST(FileAccessTest, LooksAnswerForLocalPathsOnABusyMachine) {
    ScopedTempFolder temp;
    fs::create_directories(temp / "Day 1");
    std::ofstream(temp / "clip.mov") << "x";
    std::atomic<bool> stop = false;
    std::vector<std::thread> busy;
    for (unsigned i = 0; i < 3 * std::max(1u, std::thread::hardware_concurrency()); ++i)
        busy.emplace_back([&] {
            while (!stop.load(std::memory_order_relaxed)) {
            }
        });
    for (int round = 0; round < 20; ++round) {
        EXPECT_EQ(typeWithin(temp / "Day 1", kInterfaceLookLimit), fs::file_type::directory);
        EXPECT_EQ(typeWithin(temp / "clip.mov", kInterfaceLookLimit), fs::file_type::regular);
        EXPECT_EQ(existsWithin(temp / "gone", kInterfaceLookLimit), false);
    }
    stop = true;
    for (std::thread& thread : busy) thread.join();
}

}  // namespace
}  // namespace korvel

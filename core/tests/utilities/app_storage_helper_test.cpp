#include "core/utilities/app_storage_helper.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "core/platform/user_defaults.h"
#include "support/folder_faults.h"
#include "support/scoped_temp_folder.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnvironment;

bool isWithin(const fs::path& inner, const fs::path& outer) {
    const auto relative = inner.lexically_normal().lexically_relative(outer.lexically_normal());
    return !relative.empty() && *relative.begin() != "..";
}
using testing::ScopedTempFolder;
using namespace AppStorageHelper;

void writeBytes(const fs::path& file, size_t count) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << std::string(count, 'x');
}

// Points every folder variable into one scratch folder for the duration of a test.
class AppStorageHelperTest : public ::testing::Test {
  protected:
    AppStorageHelperTest() { fs::create_directories(scratch / "tmp"); }

    ScopedTempFolder scratch;
    ScopedEnvironment home{"HOME", (scratch / "home").c_str()};
    ScopedEnvironment tmp{"TMPDIR", (scratch / "tmp").c_str()};
    ScopedEnvironment data{"XDG_DATA_HOME", (scratch / "data").c_str()};
    ScopedEnvironment cache{"XDG_CACHE_HOME", (scratch / "cache").c_str()};
};

TEST_F(AppStorageHelperTest, FoldersLiveUnderTheXdgRootsAndAreCreatedOnUse) {
    const fs::path durable = scratch / "data/KorvelSync/Korvel Plintar";
    const fs::path caches = scratch / "cache/KorvelSync/Korvel Plintar";
    EXPECT_EQ(applicationSupportDirectory(), durable);
    EXPECT_EQ(cachesDirectory(), caches);
    const std::pair<fs::path, fs::path> folders[] = {
        {sessionsDirectory(), durable / "Sessions"},
        {presetsDirectory(), durable / "Presets"},
        {modelStorageDirectory(), durable / "Models"},
        {calibrationDirectory(), durable / "Calibration"},
        {probeCacheDirectory(), caches / "ProbeCache"},
        {stemCacheDirectory(), caches / "StemCache"},
        {voiceIsolationCacheDirectory(), caches / "VoiceIsolation"},
    };
    for (const auto& [folder, expected] : folders) {
        EXPECT_EQ(folder, expected);
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
    }
}

TEST_F(AppStorageHelperTest, DurableDataNeverFallsBackToTheCaches) {
    {
        // No data folder at all: durable files go to a temporary folder of their own.
        ScopedEnvironment noData("XDG_DATA_HOME", nullptr);
        ScopedEnvironment noHome("HOME", nullptr);
        EXPECT_EQ(applicationSupportDirectory(),
                  scratch / "tmp/KorvelSync/Application Support/Korvel Plintar");
        EXPECT_EQ(cachesDirectory(), scratch / "cache/KorvelSync/Korvel Plintar");
        ScopedEnvironment noCache("XDG_CACHE_HOME", nullptr);
        EXPECT_EQ(cachesDirectory(), scratch / "tmp/KorvelSync/Caches/Korvel Plintar");
    }
    {
        // One folder configured for both: the caches get a folder below the durable root.
        ScopedEnvironment sameAsData("XDG_CACHE_HOME", (scratch / "data").c_str());
        EXPECT_EQ(cachesDirectory(), applicationSupportDirectory() / "Caches");
        writeBytes(sessionsDirectory() / "A.korvelsync/session.json", 10);
        writeBytes(probeCacheDirectory() / "probe-cache.json", 10);
        EXPECT_EQ(clearDiskCaches(), 10);
        EXPECT_TRUE(fs::exists(sessionsDirectory() / "A.korvelsync/session.json"));
        EXPECT_FALSE(fs::exists(cachesDirectory() / "ProbeCache"));
    }
}

// The caches are used only where every level, from the user's cache folder down, is a folder of
// this user that no one else can write, and not a link. Any other is refused, named once, and
// the run gets an empty folder of its own instead, in a place no one can foresee.
TEST_F(AppStorageHelperTest, CachesInAFolderOthersCouldWriteAreNotUsed) {
    const fs::path root = scratch / "cache/KorvelSync/Korvel Plintar";
    ASSERT_EQ(trustedCachesDirectory(), root);
    EXPECT_EQ(fs::status(root).permissions() & (fs::perms::group_write | fs::perms::others_write),
              fs::perms::none);
    ASSERT_EQ(trustedProbeCacheDirectory(), root / "ProbeCache");
    EXPECT_FALSE(takeUntrustedCachesWarning());
    using Case = testing::SpoiledLevel;
    const auto chmod = testing::modeOf;
    const auto owner = fs::perms::owner_all;
    const Case cases[] = {
        {"cache folder writable by all", scratch / "cache", chmod(fs::perms::all),
         chmod(owner), "can be written by other users"},
        {"application folder writable by the group", scratch / "cache/KorvelSync",
         chmod(owner | fs::perms::group_all), chmod(owner), "can be written by other users"},
        {"probe cache folder writable by others", root / "ProbeCache",
         chmod(owner | fs::perms::others_write | fs::perms::others_exec), chmod(owner),
         "can be written by other users"},
        {"application folder a link", scratch / "cache/KorvelSync",
         [this](const fs::path& level) {
             fs::rename(level, scratch / "elsewhere");
             fs::create_directory_symlink(scratch / "elsewhere", level);
         },
         [this](const fs::path& level) {
             fs::remove(level);
             fs::rename(scratch / "elsewhere", level);
         },
         "is a symbolic link"},
        {"a file in the root's place", root,
         [this](const fs::path& level) {
             fs::rename(level, scratch / "aside");
             writeBytes(level, 1);
         },
         [this](const fs::path& level) {
             fs::remove(level);
             fs::rename(scratch / "aside", level);
         },
         "is not a folder"},
    };
    for (const Case& c : cases) {
        c.spoil(c.level);
        const bool probeLevel = c.level == root / "ProbeCache";
        if (!probeLevel) {
            EXPECT_FALSE(trustedCachesDirectory()) << c.what;
        }
        EXPECT_FALSE(trustedProbeCacheDirectory()) << c.what;
        EXPECT_EQ(trustedCacheFolder("ScanResults").has_value(), probeLevel) << c.what;
        // Told once, naming the folder and why.
        const auto told = takeUntrustedCachesWarning();
        ASSERT_TRUE(told) << c.what;
        EXPECT_EQ(told->folder, c.level);
        EXPECT_NE(told->message.find(c.level.string()), std::string::npos) << told->message;
        EXPECT_NE(told->message.find(c.reason), std::string::npos) << told->message;
        EXPECT_FALSE(trustedProbeCacheDirectory());
        EXPECT_FALSE(takeUntrustedCachesWarning()) << c.what;
        if (!probeLevel) {
            // The run's own folder: empty, this user's alone, outside the refused one.
            const fs::path own = cachesDirectory();
            EXPECT_FALSE(isWithin(own, scratch / "cache")) << own;
            EXPECT_TRUE(fs::is_directory(own));
            EXPECT_EQ(fs::status(own).permissions() & fs::perms::all, owner);
            EXPECT_EQ(cachesDirectory(), own);
        }
        c.mend(c.level);
        EXPECT_EQ(trustedProbeCacheDirectory(), root / "ProbeCache") << c.what;
        EXPECT_EQ(cachesDirectory(), root);
    }
}

// The user's own caches folder is often a link to another disk: a link of this user's there is
// followed to a folder of this user's that no one else can write; below it, links are refused.
TEST_F(AppStorageHelperTest, TheUsersOwnCachesFolderMayBeTheirLink) {
    const fs::path top = scratch / "cache";
    ASSERT_TRUE(trustedCachesDirectory());
    fs::rename(top, scratch / "disk");
    fs::create_directory_symlink(scratch / "disk", top);
    EXPECT_EQ(trustedProbeCacheDirectory(), top / "KorvelSync/Korvel Plintar/ProbeCache");
    EXPECT_FALSE(takeUntrustedCachesWarning());
    // The folder it leads to must still be this user's alone.
    fs::permissions(scratch / "disk", fs::perms::all);
    EXPECT_FALSE(trustedProbeCacheDirectory());
    const auto told = takeUntrustedCachesWarning();
    ASSERT_TRUE(told);
    EXPECT_NE(told->message.find("can be written by other users"), std::string::npos) << told->message;
    fs::permissions(scratch / "disk", fs::perms::owner_all);
}

// Without HOME or a cache folder the caches go to a folder made in the temporary folder, used
// only when this user made it: one another user made first there is refused.
TEST_F(AppStorageHelperTest, ATemporaryCachesFolderMadeByOthersIsNotUsed) {
    ScopedEnvironment noHome("HOME", nullptr);
    ScopedEnvironment noCache("XDG_CACHE_HOME", nullptr);
    const fs::path made = scratch / "tmp/KorvelSync";
    ASSERT_EQ(trustedProbeCacheDirectory(), made / "Caches/Korvel Plintar/ProbeCache");
    fs::permissions(made, fs::perms::all | fs::perms::sticky_bit);
    EXPECT_FALSE(trustedProbeCacheDirectory());
    const auto told = takeUntrustedCachesWarning();
    ASSERT_TRUE(told);
    EXPECT_EQ(told->folder, made);
}

// The durable files (sessions, presets, keyboard bindings, models, the routing report) follow
// the caches' rule: what another user could put in their folder would decide this user's work.
// A refused folder is neither read nor written; the run keeps its files in an empty folder of
// its own, and says so once.
TEST_F(AppStorageHelperTest, ADataFolderOthersCouldWriteIsNotUsed) {
    const fs::path root = scratch / "data/KorvelSync/Korvel Plintar";
    ASSERT_EQ(trustedApplicationSupportDirectory(), root);
    ASSERT_EQ(applicationSupportDirectory(), root);
    // A session as another user would plant it.
    writeBytes(root / "Sessions/PLANTED.korvelsync/session.json", 10);
    EXPECT_FALSE(takeUntrustedDataWarning());
    using Case = testing::SpoiledLevel;
    const auto chmod = testing::modeOf;
    const auto owner = fs::perms::owner_all;
    const Case cases[] = {
        {"data folder writable by all", scratch / "data", chmod(fs::perms::all), chmod(owner),
         "can be written by other users"},
        {"application folder writable by the group", scratch / "data/KorvelSync", chmod(owner | fs::perms::group_all),
         chmod(owner), "can be written by other users"},
        {"root writable by others", root, chmod(owner | fs::perms::others_write | fs::perms::others_exec), chmod(owner),
         "can be written by other users"},
        {"application folder a link", scratch / "data/KorvelSync",
         [this](const fs::path& level) {
             fs::rename(level, scratch / "elsewhere");
             fs::create_directory_symlink(scratch / "elsewhere", level);
         },
         [this](const fs::path& level) {
             fs::remove(level);
             fs::rename(scratch / "elsewhere", level);
         },
         "is a symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil(c.level);
        EXPECT_FALSE(trustedApplicationSupportDirectory());
        const fs::path own = applicationSupportDirectory();
        EXPECT_FALSE(isWithin(own, scratch / "data")) << own;
        EXPECT_FALSE(isWithin(own, scratch / "elsewhere")) << own;
        EXPECT_EQ(fs::status(own).permissions() & fs::perms::all, owner);
        EXPECT_EQ(applicationSupportDirectory(), own);  // one for the run
        EXPECT_FALSE(fs::exists(sessionsDirectory() / "PLANTED.korvelsync")) << "a planted session is read";
        // Told once, naming the folder and why; the caches' warning is another.
        const auto told = takeUntrustedDataWarning();
        ASSERT_TRUE(told);
        EXPECT_EQ(told->folder, c.level);
        EXPECT_EQ(told->message, "sessions, presets, keyboard bindings and models not kept: folder '" +
                                     c.level.string() + "' " + c.reason + "; nothing is kept between runs");
        EXPECT_FALSE(takeUntrustedDataWarning());
        EXPECT_FALSE(takeUntrustedCachesWarning());
        c.mend(c.level);
        EXPECT_EQ(applicationSupportDirectory(), root);
    }
    EXPECT_TRUE(fs::exists(sessionsDirectory() / "PLANTED.korvelsync/session.json"));
}

// Without HOME or XDG folders the durable files go to the folder made in the temporary folder,
// as the caches do, and only when this user made it; and a fresh account without ~/.local gets
// its data folder made.
TEST_F(AppStorageHelperTest, ADataFolderInTheTemporaryFolderMadeByOthersIsNotUsed) {
    {
        ScopedEnvironment noData("XDG_DATA_HOME", nullptr);
        const fs::path made = scratch / "home/.local/share/KorvelSync/Korvel Plintar";
        EXPECT_EQ(trustedApplicationSupportDirectory(), made);
        EXPECT_EQ(fs::status(scratch / "home/.local/share").permissions() & fs::perms::all, fs::perms::owner_all);
    }
    ScopedEnvironment noHome("HOME", nullptr);
    ScopedEnvironment noData("XDG_DATA_HOME", nullptr);
    const fs::path made = scratch / "tmp/KorvelSync";
    ASSERT_EQ(trustedApplicationSupportDirectory(), made / "Application Support/Korvel Plintar");
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all);
    // As when another user made it first: open to all, as the temporary folder is.
    fs::permissions(made, fs::perms::all | fs::perms::sticky_bit);
    EXPECT_FALSE(trustedApplicationSupportDirectory());
    EXPECT_FALSE(isWithin(applicationSupportDirectory(), made));
    const auto told = takeUntrustedDataWarning();
    ASSERT_TRUE(told);
    EXPECT_EQ(told->folder, made);
    EXPECT_NE(told->message.find("can be written by other users"), std::string::npos) << told->message;
    fs::permissions(made, fs::perms::owner_all);
}

// Every folder above the user's own, up to the root, must be this user's or the system's, and
// one that others may write must be sticky (as /tmp is): in any other, another user could
// exchange the user's folder for one of theirs between a check and its use. The settings, the
// durable files and the caches are each refused then, naming that folder; a link above the
// user's folder is followed, and the folders it leads through are held to the same rule.
TEST_F(AppStorageHelperTest, AFolderOthersCouldChangeAboveTheUsersFoldersIsRefused) {
    const auto owner = fs::perms::owner_all;
    const auto readable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec;
    const auto mode = [](fs::perms perms) { return [perms](const fs::path& folder) { fs::permissions(folder, perms); }; };
    struct Case {
        const char* what;
        std::function<void(const fs::path& folder)> spoil;
        bool throughLink;                   // the XDG folders are named through a link to the folder
        std::optional<std::string> reason;  // none: the folders are used
    };
    const Case cases[] = {
        {"open to read", mode(readable), false, std::nullopt},
        {"writable by all, sticky", mode(fs::perms::all | fs::perms::sticky_bit), false, std::nullopt},
        {"writable by all", mode(fs::perms::all), false, "can be written by other users and has no sticky bit"},
        {"writable by the group", mode(owner | fs::perms::group_all), false,
         "can be written by other users and has no sticky bit"},
        {"reached through a link, writable by all", mode(fs::perms::all), true,
         "can be written by other users and has no sticky bit"},
        {"another user's",
         [&](const fs::path& folder) {
             fs::permissions(folder, readable);
             ASSERT_EQ(::chown(folder.c_str(), ::geteuid() == 0 ? 65534 : 0, static_cast<gid_t>(-1)), 0);
         },
         false, "belongs to another user"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "another user's" && ::geteuid() != 0) continue;  // needs to give a folder away
        const fs::path shared = scratch / ("shared-" + std::to_string(++index));
        fs::create_directories(shared);
        fs::path above = shared;
        if (c.throughLink) {
            above = scratch / ("via-" + std::to_string(index));
            fs::create_directory_symlink(shared, above);
        }
        ScopedEnvironment data("XDG_DATA_HOME", (above / "data").c_str());
        ScopedEnvironment cache("XDG_CACHE_HOME", (above / "cache").c_str());
        ScopedEnvironment config("XDG_CONFIG_HOME", (above / "config").c_str());
        c.spoil(shared);
        const std::optional<fs::path> durable = trustedApplicationSupportDirectory();
        const std::optional<fs::path> caches = trustedCachesDirectory();
        const std::optional<std::string> settings = UserDefaults::standardFolderProblem();
        if (!c.reason) {
            EXPECT_EQ(durable, above / "data/KorvelSync/Korvel Plintar");
            EXPECT_EQ(caches, above / "cache/KorvelSync/Korvel Plintar");
            EXPECT_FALSE(settings) << *settings;
            EXPECT_FALSE(takeUntrustedDataWarning());
            EXPECT_FALSE(takeUntrustedCachesWarning());
            continue;
        }
        EXPECT_FALSE(durable);
        EXPECT_FALSE(caches);
        const std::string named = "folder '" + shared.string() + "' " + *c.reason;
        ASSERT_TRUE(settings);
        EXPECT_NE(settings->find(named), std::string::npos) << *settings;
        for (const auto& told : {takeUntrustedDataWarning(), takeUntrustedCachesWarning()}) {
            ASSERT_TRUE(told);
            EXPECT_EQ(told->folder, shared);
            EXPECT_NE(told->message.find(named), std::string::npos) << told->message;
        }
        // The run's own folders stand in, outside the refused folder.
        EXPECT_FALSE(isWithin(applicationSupportDirectory(), shared));
        EXPECT_FALSE(isWithin(cachesDirectory(), shared));
        ASSERT_EQ(::chown(shared.c_str(), ::geteuid(), static_cast<gid_t>(-1)), 0);
        fs::permissions(shared, owner);
    }
}

// With no home folder the program's files go to the temporary folder. One that other users may
// write without the sticky bit is not used, for the settings, the durable files, the caches or
// the run's own folders: another user could move any of them away and put one of theirs in its
// place. They go to /tmp instead, where that holds, and the temporary folder refused is told
// once; nothing is made in it.
TEST_F(AppStorageHelperTest, ATemporaryFolderOthersCouldChangeIsNotUsed) {
    ScopedEnvironment noHome("HOME", nullptr);
    ScopedEnvironment noData("XDG_DATA_HOME", nullptr);
    ScopedEnvironment noCache("XDG_CACHE_HOME", nullptr);
    ScopedEnvironment noConfig("XDG_CONFIG_HOME", nullptr);
    const fs::path shared = scratch / "tmp";
    EXPECT_EQ(temporaryFolder(), shared);
    fs::permissions(shared, fs::perms::all);
    const std::optional<fs::path> system =
        untrustedPlace("/tmp") ? std::nullopt : std::optional<fs::path>("/tmp");
    EXPECT_EQ(temporaryFolder(), system);
    const auto told = takeUntrustedTemporaryWarning();
    ASSERT_TRUE(told);
    EXPECT_EQ(told->folder, shared);
    EXPECT_NE(told->message.find("temporary folder '" + shared.string() +
                                 "' not used: it can be written by other users and has no sticky bit"),
              std::string::npos)
        << told->message;
    const std::vector<fs::path> kept = {applicationSupportDirectory(), cachesDirectory(), UserDefaults::standardFile()};
    for (const fs::path& folder : kept) EXPECT_FALSE(isWithin(folder, shared)) << folder;
    EXPECT_FALSE(UserDefaults::standardFolderProblem());
    EXPECT_FALSE(takeUntrustedTemporaryWarning()) << "told once";
    EXPECT_FALSE(takeUntrustedDataWarning());
    EXPECT_FALSE(takeUntrustedCachesWarning());
    // Where the durable files are refused, the run's own folder is not made there either.
    {
        ScopedEnvironment data("XDG_DATA_HOME", (scratch / "data").c_str());
        fs::create_directories(scratch / "data");
        fs::permissions(scratch / "data", fs::perms::all);
        const fs::path own = applicationSupportDirectory();
        EXPECT_FALSE(isWithin(own, shared)) << own;
        EXPECT_FALSE(isWithin(own, scratch / "data")) << own;
        EXPECT_TRUE(takeUntrustedDataWarning());
        fs::permissions(scratch / "data", fs::perms::owner_all);
    }
    EXPECT_TRUE(fs::is_empty(shared));
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    EXPECT_EQ(temporaryFolder(), shared);
    fs::permissions(shared, fs::perms::owner_all);
}

// The measurement walks past a folder it cannot open instead of stopping there.
TEST_F(AppStorageHelperTest, SizeWalksPastAFolderThatCannotBeOpened) {
    const testing::TooDeepFolder deep(cachesDirectory());
    for (int i = 0; i < 30; ++i) {
        writeBytes(cachesDirectory() / ("StemCache" + std::to_string(i)) / "stem.wav", 10);
    }
    EXPECT_EQ(cacheSizeBytes(), 300);
    writeBytes(cachesDirectory() / "a/b/c/d/e/f/g/h/stem.wav", 7);
    EXPECT_TRUE(testing::withTwoSpareDescriptors([] { return cacheSizeBytes() == 307; }));
}

TEST_F(AppStorageHelperTest, SizeCountsRegularFilesAtEveryDepth) {
    EXPECT_EQ(cacheSizeBytes(), 0);
    writeBytes(probeCacheDirectory() / "probe-cache.json", 100);
    writeBytes(cachesDirectory() / ".hidden/deep/x.bin", 20);
    writeBytes(cachesDirectory() / "bandit-compiled/Model.mlmodelc/weights.bin", 3);
    fs::create_directories(cachesDirectory() / "empty/folders");
    EXPECT_EQ(cacheSizeBytes(), 123);
}

TEST_F(AppStorageHelperTest, ClearingEmptiesOnlyTheCachesAndReportsTheSizeBefore) {
    writeBytes(stemCacheDirectory() / "stem.wav", 1 << 20);
    writeBytes(cachesDirectory() / "mixdowns/a.wav", 0);
    writeBytes(presetsDirectory() / "Day.json", 5);
    EXPECT_EQ(clearDiskCaches(), 1 << 20);
    EXPECT_TRUE(fs::is_directory(cachesDirectory()));
    EXPECT_TRUE(fs::is_empty(cachesDirectory()));
    EXPECT_EQ(cacheSizeBytes(), 0);
    EXPECT_TRUE(fs::exists(presetsDirectory() / "Day.json"));
    EXPECT_TRUE(fs::is_directory(stemCacheDirectory()));  // recreated on its next use
}

TEST_F(AppStorageHelperTest, AFileWhereAFolderBelongsCountsAsExisting) {
    writeBytes(scratch / "blocked/file", 1);
    EXPECT_TRUE(ensureDirectoryExists(scratch / "blocked/file"));
    EXPECT_FALSE(ensureDirectoryExists(scratch / "blocked/file/child"));
}

}  // namespace
}  // namespace korvel

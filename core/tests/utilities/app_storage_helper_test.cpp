#include "core/utilities/app_storage_helper.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/folder_faults.h"
#include "support/scoped_temp_folder.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnvironment;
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

#include "core/services/probe/file_discovery_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "support/folder_faults.h"
#include "support/scoped_temp_folder.h"

namespace fs = std::filesystem;

namespace korvel {
namespace {

void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

std::vector<std::string> names(const std::vector<fs::path>& paths, const fs::path& root) {
    std::vector<std::string> out;
    for (const auto& p : paths) out.push_back(p.lexically_relative(root).string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(FileDiscoveryServiceTest, SortsFilesByExtensionAndSkipsHiddenItemsAndPackages) {
    testing::ScopedTempFolder folder;
    for (const char* name : {"A001.MOV", "a/b/c/SOUND.WAV", "notes.txt", ".hidden.wav", "x.Aiff",
                             "y.BWF", "z.mxf", "w.mp3", "clip.m4v", "noextension", "t.mp4",
                             "Library.fcpbundle/Media/inner.mov", ".cache/hidden.mov"}) {
        touch(folder / name);
    }
    fs::create_directories(folder / "folder.mov");  // a folder is not a media file
    fs::create_symlink(folder / "missing.wav", folder / "broken.wav");

    const DiscoveryResult result = FileDiscoveryService().discover(folder.path());

    EXPECT_EQ(names(result.videoURLs, folder.path()),
              (std::vector<std::string>{"A001.MOV", "clip.m4v", "t.mp4", "z.mxf"}));
    EXPECT_EQ(names(result.audioURLs, folder.path()),
              (std::vector<std::string>{"a/b/c/SOUND.WAV", "x.Aiff", "y.BWF"}));
    EXPECT_EQ(result.videoCount(), 4u);
    EXPECT_EQ(result.audioCount(), 3u);
    EXPECT_EQ(result.totalCount(), 7u);
    EXPECT_FALSE(result.isEmpty());
}

TEST(FileDiscoveryServiceTest, MissingFolderOrPlainFileGivesEmptyResult) {
    testing::ScopedTempFolder folder;
    touch(folder / "clip.mov");
    for (const fs::path& location : {folder / "does-not-exist", folder / "clip.mov"}) {
        const DiscoveryResult result = FileDiscoveryService().discover(location);
        EXPECT_TRUE(result.isEmpty()) << location;
        EXPECT_EQ(result.totalCount(), 0u);
    }
}

TEST(FileDiscoveryServiceTest, ListFormConcatenatesInFolderOrder) {
    testing::ScopedTempFolder camera, sound;
    touch(camera / "A.mov");
    touch(sound / "B.wav");
    touch(sound / "C.mov");

    const DiscoveryResult twice = FileDiscoveryService().discover({camera.path(), camera.path()});
    EXPECT_EQ(twice.videoURLs, (std::vector<fs::path>{camera / "A.mov", camera / "A.mov"}));

    const DiscoveryResult both = FileDiscoveryService().discover({camera.path(), sound.path()});
    EXPECT_EQ(both.videoURLs, (std::vector<fs::path>{camera / "A.mov", sound / "C.mov"}));
    EXPECT_EQ(both.audioURLs, (std::vector<fs::path>{sound / "B.wav"}));
}

// A sub-folder that fails to open (here: its path is too long, which no permission can mend)
// is named with its reason, and every other folder of the tree is still walked.
TEST(FileDiscoveryServiceTest, FolderThatCannotBeOpenedIsNamedAndTheWalkGoesOn) {
    testing::ScopedTempFolder folder;
    const testing::TooDeepFolder deep(folder.path());
    std::vector<std::string> expected;
    for (int i = 0; i < 30; ++i) {
        const std::string name = "roll" + std::to_string(i) + "/take.wav";
        touch(folder / name);
        expected.push_back(name);
    }
    std::sort(expected.begin(), expected.end());

    const DiscoveryResult result = FileDiscoveryService().discover(folder.path());

    EXPECT_EQ(names(result.audioURLs, folder.path()), expected);
    ASSERT_EQ(result.unreadableFolders.size(), 1u);
    const std::string unreadable = result.unreadableFolders.front().folder.string();
    EXPECT_EQ(unreadable.rfind(deep.top().string(), 0), 0u) << unreadable;
    EXPECT_EQ(result.unreadableFolders.front().reason, "File name too long");
}

// A walk that fails part way down (here: out of file descriptors in a deep tree) still lists
// everything; the old walk lost the rest of the tree after the first error of this kind.
TEST(FileDiscoveryServiceTest, DeepTreeIsWalkedWhateverTheDescriptorLimit) {
    testing::ScopedTempFolder folder;
    const std::vector<std::string> expected = {"a/b/c/d/e/f/g/h/take.wav", "a/near.wav",
                                               "z/late.wav"};
    for (const std::string& name : expected) touch(folder / name);
    EXPECT_TRUE(testing::withTwoSpareDescriptors([&] {
        const DiscoveryResult result = FileDiscoveryService().discover(folder.path());
        return names(result.audioURLs, folder.path()) == expected;
    }));
}

// Every entry a walk visits, as "<path> <type>", sorted.
std::vector<std::string> visitedBy(const auto& walk) {
    std::vector<std::string> visited;
    walk([&](const FolderItem& item) {
        visited.push_back(item.path.string() + " " + std::to_string(static_cast<int>(item.type)));
        return item.listedName().front() != '.';
    });
    std::sort(visited.begin(), visited.end());
    return visited;
}

// A count of a tree keeps what it lists, and the discovery that follows reads no folder of it
// again: the tree is gone from the disk before the discovery, which finds what it would have
// found. Each listing is taken once, so a second discovery reads the (missing) folder.
TEST(FileDiscoveryServiceTest, DiscoveryTakesTheListingsACountKeptInsteadOfReadingAgain) {
    testing::ScopedTempFolder parent;
    const fs::path folder = parent / "shoot";
    for (const char* name : {"A001.MOV", "a/b/c/SOUND.WAV", "a/b/other.wav", "notes.txt",
                             ".hidden.wav", "x.Aiff", "Library.fcpbundle/Media/inner.mov",
                             ".cache/hidden.mov", "day2/roll/B002.mxf", "empty/.keep"}) {
        touch(folder / name);
    }
    fs::create_symlink(folder / "missing.wav", folder / "broken.wav");
    const DiscoveryResult read = FileDiscoveryService().discover(folder);

    FolderListings listed;
    const std::vector<std::string> kept = visitedBy([&](const auto& visit) {
        return walkFolderKeeping(folder, visit, listed);
    });
    // The keeping walk visits what the plain walk visits.
    EXPECT_EQ(kept, visitedBy([&](const auto& visit) {
                  return walkFolder(folder, [&](FolderItem& item) { return visit(item); });
              }));
    EXPECT_FALSE(listed.empty());

    fs::remove_all(folder);
    const DiscoveryResult taken = FileDiscoveryService(&listed).discover(folder);
    EXPECT_EQ(taken.videoURLs, read.videoURLs);
    EXPECT_EQ(taken.audioURLs, read.audioURLs);
    EXPECT_TRUE(taken.unreadableFolders.empty());
    EXPECT_EQ(names(taken.audioURLs, folder),
              (std::vector<std::string>{"a/b/c/SOUND.WAV", "a/b/other.wav", "x.Aiff"}));

    const DiscoveryResult again = FileDiscoveryService(&listed).discover(folder);
    EXPECT_TRUE(again.isEmpty());
    ASSERT_EQ(again.unreadableFolders.size(), 1u);
    EXPECT_EQ(again.unreadableFolders.front().folder, folder);
}

// A folder the count could not read is not kept: the discovery reads it itself and names it, and
// the folders kept around it are taken as they were listed.
TEST(FileDiscoveryServiceTest, AFolderTheCountCouldNotReadIsReadAgainAndNamed) {
    testing::ScopedTempFolder folder;
    const testing::TooDeepFolder deep(folder.path());
    for (int i = 0; i < 5; ++i) touch(folder / ("roll" + std::to_string(i)) / "take.wav");

    FolderListings listed;
    const std::vector<FolderWalkProblem> counted =
        walkFolderKeeping(folder.path(), [](const FolderItem&) { return true; }, listed);
    ASSERT_EQ(counted.size(), 1u);

    const DiscoveryResult read = FileDiscoveryService().discover(folder.path());
    const DiscoveryResult taken = FileDiscoveryService(&listed).discover(folder.path());
    EXPECT_EQ(names(taken.audioURLs, folder.path()), names(read.audioURLs, folder.path()));
    EXPECT_EQ(taken.audioURLs.size(), 5u);
    ASSERT_EQ(taken.unreadableFolders.size(), 1u);
    EXPECT_EQ(taken.unreadableFolders.front().folder, counted.front().folder);
    EXPECT_EQ(taken.unreadableFolders.front().reason, "File name too long");
}

}  // namespace
}  // namespace korvel

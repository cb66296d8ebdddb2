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

}  // namespace
}  // namespace korvel

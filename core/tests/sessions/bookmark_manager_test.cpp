#include "core/utilities/bookmark_manager.h"

#include <gtest/gtest.h>

#include <set>

#include "core/platform/base64.h"
#include "support/scoped_temp_folder.h"

namespace korvel {
namespace {

using testing::ScopedTempFolder;

// Counts the system's calls; a bookmark is "moved:<new path>" when the location moved.
class RecordingSystem : public BookmarkManager::System {
  public:
    std::vector<std::filesystem::path> started, stopped;
    std::set<std::filesystem::path> refused;

    std::optional<std::vector<uint8_t>> create(const std::filesystem::path& location) override {
        const std::string text = location.string();
        if (text.empty()) return std::nullopt;
        return std::vector<uint8_t>(text.begin(), text.end());
    }
    std::optional<FolderBookmark::Resolved> resolve(const std::vector<uint8_t>& bookmark) override {
        const std::string text(bookmark.begin(), bookmark.end());
        if (text == "unresolvable") return std::nullopt;
        if (text.starts_with("moved:")) return FolderBookmark::Resolved{text.substr(6), true};
        return FolderBookmark::Resolved{text, false};
    }
    bool startAccessing(const std::filesystem::path& location) override {
        started.push_back(location);
        return !refused.contains(location);
    }
    void stopAccessing(const std::filesystem::path& location) override {
        stopped.push_back(location);
    }
};

class BookmarkManagerTest : public ::testing::Test {
  protected:
    ScopedTempFolder temp;
    UserDefaults defaults{temp / "defaults.json"};
    RecordingSystem system;
    BookmarkManager bookmarks{defaults, &system};

    nlohmann::json stored() const {
        return defaults.object(BookmarkManager::bookmarkKey).value_or(nullptr);
    }
};

TEST_F(BookmarkManagerTest, SavingKeepsOneEntryPerPathAsBase64) {
    bookmarks.saveBookmark("/Volumes/Card A");
    bookmarks.saveBookmark("/Volumes/Card A");
    bookmarks.saveBookmark("/Volumes/Card B");
    EXPECT_EQ(stored(), (nlohmann::json{{"/Volumes/Card A", base64Encode("/Volumes/Card A")},
                                        {"/Volumes/Card B", base64Encode("/Volumes/Card B")}}));
}

TEST_F(BookmarkManagerTest, RestoreStartsAccessSkipsBrokenEntriesAndRenewsStaleOnes) {
    defaults.set(BookmarkManager::bookmarkKey,
                 {{"/a", base64Encode("/a")},
                  {"/b", "not base64!"},
                  {"/c", base64Encode("unresolvable")},
                  {"/d", base64Encode("/d")},
                  {"/old", base64Encode("moved:/new")}});
    system.refused = {"/d"};
    const auto restored = bookmarks.restoreAllBookmarks();
    EXPECT_EQ(restored, (std::vector<std::filesystem::path>{"/a", "/new"}));
    EXPECT_EQ(bookmarks.activeAccess().size(), 2u);
    EXPECT_FALSE(bookmarks.activeAccess().contains("/d"));
    const nlohmann::json after = stored();
    EXPECT_EQ(after["/b"], "not base64!") << "entries that do not read stay";
    EXPECT_EQ(after["/c"], base64Encode("unresolvable"));
    EXPECT_EQ(after["/old"], base64Encode("moved:/new")) << "the old path's entry remains";
    EXPECT_EQ(after["/new"], base64Encode("/new"));
}

TEST_F(BookmarkManagerTest, StoreOfAnotherShapeCountsAsEmpty) {
    for (const nlohmann::json& value :
         {nlohmann::json("text"), nlohmann::json{{"/a", base64Encode("/a")}, {"/b", 3}}}) {
        defaults.set(BookmarkManager::bookmarkKey, value);
        EXPECT_TRUE(bookmarks.restoreAllBookmarks().empty()) << value;
    }
}

TEST_F(BookmarkManagerTest, AccessIsAskedForOnceAndStoppedAlways) {
    EXPECT_TRUE(bookmarks.startAccessing("/a"));
    EXPECT_TRUE(bookmarks.startAccessing("/a"));
    EXPECT_EQ(system.started.size(), 1u);
    system.refused = {"/r"};
    EXPECT_FALSE(bookmarks.startAccessing("/r"));
    EXPECT_FALSE(bookmarks.activeAccess().contains("/r"));

    bookmarks.stopAccessing("/never");
    EXPECT_EQ(system.stopped, (std::vector<std::filesystem::path>{"/never"}));
    EXPECT_EQ(bookmarks.activeAccess().size(), 1u);

    bookmarks.stopAll();
    EXPECT_TRUE(bookmarks.activeAccess().empty());
    EXPECT_EQ(system.stopped.back(), "/a");
    bookmarks.stopAll();
    EXPECT_EQ(system.stopped.size(), 2u);
}

// The platform's own bookmarks: a path that resolves while the location exists.
TEST(FolderBookmarkTest, PlainPathBookmarksResolveWhileTheLocationExists) {
    ScopedTempFolder temp;
    const auto folder = temp / "Day 1";
    EXPECT_FALSE(FolderBookmark::create(folder).has_value());
    std::filesystem::create_directories(folder);
    const auto bookmark = FolderBookmark::create(folder);
    ASSERT_TRUE(bookmark.has_value());
    EXPECT_EQ(FolderBookmark::resolve(*bookmark)->location, folder);
    std::filesystem::remove(folder);
    EXPECT_FALSE(FolderBookmark::resolve(*bookmark).has_value());
    const std::string relative = "relative/path";
    EXPECT_FALSE(FolderBookmark::resolve(std::vector<uint8_t>(relative.begin(), relative.end())));
}

}  // namespace
}  // namespace korvel

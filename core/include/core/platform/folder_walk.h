#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// A recursive walk over a folder tree that never stops early: a sub-folder that cannot be
// opened or read, for whatever reason, is reported and passed over, and the walk goes on with
// the rest of the tree.
namespace korvel {

// One entry met by the walk. The type is the entry's own: a symbolic link is a link, whatever
// it points at.
struct FolderItem {
    enum class Type { folder, regularFile, symbolicLink, other };

    std::filesystem::path path;
    Type type = Type::other;

    std::string name() const { return path.filename().string(); }
    // The entry's own name as the folder lists it (never empty, never "." or "..").
    std::string_view listedName() const {
        const std::string& text = path.native();
        return std::string_view(text).substr(text.rfind('/') + 1);
    }
};

// A folder the walk could not open or read to its end, with the system's reason.
struct FolderWalkProblem {
    std::filesystem::path folder;
    std::string reason;
};

// The entries of folders as one walk read them (walkFolderKeeping), for a later walk of the same
// folders to take instead of reading each folder again: a run that counts the files of its
// folders before it walks them lists each folder once. A listing is taken once; a folder walked
// again after that is read again, and so is a folder never kept.
class FolderListings {
  public:
    // The entries of `folder` as read, in the order the file system listed them.
    void keep(std::string folder, std::vector<FolderItem> items) {
        listed_.insert_or_assign(std::move(folder), std::move(items));
    }
    // The entries kept for `folder` (the same path text the walk reads it by), handed over.
    std::optional<std::vector<FolderItem>> take(const std::filesystem::path& folder) {
        const auto found = listed_.find(folder.native());
        if (found == listed_.end()) return std::nullopt;
        std::vector<FolderItem> items = std::move(found->second);
        listed_.erase(found);
        return items;
    }
    bool empty() const { return listed_.empty(); }

  private:
    std::unordered_map<std::string, std::vector<FolderItem>> listed_;
};

// Calls `visit` for every entry below `root`, depth first, each folder's entries in the order
// the file system lists them; a folder's entries follow it at once when `visit` returns true
// for it (the return value is ignored for other entries). `visit` may move the path out of an
// entry it does not enter. Every path is `root`, a separator and the names below it. Links to folders are never entered.
// Returns the folders that could not be opened or read, `root` included; at most one folder
// is open at any time, so the depth of the tree costs no file descriptors.
// A folder whose listing `listed` holds (when given) is not read: its kept entries are taken.
std::vector<FolderWalkProblem> walkFolder(const std::filesystem::path& root,
                                          const std::function<bool(FolderItem&)>& visit,
                                          FolderListings* listed = nullptr);

// The walk of walkFolder, whose `visit` sees each entry as read; every folder read to its end
// without a problem has its listing kept in `kept` once its entries are visited.
std::vector<FolderWalkProblem> walkFolderKeeping(
    const std::filesystem::path& root, const std::function<bool(const FolderItem&)>& visit,
    FolderListings& kept);

// Empty when `folder` can be listed; otherwise why not, in the system's words ("No such file or
// directory", "Permission denied", "Not a folder").
std::string folderReadProblem(const std::filesystem::path& folder);

}  // namespace korvel

#include "core/platform/folder_walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

namespace korvel {
namespace {

namespace fs = std::filesystem;

FolderItem::Type typeOf(const dirent& entry, const fs::path& path) {
    switch (entry.d_type) {
        case DT_DIR:
            return FolderItem::Type::folder;
        case DT_REG:
            return FolderItem::Type::regularFile;
        case DT_LNK:
            return FolderItem::Type::symbolicLink;
        case DT_UNKNOWN:
            break;  // file systems that do not say: ask for the entry itself
        default:
            return FolderItem::Type::other;
    }
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return FolderItem::Type::other;
    if (S_ISDIR(info.st_mode)) return FolderItem::Type::folder;
    if (S_ISREG(info.st_mode)) return FolderItem::Type::regularFile;
    if (S_ISLNK(info.st_mode)) return FolderItem::Type::symbolicLink;
    return FolderItem::Type::other;
}

// The entries of one folder, read whole and closed again; what was read before an error is
// kept, and the error is added to `problems`.
std::optional<std::vector<FolderItem>> listFolder(const fs::path& folder,
                                                  std::vector<FolderWalkProblem>& problems) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        problems.push_back({folder, std::strerror(errno)});
        return std::nullopt;
    }
    std::vector<FolderItem> items;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            if (errno != 0) problems.push_back({folder, std::strerror(errno)});
            break;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        // Joined as text: the same path as `folder / name`, split into its parts once.
        std::string joined;
        joined.reserve(folder.native().size() + 1 + name.size());
        joined = folder.native();
        if (!joined.empty() && joined.back() != '/') joined += '/';
        joined += name;
        fs::path path(std::move(joined));
        const FolderItem::Type type = typeOf(*entry, path);
        items.push_back({std::move(path), type});
    }
    ::closedir(dir);
    return items;
}

}  // namespace

std::vector<FolderWalkProblem> walkFolder(const fs::path& root,
                                          const std::function<bool(FolderItem&)>& visit,
                                          FolderListings* listed) {
    struct Level {
        std::vector<FolderItem> items;
        size_t next = 0;
    };
    std::vector<FolderWalkProblem> problems;
    std::vector<Level> levels;
    const auto list = [&](const fs::path& folder) {
        if (listed != nullptr) {
            if (auto items = listed->take(folder)) return items;
        }
        return listFolder(folder, problems);
    };
    if (auto items = list(root)) levels.push_back({std::move(*items)});
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.items.size()) {
            levels.pop_back();
            continue;
        }
        FolderItem item = std::move(level.items[level.next++]);
        const bool enter = visit(item);
        if (item.type == FolderItem::Type::folder && enter) {
            if (auto items = list(item.path)) levels.push_back({std::move(*items)});
        }
    }
    return problems;
}

std::vector<FolderWalkProblem> walkFolderKeeping(
    const fs::path& root, const std::function<bool(const FolderItem&)>& visit,
    FolderListings& kept) {
    struct Level {
        std::string folder;
        std::vector<FolderItem> items;
        size_t next = 0;
        bool whole = true;  // read to its end without a problem
    };
    std::vector<FolderWalkProblem> problems;
    std::vector<Level> levels;
    const auto enter = [&](const fs::path& folder) {
        const size_t before = problems.size();
        if (auto items = listFolder(folder, problems))
            levels.push_back({folder.native(), std::move(*items), 0, problems.size() == before});
    };
    enter(root);
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.items.size()) {
            if (level.whole) kept.keep(std::move(level.folder), std::move(level.items));
            levels.pop_back();
            continue;
        }
        const FolderItem& item = level.items[level.next++];
        // Entered after the visit, which sees the entry where it stays.
        if (visit(item) && item.type == FolderItem::Type::folder) enter(item.path);
    }
    return problems;
}

std::string folderReadProblem(const std::filesystem::path& folder) {
    std::error_code ec;
    if (!std::filesystem::exists(folder, ec)) return ec ? ec.message() : "No such file or directory";
    if (!std::filesystem::is_directory(folder, ec)) return "Not a folder";
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return std::strerror(errno);
    ::closedir(dir);
    return {};
}

}  // namespace korvel

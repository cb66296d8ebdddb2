#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

#include "core/platform/folder_walk.h"

namespace korvel {

// The media files found in a folder, split into camera files and audio files by extension, and
// the folders the walk had to pass over.
struct DiscoveryResult {
    std::vector<std::filesystem::path> videoURLs;
    std::vector<std::filesystem::path> audioURLs;
    std::vector<FolderWalkProblem> unreadableFolders;

    std::size_t videoCount() const { return videoURLs.size(); }
    std::size_t audioCount() const { return audioURLs.size(); }
    std::size_t totalCount() const { return videoCount() + audioCount(); }
    bool isEmpty() const { return videoURLs.empty() && audioURLs.empty(); }
};

// Walks a dropped folder and all its sub-folders and sorts the files it holds into camera files
// and audio files by their extension (any letter case). Hidden files and folders (names starting
// with ".") are skipped, and so are the contents of packages (folders that the desktop presents
// as one document, such as an editing library bundle). Only regular files count: a folder or a
// broken link whose name ends in a media extension is not listed. Stateless; never throws: an
// unreadable or missing folder gives empty lists, and a sub-folder that cannot be read for any
// reason is passed over while the walk goes on; each such folder is named in
// `unreadableFolders` with the reason.
class FileDiscoveryService {
  public:
    FileDiscoveryService() = default;
    // A service that takes the listing of a folder kept in `listed` (which must outlive it)
    // instead of reading the folder, where there is one.
    explicit FileDiscoveryService(FolderListings* listed) : listed_(listed) {}

    // The files of one folder, in walk order (nothing is sorted).
    DiscoveryResult discover(const std::filesystem::path& folder) const;
    // The folders in list order, their lists concatenated; a file reached twice is listed twice.
    DiscoveryResult discover(const std::vector<std::filesystem::path>& folders) const;

    // Whether a folder is a package whose contents the walk does not enter.
    static bool isPackage(const std::filesystem::path& folder);

  private:
    DiscoveryResult scanDirectory(const std::filesystem::path& folder) const;

    FolderListings* listed_ = nullptr;
};

}  // namespace korvel

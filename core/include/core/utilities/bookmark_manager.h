#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/folder_bookmark.h"
#include "core/platform/user_defaults.h"

namespace korvel {

// Keeps a bookmark per chosen location in the settings store, restores them all with access
// started, and remembers on which locations it started access so that access can be stopped
// again. Stored form: under `bookmarkKey` one JSON object from path to the bookmark as Base64
// text; an entry that is not Base64 is skipped (and kept), and a value under the key that is
// not an object of texts counts as an empty store. Bookmarks are never removed. Failures are
// silent. Not thread-safe: one thread at a time.
class BookmarkManager {
  public:
    // How bookmarks are made and resolved and access is started; the default is the plain-path
    // form of core/platform/folder_bookmark.h. Tests count and steer the calls.
    class System {
      public:
        virtual ~System() = default;
        virtual std::optional<std::vector<uint8_t>> create(const std::filesystem::path& location);
        virtual std::optional<FolderBookmark::Resolved> resolve(
            const std::vector<uint8_t>& bookmark);
        virtual bool startAccessing(const std::filesystem::path& location);
        virtual void stopAccessing(const std::filesystem::path& location);
    };

    static constexpr std::string_view bookmarkKey = "KorvelSync.SecurityScopedBookmarks";

    // The process-wide instance on the standard settings store.
    static BookmarkManager& shared();

    explicit BookmarkManager(UserDefaults& defaults, System* system = nullptr);

    // Stores a bookmark of the location under its path, replacing an older one.
    void saveBookmark(const std::filesystem::path& location);
    // Resolves every stored bookmark and starts access on it; returns the locations on which
    // access started. A stale bookmark is stored again under its resolved path (the entry
    // under an old path stays).
    std::vector<std::filesystem::path> restoreAllBookmarks();
    // True when access is held; asks the system only for a location not yet held.
    bool startAccessing(const std::filesystem::path& location);
    // Stops access (always asking the system) and forgets the location.
    void stopAccessing(const std::filesystem::path& location);
    void stopAll();

    const std::map<std::filesystem::path, bool>& activeAccess() const { return activeAccess_; }

  private:
    std::map<std::string, std::vector<uint8_t>> loadAllBookmarkData() const;
    void store(const std::string& path, const std::vector<uint8_t>& bookmark);

    UserDefaults& defaults_;
    System defaultSystem_;
    System& system_;
    std::map<std::filesystem::path, bool> activeAccess_;
};

}  // namespace korvel

#include "core/utilities/app_storage_helper.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/platform/folder_walk.h"
#include "core/platform/storage_paths.h"

namespace korvel::AppStorageHelper {
namespace {

namespace fs = std::filesystem;

// Stand-ins for the standard folders when the user has none: two distinct folders of the
// temporary folder, so durable files never land in the disposable root.
fs::path temporaryBase(BaseDirectory kind) {
    return StoragePaths::temporaryDirectory() / "KorvelSync" /
           (kind == BaseDirectory::applicationSupport ? "Application Support" : "Caches");
}

fs::path ensured(const fs::path& folder) {
    ensureDirectoryExists(folder);
    return folder;
}

// True when `inner` is `outer` or lies below it (lexically, after normalisation).
bool isWithin(const fs::path& inner, const fs::path& outer) {
    const fs::path a = inner.lexically_normal();
    const fs::path b = outer.lexically_normal();
    auto ai = a.begin();
    for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
        if (bi->empty()) continue;  // trailing separator
        if (ai == a.end() || *ai != *bi) return false;
    }
    return true;
}

fs::path durableRoot() {
    return resolveBaseDirectory(BaseDirectory::applicationSupport)
               .value_or(temporaryBase(BaseDirectory::applicationSupport)) /
           appFolderName;
}

// The caches root, and the first level of it that is the user's own to check from: the user's
// cache folder, or the folder made in the temporary folder.
struct CachesRoot {
    fs::path top;
    fs::path root;
};

CachesRoot cachesRoot() {
    const fs::path durable = durableRoot();
    CachesRoot caches;
    if (const std::optional<fs::path> base = resolveBaseDirectory(BaseDirectory::caches)) {
        caches.top = base->parent_path();
        caches.root = *base / appFolderName;
    } else {
        caches.top = temporaryBase(BaseDirectory::caches).parent_path();
        caches.root = temporaryBase(BaseDirectory::caches) / appFolderName;
    }
    // Same folder configured for data and caches: keep the caches in a folder of their own.
    if (isWithin(durable, caches.root)) caches.root /= "Caches";
    return caches;
}

// Why `level` cannot hold caches this user trusts: not a folder of this user that no one else
// can write. A link is not followed, except at the top (the user's own caches folder, which is
// often a link to another disk) when the link itself is this user's. Made, for this user alone,
// when missing.
std::optional<std::string> untrustedReason(const fs::path& level, bool followOwnLink) {
    struct stat info {};
    if (::lstat(level.c_str(), &info) != 0 && errno == ENOENT) {
        if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST)
            return std::string("cannot be made: ") + std::strerror(errno);
    }
    if (::lstat(level.c_str(), &info) != 0)
        return std::string("cannot be read: ") + std::strerror(errno);
    if (S_ISLNK(info.st_mode)) {
        if (!followOwnLink || info.st_uid != ::geteuid()) return "is a symbolic link";
        if (::stat(level.c_str(), &info) != 0) return std::string("cannot be read: ") + std::strerror(errno);
    }
    if (!S_ISDIR(info.st_mode)) return "is not a folder";
    if (info.st_uid != ::geteuid()) return "belongs to another user";
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "can be written by other users";
    return std::nullopt;
}

struct Refusal {
    std::mutex mutex;
    std::set<std::pair<fs::path, std::string>> told;  // each refusal is told of once
    std::optional<UntrustedCaches> untold;
    std::optional<fs::path> privateFolder;
};
Refusal& refusal() {
    static auto* state = new Refusal;  // never destroyed: caches may be asked for at exit
    return *state;
}

// Checks every level from `top` down to `folder`; a refusal is kept to be told once.
bool trusted(const fs::path& top, const fs::path& folder) {
    std::vector<fs::path> levels;
    for (fs::path level = folder; level != top; level = level.parent_path()) {
        if (!level.has_relative_path() || level == level.parent_path()) return false;
        levels.push_back(level);
    }
    levels.push_back(top);
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
        const std::optional<std::string> reason = untrustedReason(*level, *level == top);
        if (!reason) continue;
        Refusal& state = refusal();
        std::lock_guard lock(state.mutex);
        if (state.told.emplace(*level, *reason).second) {
            state.untold = UntrustedCaches{
                *level, "caches not used: folder '" + level->string() + "' " + *reason +
                            "; nothing is kept between runs"};
        }
        return false;
    }
    return true;
}

// A folder of this run's own in the temporary folder, made once (mode 0700 under a name no one
// can foresee) and removed when the process ends.
fs::path privateCachesFolder() {
    Refusal& state = refusal();
    std::lock_guard lock(state.mutex);
    if (!state.privateFolder) {
        std::string pattern = (StoragePaths::temporaryDirectory() / "korvelsync-caches-XXXXXX").native();
        if (::mkdtemp(pattern.data()) != nullptr) {
            state.privateFolder = fs::path(pattern);
            std::atexit([] {
                std::error_code ignored;
                if (refusal().privateFolder) fs::remove_all(*refusal().privateFolder, ignored);
            });
        } else {
            // Nowhere to write: the callers' own writes fail and say so.
            state.privateFolder = StoragePaths::temporaryDirectory() / "korvelsync-caches-unavailable";
        }
    }
    return *state.privateFolder;
}

}  // namespace

std::optional<fs::path> trustedCachesDirectory() {
    const CachesRoot caches = cachesRoot();
    if (!trusted(caches.top, caches.root)) return std::nullopt;
    return caches.root;
}

std::optional<fs::path> trustedCacheFolder(std::string_view name) {
    const CachesRoot caches = cachesRoot();
    const fs::path folder = caches.root / name;
    if (!trusted(caches.top, folder)) return std::nullopt;
    return folder;
}

std::optional<fs::path> trustedProbeCacheDirectory() { return trustedCacheFolder("ProbeCache"); }

std::optional<UntrustedCaches> takeUntrustedCachesWarning() {
    Refusal& state = refusal();
    std::lock_guard lock(state.mutex);
    return std::exchange(state.untold, std::nullopt);
}

std::optional<fs::path> resolveBaseDirectory(BaseDirectory kind) {
    return kind == BaseDirectory::applicationSupport ? StoragePaths::dataDirectory()
                                                     : StoragePaths::cacheDirectory();
}

bool ensureDirectoryExists(const fs::path& folder) {
    std::error_code error;
    if (fs::exists(folder, error)) return true;
    fs::create_directories(folder, error);
    return !error || fs::exists(folder, error);
}

fs::path applicationSupportDirectory() { return ensured(durableRoot()); }
fs::path sessionsDirectory() { return ensured(applicationSupportDirectory() / "Sessions"); }
fs::path presetsDirectory() { return ensured(applicationSupportDirectory() / "Presets"); }
fs::path modelStorageDirectory() { return ensured(applicationSupportDirectory() / "Models"); }
fs::path calibrationDirectory() { return ensured(applicationSupportDirectory() / "Calibration"); }

fs::path cachesDirectory() {
    if (std::optional<fs::path> root = trustedCachesDirectory()) return *root;
    return ensured(privateCachesFolder());
}
fs::path probeCacheDirectory() { return ensured(cachesDirectory() / "ProbeCache"); }
fs::path stemCacheDirectory() { return ensured(cachesDirectory() / "StemCache"); }
fs::path voiceIsolationCacheDirectory() { return ensured(cachesDirectory() / "VoiceIsolation"); }

int64_t cacheSizeBytes() {
    int64_t total = 0;
    // Folders that cannot be read count as nothing; the walk goes on with the rest.
    walkFolder(cachesDirectory(), [&](const FolderItem& item) {
        if (item.type == FolderItem::Type::regularFile) {
            std::error_code sizeError;
            const auto size = fs::file_size(item.path, sizeError);
            if (!sizeError) total += static_cast<int64_t>(size);
        }
        return true;
    });
    return total;
}

int64_t clearDiskCaches() {
    const int64_t sizeBefore = cacheSizeBytes();
    const fs::path caches = cachesDirectory();
    const fs::path durable = durableRoot();
    std::error_code error;
    fs::directory_iterator listing(caches, error);
    if (error) return sizeBefore;
    std::vector<fs::path> entries;
    for (; listing != fs::directory_iterator(); listing.increment(error)) {
        if (error) break;
        entries.push_back(listing->path());
    }
    for (const fs::path& entry : entries) {
        if (isWithin(durable, entry)) continue;  // never delete durable data
        std::error_code removeError;
        fs::remove_all(entry, removeError);
    }
    return sizeBefore;
}

}  // namespace korvel::AppStorageHelper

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

// A root of the application's files, and the first level of it that is the user's own to check
// from: the user's data or cache folder, or the folder made in the temporary folder.
struct Root {
    fs::path top;
    fs::path root;
};

// Where the durable files go when that place can be trusted.
Root configuredDurableRoot() {
    if (const std::optional<fs::path> base = resolveBaseDirectory(BaseDirectory::applicationSupport))
        return {base->parent_path(), *base / appFolderName};
    const fs::path stand = temporaryBase(BaseDirectory::applicationSupport);
    return {stand.parent_path(), stand / appFolderName};
}

Root cachesRoot() {
    const fs::path durable = configuredDurableRoot().root;
    Root caches;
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

// Why `level` cannot hold files this user trusts: not a folder of this user that no one else
// can write. A link is not followed, except at the top (the user's own data or caches folder,
// often a link to another disk) when the link itself is this user's. Made, for this user alone,
// when missing; the folders above the top as well (a fresh account has no ~/.local).
std::optional<std::string> untrustedReason(const fs::path& level, bool isTop) {
    const bool followOwnLink = isTop;
    struct stat info {};
    if (::lstat(level.c_str(), &info) != 0 && errno == ENOENT) {
        if (isTop) {
            std::error_code ignored;  // a folder that cannot be made is named below
            fs::create_directories(level.parent_path(), ignored);
        }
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

// What was refused, told once per folder and reason; and the run's own folders that stand in.
struct Refused {
    std::set<std::pair<fs::path, std::string>> told;
    std::optional<UntrustedCaches> untold;
    std::optional<fs::path> privateFolder;
};
struct Refusal {
    std::mutex mutex;
    Refused caches;
    Refused data;
};
Refusal& refusal() {
    static auto* state = new Refusal;  // never destroyed: caches may be asked for at exit
    return *state;
}

// Checks `folder` as untrustedLevel does; a refusal is kept in `refused` to be told once:
// "<what>: folder '<level>' <reason>; nothing is kept between runs".
bool trusted(const fs::path& top, const fs::path& folder, Refused Refusal::*refused, std::string_view what) {
    const std::optional<UntrustedFolder> untrusted = untrustedLevel(top, folder);
    if (!untrusted) return true;
    Refusal& state = refusal();
    std::lock_guard lock(state.mutex);
    Refused& kind = state.*refused;
    if (kind.told.emplace(untrusted->level, untrusted->reason).second) {
        kind.untold = UntrustedCaches{untrusted->level, std::string(what) + ": folder '" +
                                                            untrusted->level.string() + "' " + untrusted->reason +
                                                            "; nothing is kept between runs"};
    }
    return false;
}

bool trustedCaches(const fs::path& top, const fs::path& folder) {
    return trusted(top, folder, &Refusal::caches, "caches not used");
}

// A folder of this run's own in the temporary folder, made once (mode 0700 under a name no one
// can foresee) and removed when the process ends. Made anew should it be gone or no longer this
// user's alone (a cleaner of the temporary folder removed it, and another user took its name).
fs::path privateFolder(Refused Refusal::*refused, std::string_view name) {
    Refusal& state = refusal();
    std::lock_guard lock(state.mutex);
    std::optional<fs::path>& folder = (state.*refused).privateFolder;
    if (folder && untrustedReason(*folder, false)) folder.reset();
    if (!folder) {
        std::string pattern =
            (StoragePaths::temporaryDirectory() / ("korvelsync-" + std::string(name) + "-XXXXXX")).native();
        if (::mkdtemp(pattern.data()) != nullptr) {
            folder = fs::path(pattern);
            static const bool removedAtExit = [] {
                std::atexit([] {
                    std::error_code ignored;
                    for (Refused* kind : {&refusal().caches, &refusal().data})
                        if (kind->privateFolder) fs::remove_all(*kind->privateFolder, ignored);
                });
                return true;
            }();
            (void)removedAtExit;
        } else {
            // Nowhere to write: a place no folder can be made at (not one in the temporary
            // folder, which another user could make), so the callers' own writes fail and say so.
            folder = fs::path("/dev/null") / ("korvelsync-" + std::string(name) + "-unavailable");
        }
    }
    return *folder;
}

constexpr std::string_view kDataNotKept = "sessions, presets, keyboard bindings and models not kept";

// The durable root, checked as the caches root is; the run's own folder when it is refused.
fs::path durableRoot() {
    const Root durable = configuredDurableRoot();
    if (trusted(durable.top, durable.root, &Refusal::data, kDataNotKept)) return durable.root;
    return privateFolder(&Refusal::data, "data");
}

}  // namespace

std::optional<UntrustedFolder> untrustedLevel(const fs::path& top, const fs::path& folder) {
    std::vector<fs::path> levels;
    for (fs::path level = folder; level != top; level = level.parent_path()) {
        if (!level.has_relative_path() || level == level.parent_path())
            return UntrustedFolder{folder, "does not lie in '" + top.string() + "'"};
        levels.push_back(level);
    }
    levels.push_back(top);
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
        if (std::optional<std::string> reason = untrustedReason(*level, *level == top))
            return UntrustedFolder{*level, std::move(*reason)};
    }
    return std::nullopt;
}

std::optional<fs::path> trustedApplicationSupportDirectory() {
    const Root durable = configuredDurableRoot();
    if (!trusted(durable.top, durable.root, &Refusal::data, kDataNotKept)) return std::nullopt;
    return durable.root;
}

std::optional<UntrustedCaches> takeUntrustedDataWarning() {
    Refusal& state = refusal();
    std::lock_guard lock(state.mutex);
    return std::exchange(state.data.untold, std::nullopt);
}

std::optional<fs::path> trustedCachesDirectory() {
    const Root caches = cachesRoot();
    if (!trustedCaches(caches.top, caches.root)) return std::nullopt;
    return caches.root;
}

std::optional<fs::path> trustedCacheFolder(std::string_view name) {
    const Root caches = cachesRoot();
    const fs::path folder = caches.root / name;
    if (!trustedCaches(caches.top, folder)) return std::nullopt;
    return folder;
}

std::optional<fs::path> trustedProbeCacheDirectory() { return trustedCacheFolder("ProbeCache"); }

std::optional<UntrustedCaches> takeUntrustedCachesWarning() {
    Refusal& state = refusal();
    std::lock_guard lock(state.mutex);
    return std::exchange(state.caches.untold, std::nullopt);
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
    return ensured(privateFolder(&Refusal::caches, "caches"));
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
    const fs::path durable = configuredDurableRoot().root;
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

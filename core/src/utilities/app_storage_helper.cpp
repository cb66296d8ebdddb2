#include "core/utilities/app_storage_helper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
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
// temporary folder, so durable files never land in the disposable root. Without a temporary
// folder that can be trusted the refused one stands, and the refusal of these names it.
fs::path temporaryBase(BaseDirectory kind) {
    return temporaryFolder().value_or(StoragePaths::temporaryDirectory()) / "KorvelSync" /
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

// How far a level of a folder this program keeps files in is trusted to be this user's.
enum class Reach {
    // A folder above the user's own (/, /home, the temporary folder): this user's or the
    // system's, and where others may write, sticky, so that no one else can move or replace
    // what this user or the system put there.
    above,
    // The user's own folder and every level below it: this user's alone.
    own,
};

// Why a folder whose status is `info` breaks the rule of its reach; none when it keeps it. The
// one ownership rule of every folder this program keeps files in and of every folder above it.
std::optional<std::string> ruleBreak(const struct stat& info, Reach reach) {
    if (!S_ISDIR(info.st_mode)) return "is not a folder";
    const bool ownedHere = info.st_uid == ::geteuid() || (reach == Reach::above && info.st_uid == 0);
    if (!ownedHere) return "belongs to another user";
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) == 0) return std::nullopt;
    if (reach == Reach::own) return "can be written by other users";
    if ((info.st_mode & S_ISVTX) == 0) return "can be written by other users and has no sticky bit";
    return std::nullopt;
}

// A walk down a folder's levels from the root, each level opened through the one above it
// (never by its whole path again, and never through a link that was not checked), and each
// checked on what was opened: what another user could swap in between a check and its use is
// opened, and refused, instead. Links are followed where `enter` allows, their target walked the
// same way. At most two descriptors are open at a time.
class LevelWalk {
  public:
    LevelWalk() { enterRoot(); }
    ~LevelWalk() { leave(); }
    LevelWalk(const LevelWalk&) = delete;
    LevelWalk& operator=(const LevelWalk&) = delete;

    // Steps into `name` of the current level, checked under `reach`. A link is followed when
    // `followLink` allows and the link is this user's (or, above the user's folders, the
    // system's); a missing level is made, for this user alone, when `make` allows.
    std::optional<UntrustedFolder> enter(const std::string& name, Reach reach, bool followLink, bool make) {
        if (!problem_.empty()) return UntrustedFolder{path_, problem_};
        if (name.empty() || name == ".") return std::nullopt;
        if (name == "..") {
            // The folder above was checked on the way down (or is the root).
            const int above = ::openat(fd_, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (above < 0) return UntrustedFolder{path_, std::string("cannot be read: ") + std::strerror(errno)};
            moveTo(above, path_.parent_path());
            return std::nullopt;
        }
        const fs::path path = path_ / name;
        constexpr int kOpen = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int fd = ::openat(fd_, name.c_str(), kOpen);
        if (fd < 0 && errno == ENOENT && make) {
            if (::mkdirat(fd_, name.c_str(), 0700) != 0 && errno != EEXIST)
                return UntrustedFolder{path, std::string("cannot be made: ") + std::strerror(errno)};
            fd = ::openat(fd_, name.c_str(), kOpen);
        }
        if (fd < 0) {
            const int cause = errno;
            struct stat info {};
            if ((cause == ELOOP || cause == ENOTDIR) &&
                ::fstatat(fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
                if (!S_ISLNK(info.st_mode)) return UntrustedFolder{path, "is not a folder"};
                const bool linkOwnedHere =
                    info.st_uid == ::geteuid() || (reach == Reach::above && info.st_uid == 0);
                if (!followLink || !linkOwnedHere) return UntrustedFolder{path, "is a symbolic link"};
                return follow(name, path, reach, make);
            }
            return UntrustedFolder{path, std::string("cannot be read: ") + std::strerror(cause)};
        }
        struct stat info {};
        if (::fstat(fd, &info) != 0) {
            const int cause = errno;
            ::close(fd);
            return UntrustedFolder{path, std::string("cannot be read: ") + std::strerror(cause)};
        }
        if (std::optional<std::string> reason = ruleBreak(info, reach)) {
            ::close(fd);
            return UntrustedFolder{path, std::move(*reason)};
        }
        moveTo(fd, path);
        return std::nullopt;
    }

    // Steps through every part of `path` (relative to the current level, or from the root when
    // absolute): each but the last as a folder above the user's own, the last as `enter` does.
    std::optional<UntrustedFolder> enterPath(const fs::path& path, Reach last, bool followLink, bool make) {
        if (path.is_absolute()) {
            leave();
            enterRoot();
            if (!problem_.empty()) return UntrustedFolder{path_, problem_};
        }
        std::vector<std::string> parts;
        for (const fs::path& part : path.relative_path()) parts.push_back(part.string());
        for (size_t i = 0; i < parts.size(); ++i) {
            const bool isLast = i + 1 == parts.size();
            if (auto refused = enter(parts[i], isLast ? last : Reach::above, isLast ? followLink : true, make))
                return refused;
        }
        return std::nullopt;
    }

  private:
    void enterRoot() {
        path_ = "/";
        fd_ = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        struct stat info {};
        if (fd_ < 0 || ::fstat(fd_, &info) != 0) {
            problem_ = std::string("cannot be read: ") + std::strerror(errno);
            return;
        }
        if (std::optional<std::string> reason = ruleBreak(info, Reach::above)) problem_ = std::move(*reason);
    }
    void leave() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        problem_.clear();
    }
    void moveTo(int fd, fs::path path) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
        path_ = std::move(path);
    }

    // Follows the link `name` of the current level to the folder it leads to, walked as any path.
    std::optional<UntrustedFolder> follow(const std::string& name, const fs::path& path, Reach reach, bool make) {
        constexpr int kMaxLinks = 40;  // as the system allows in one path
        if (++links_ > kMaxLinks) return UntrustedFolder{path, "leads through too many symbolic links"};
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlinkat(fd_, name.c_str(), target.data(), target.size());
        if (length < 0 || size_t(length) >= target.size())
            return UntrustedFolder{path, std::string("cannot be read: ") + std::strerror(length < 0 ? errno : ENAMETOOLONG)};
        target.resize(size_t(length));
        return enterPath(fs::path(target).lexically_normal(), reach, true, make);
    }

    int fd_ = -1;
    fs::path path_;        // the current level, as reached
    std::string problem_;  // of the root itself
    int links_ = 0;
};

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
    Refused temporary;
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
    // Where a temporary folder that can be trusted is, before the lock: finding it may tell of one
    // refused.
    const std::optional<fs::path> base = temporaryFolder();
    Refusal& state = refusal();
    std::lock_guard lock(state.mutex);
    std::optional<fs::path>& folder = (state.*refused).privateFolder;
    // Made anew (not its folders above: a temporary folder that is gone is not made again).
    if (folder && (untrustedPlace(folder->parent_path()) || untrustedLevel(*folder, *folder))) folder.reset();
    if (!folder) {
        std::string pattern = base ? (*base / ("korvelsync-" + std::string(name) + "-XXXXXX")).native() : std::string();
        if (base && ::mkdtemp(pattern.data()) != nullptr) {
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
    if (!top.is_absolute() || !top.has_relative_path() || !isWithin(folder, top))
        return UntrustedFolder{folder, "does not lie in '" + top.string() + "'"};
    LevelWalk walk;
    // Every folder above the user's own, then the user's own (which may be their link to
    // another disk), then each level below it, which may not be a link.
    if (auto refused = walk.enterPath(top.lexically_normal(), Reach::own, true, true)) return refused;
    const fs::path below = folder.lexically_normal().lexically_relative(top.lexically_normal());
    for (const fs::path& part : below)
        if (auto refused = walk.enter(part.string(), Reach::own, false, true)) return refused;
    return std::nullopt;
}

std::optional<UntrustedFolder> untrustedPlace(const fs::path& folder) {
    if (!folder.is_absolute()) return UntrustedFolder{folder, "is not an absolute path"};
    LevelWalk walk;
    return walk.enterPath(folder.lexically_normal(), Reach::above, true, false);
}

std::optional<fs::path> temporaryFolder() {
    const fs::path given = StoragePaths::temporaryDirectory();
    const std::optional<UntrustedFolder> refused = untrustedPlace(given);
    if (!refused) return given;
    const fs::path system("/tmp");
    const bool systemHolds = given.lexically_normal() != system && !untrustedPlace(system);
    Refusal& state = refusal();
    std::lock_guard lock(state.mutex);
    if (state.temporary.told.emplace(refused->level, refused->reason).second) {
        const std::string which = refused->level == given ? std::string("it") : "folder '" + refused->level.string() + "'";
        state.temporary.untold = UntrustedCaches{
            refused->level, "temporary folder '" + given.string() + "' not used: " + which + " " + refused->reason +
                                ", so another user could change what is kept there; " +
                                (systemHolds ? "this program's own files go to '" + system.string() + "' instead"
                                             : std::string("this program keeps no files in a temporary folder"))};
    }
    if (systemHolds) return system;
    return std::nullopt;
}

std::optional<UntrustedCaches> takeUntrustedTemporaryWarning() {
    Refusal& state = refusal();
    std::lock_guard lock(state.mutex);
    return std::exchange(state.temporary.untold, std::nullopt);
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

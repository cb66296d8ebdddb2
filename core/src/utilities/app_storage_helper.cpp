#include "core/utilities/app_storage_helper.h"

#include <system_error>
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

fs::path cachesRoot() {
    const fs::path durable = durableRoot();
    fs::path caches =
        resolveBaseDirectory(BaseDirectory::caches).value_or(temporaryBase(BaseDirectory::caches)) /
        appFolderName;
    // Same folder configured for data and caches: keep the caches in a folder of their own.
    if (isWithin(durable, caches)) caches /= "Caches";
    return caches;
}

}  // namespace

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

fs::path cachesDirectory() { return ensured(cachesRoot()); }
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

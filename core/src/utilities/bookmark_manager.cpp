#include "core/utilities/bookmark_manager.h"

#include "core/platform/base64.h"
#include "core/platform/json_file.h"

namespace korvel {

std::optional<std::vector<uint8_t>> BookmarkManager::System::create(
    const std::filesystem::path& location) {
    return FolderBookmark::create(location);
}

std::optional<FolderBookmark::Resolved> BookmarkManager::System::resolve(
    const std::vector<uint8_t>& bookmark) {
    return FolderBookmark::resolve(bookmark);
}

bool BookmarkManager::System::startAccessing(const std::filesystem::path& location) {
    return FolderBookmark::startAccessing(location);
}

void BookmarkManager::System::stopAccessing(const std::filesystem::path& location) {
    FolderBookmark::stopAccessing(location);
}

BookmarkManager& BookmarkManager::shared() {
    static BookmarkManager instance(UserDefaults::standard());
    return instance;
}

BookmarkManager::BookmarkManager(UserDefaults& defaults, System* system)
    : defaults_(defaults), system_(system != nullptr ? *system : defaultSystem_) {}

std::map<std::string, std::vector<uint8_t>> BookmarkManager::loadAllBookmarkData() const {
    std::map<std::string, std::vector<uint8_t>> bookmarks;
    const std::optional<nlohmann::json> stored = defaults_.object(bookmarkKey);
    if (!stored || !stored->is_object()) return bookmarks;
    for (const auto& [path, value] : stored->items()) {
        if (!value.is_string()) return {};
    }
    for (const auto& [path, value] : stored->items()) {
        if (auto bookmark = base64Decode(value.get<std::string>()))
            bookmarks.emplace(path, std::move(*bookmark));
    }
    return bookmarks;
}

void BookmarkManager::store(const std::string& path, const std::vector<uint8_t>& bookmark) {
    // Entries that do not decode stay as they are.
    std::optional<nlohmann::json> stored = defaults_.object(bookmarkKey);
    nlohmann::json all = nlohmann::json::object();
    if (stored && stored->is_object()) {
        bool texts = true;
        for (const auto& [key, value] : stored->items()) texts = texts && value.is_string();
        if (texts) all = std::move(*stored);
    }
    all[path] = base64Encode(bookmark);
    try {
        defaults_.set(bookmarkKey, std::move(all));
    } catch (const JsonFileError&) {
        // the store keeps the value in memory; nothing to tell the caller
    }
}

void BookmarkManager::saveBookmark(const std::filesystem::path& location) {
    if (const auto bookmark = system_.create(location)) store(location.string(), *bookmark);
}

std::vector<std::filesystem::path> BookmarkManager::restoreAllBookmarks() {
    std::vector<std::filesystem::path> started;
    for (const auto& [path, bookmark] : loadAllBookmarkData()) {
        const std::optional<FolderBookmark::Resolved> resolved = system_.resolve(bookmark);
        if (!resolved) continue;
        if (system_.startAccessing(resolved->location)) {
            activeAccess_[resolved->location] = true;
            started.push_back(resolved->location);
        }
        if (resolved->isStale) {
            if (const auto fresh = system_.create(resolved->location))
                store(resolved->location.string(), *fresh);
        }
    }
    return started;
}

bool BookmarkManager::startAccessing(const std::filesystem::path& location) {
    if (const auto held = activeAccess_.find(location); held != activeAccess_.end() && held->second)
        return true;
    if (!system_.startAccessing(location)) return false;
    activeAccess_[location] = true;
    return true;
}

void BookmarkManager::stopAccessing(const std::filesystem::path& location) {
    system_.stopAccessing(location);
    activeAccess_.erase(location);
}

void BookmarkManager::stopAll() {
    for (const auto& [location, held] : activeAccess_) system_.stopAccessing(location);
    activeAccess_.clear();
}

}  // namespace korvel

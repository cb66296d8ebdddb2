#include "core/services/probe/file_discovery_service.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <system_error>

#include "core/models/asset_kind.h"
#include "services/probe/media_extension.h"

namespace fs = std::filesystem;

namespace korvel {
namespace {

// Folder extensions that desktop file browsers present as a single document.
constexpr std::array<std::string_view, 16> kPackageExtensions = {
    "app",     "bundle", "framework",     "plugin",        "fcpbundle", "fcpxbundle",
    "fcpxmld", "fcpxld", "photoslibrary", "imovielibrary", "tvlibrary", "logicx",
    "band",    "rtfd",   "pkg",           "korvelsync"};

// The kind of a listed file by the extension of its name; a name that is only an extension
// (a hidden file) has none.
std::optional<AssetKind> discoveredKind(std::string_view name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return assetKindFromExtension(name.substr(dot + 1));
}

}  // namespace

bool FileDiscoveryService::isPackage(const fs::path& folder) {
    const std::string ext = media_extension::lowered(folder);
    return std::find(kPackageExtensions.begin(), kPackageExtensions.end(), ext) !=
           kPackageExtensions.end();
}

DiscoveryResult FileDiscoveryService::discover(const fs::path& folder) const {
    return scanDirectory(folder);
}

DiscoveryResult FileDiscoveryService::discover(const std::vector<fs::path>& folders) const {
    DiscoveryResult all;
    for (const fs::path& folder : folders) {
        DiscoveryResult one = scanDirectory(folder);
        all.videoURLs.insert(all.videoURLs.end(), one.videoURLs.begin(), one.videoURLs.end());
        all.audioURLs.insert(all.audioURLs.end(), one.audioURLs.begin(), one.audioURLs.end());
        all.unreadableFolders.insert(all.unreadableFolders.end(), one.unreadableFolders.begin(),
                                     one.unreadableFolders.end());
    }
    return all;
}

DiscoveryResult FileDiscoveryService::scanDirectory(const fs::path& folder) const {
    DiscoveryResult result;
    result.unreadableFolders = walkFolder(folder, [&](FolderItem& item) {
        if (item.listedName().front() == '.') return false;  // hidden
        if (item.type == FolderItem::Type::folder) return !isPackage(item.path);
        std::error_code typeError;  // a link counts by what it points at
        const bool regular = item.type == FolderItem::Type::regularFile ||
                             (item.type == FolderItem::Type::symbolicLink &&
                              fs::is_regular_file(item.path, typeError));
        if (!regular) return false;
        if (const auto kind = discoveredKind(item.listedName())) {
            (*kind == AssetKind::video ? result.videoURLs : result.audioURLs)
                .push_back(std::move(item.path));
        }
        return false;
    }, listed_);
    return result;
}

}  // namespace korvel

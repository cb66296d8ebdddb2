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

bool isHidden(const fs::path& path) {
    const std::string name = path.filename().string();
    return !name.empty() && name.front() == '.';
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
    }
    return all;
}

DiscoveryResult FileDiscoveryService::scanDirectory(const fs::path& folder) const {
    DiscoveryResult result;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    if (ec) return result;
    const fs::recursive_directory_iterator end;
    while (it != end) {
        const fs::directory_entry& entry = *it;
        const fs::path& path = entry.path();
        std::error_code typeError;
        const bool isDirectory = entry.is_directory(typeError);
        if (isHidden(path) || (isDirectory && isPackage(path))) {
            if (isDirectory) it.disable_recursion_pending();
        } else if (!isDirectory && entry.is_regular_file(typeError)) {
            if (const auto kind = assetKindFromUrl(path)) {
                (*kind == AssetKind::video ? result.videoURLs : result.audioURLs).push_back(path);
            }
        }
        it.increment(ec);
        if (ec) {
            // An entry that cannot be read ends only its own branch of the walk.
            ec.clear();
            if (it == end) break;
        }
    }
    return result;
}

}  // namespace korvel

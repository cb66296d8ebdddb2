#include "core/models/asset_kind.h"

#include "utilities/ascii_text.h"

namespace korvel {

std::string_view rawValue(AssetKind kind) { return kind == AssetKind::video ? "video" : "audio"; }

std::optional<AssetKind> assetKindFromRawValue(std::string_view text) {
    for (AssetKind kind : allAssetKinds) {
        if (rawValue(kind) == text) return kind;
    }
    return std::nullopt;
}

const std::set<std::string>& videoExtensions() {
    static const std::set<std::string> extensions{"mov", "mxf", "mp4", "m4v"};
    return extensions;
}

const std::set<std::string>& audioExtensions() {
    static const std::set<std::string> extensions{"wav", "bwf", "aif", "aiff"};
    return extensions;
}

std::optional<AssetKind> assetKindFromUrl(const std::filesystem::path& url) {
    const std::string dotted = url.extension().string();
    if (dotted.size() < 2) return std::nullopt;
    const std::string extension = ascii::lowerCased(std::string_view(dotted).substr(1));
    if (videoExtensions().contains(extension)) return AssetKind::video;
    if (audioExtensions().contains(extension)) return AssetKind::audio;
    return std::nullopt;
}

}  // namespace korvel

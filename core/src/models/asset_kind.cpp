#include "core/models/asset_kind.h"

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
    return assetKindFromExtension(std::string_view(dotted).substr(1));
}

std::optional<AssetKind> assetKindFromExtension(std::string_view extension) {
    // No extension of ours is longer; a longer one is none of them whatever its case.
    char lowered[8];
    if (extension.empty() || extension.size() > sizeof lowered) return std::nullopt;
    for (size_t i = 0; i < extension.size(); ++i) {
        const char c = extension[i];
        lowered[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    const std::string key(lowered, extension.size());
    if (videoExtensions().contains(key)) return AssetKind::video;
    if (audioExtensions().contains(key)) return AssetKind::audio;
    return std::nullopt;
}

}  // namespace korvel

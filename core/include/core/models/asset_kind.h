#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace korvel {

// Whether a media file is a camera clip or a sound recording.
enum class AssetKind { video, audio };

inline constexpr std::array<AssetKind, 2> allAssetKinds{AssetKind::video, AssetKind::audio};

// "video" / "audio".
std::string_view rawValue(AssetKind kind);
std::optional<AssetKind> assetKindFromRawValue(std::string_view text);

// Lower-case extensions: "mov", "mxf", "mp4", "m4v".
const std::set<std::string>& videoExtensions();
// Lower-case extensions: "wav", "bwf", "aif", "aiff".
const std::set<std::string>& audioExtensions();

// The kind of a file by its extension (any letter case); none for other extensions.
std::optional<AssetKind> assetKindFromUrl(const std::filesystem::path& url);
// The same for an extension without its dot, in any case.
std::optional<AssetKind> assetKindFromExtension(std::string_view extension);

}  // namespace korvel

#pragma once

// File-extension rules shared by the folder scan, the probe and the probe cache.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <string_view>

namespace korvel::media_extension {

// The last extension of a path, lower-cased and without its dot ("" when there is none).
inline std::string lowered(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// Files whose start timecode comes from a QuickTime timecode track.
inline bool isQuickTime(std::string_view ext) {
    return ext == "mov" || ext == "mp4" || ext == "m4v";
}

// Files that may carry iXML, bext and linear timecode.
inline bool isBroadcastWave(std::string_view ext) { return ext == "wav" || ext == "bwf"; }

}  // namespace korvel::media_extension

#include "zephrane/values/video_format.h"

#include <array>

namespace zephrane {

std::span<const std::string_view> VideoFormat::allNames() {
#define ZEPHRANE_VIDEO_FORMAT_NAME(name) std::string_view(#name),
    static constexpr std::array names = {ZEPHRANE_VIDEO_FORMATS(ZEPHRANE_VIDEO_FORMAT_NAME)};
#undef ZEPHRANE_VIDEO_FORMAT_NAME
    return names;
}

}  // namespace zephrane

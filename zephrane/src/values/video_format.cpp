#include "zephrane/values/video_format.h"

#include <array>
#include <memory>

namespace zephrane {

namespace detail {

VideoFormatTable::VideoFormatTable() {
    const auto names = VideoFormat::allNames();
    for (std::size_t i = 0; i < videoFormatCount; ++i) {
        std::construct_at(&formats[i], VideoFormat{std::string(names[i])});
    }
}

// Built first of the program's static objects, so that other files' static initialisers may
// use the constants.
__attribute__((init_priority(101))) VideoFormatTable videoFormatTable;

}  // namespace detail

std::span<const std::string_view> VideoFormat::allNames() {
#define ZEPHRANE_VIDEO_FORMAT_NAME(name) std::string_view(#name),
    static constexpr std::array names = {ZEPHRANE_VIDEO_FORMATS(ZEPHRANE_VIDEO_FORMAT_NAME)};
#undef ZEPHRANE_VIDEO_FORMAT_NAME
    return names;
}

}  // namespace zephrane

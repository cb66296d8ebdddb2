#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zephrane/xml/xml_context.h"

// Every named video format of the editing application, in its own order.
#define ZEPHRANE_VIDEO_FORMATS(X)       \
    X(FFVideoFormatRateUndefined)       \
    X(FFVideoFormat1080i50)             \
    X(FFVideoFormat1080i5994)           \
    X(FFVideoFormat1080p2398)           \
    X(FFVideoFormat1080p24)             \
    X(FFVideoFormat1080p25)             \
    X(FFVideoFormat1080p2997)           \
    X(FFVideoFormat1080p30)             \
    X(FFVideoFormat1080p50)             \
    X(FFVideoFormat1080p5994)           \
    X(FFVideoFormat1080p60)             \
    X(FFVideoFormat1280x1080i50)        \
    X(FFVideoFormat1280x1080i5994)      \
    X(FFVideoFormat1280x1080p2398)      \
    X(FFVideoFormat1280x1080p24)        \
    X(FFVideoFormat1280x1080p25)        \
    X(FFVideoFormat1280x1080p2997)      \
    X(FFVideoFormat1280x1080p30)        \
    X(FFVideoFormat1280x1080p50)        \
    X(FFVideoFormat1280x1080p5994)      \
    X(FFVideoFormat1280x1080p60)        \
    X(FFVideoFormat1440x1080i50)        \
    X(FFVideoFormat1440x1080i5994)      \
    X(FFVideoFormat1440x1080p2398)      \
    X(FFVideoFormat1440x1080p24)        \
    X(FFVideoFormat1440x1080p25)        \
    X(FFVideoFormat1440x1080p2997)      \
    X(FFVideoFormat1440x1080p30)        \
    X(FFVideoFormat1440x1080p50)        \
    X(FFVideoFormat1440x1080p5994)      \
    X(FFVideoFormat1440x1080p60)        \
    X(FFVideoFormat2048x1024p2398)      \
    X(FFVideoFormat2048x1024p24)        \
    X(FFVideoFormat2048x1024p25)        \
    X(FFVideoFormat2048x1024p2997)      \
    X(FFVideoFormat2048x1024p30)        \
    X(FFVideoFormat2048x1024p50)        \
    X(FFVideoFormat2048x1024p5994)      \
    X(FFVideoFormat2048x1024p60)        \
    X(FFVideoFormat2048x1080p2398)      \
    X(FFVideoFormat2048x1080p24)        \
    X(FFVideoFormat2048x1080p25)        \
    X(FFVideoFormat2048x1080p2997)      \
    X(FFVideoFormat2048x1080p30)        \
    X(FFVideoFormat2048x1080p50)        \
    X(FFVideoFormat2048x1080p5994)      \
    X(FFVideoFormat2048x1080p60)        \
    X(FFVideoFormat2048x1152p2398)      \
    X(FFVideoFormat2048x1152p24)        \
    X(FFVideoFormat2048x1152p25)        \
    X(FFVideoFormat2048x1152p2997)      \
    X(FFVideoFormat2048x1152p30)        \
    X(FFVideoFormat2048x1152p50)        \
    X(FFVideoFormat2048x1152p5994)      \
    X(FFVideoFormat2048x1152p60)        \
    X(FFVideoFormat2048x1536p2398)      \
    X(FFVideoFormat2048x1536p24)        \
    X(FFVideoFormat2048x1536p25)        \
    X(FFVideoFormat2048x1536p2997)      \
    X(FFVideoFormat2048x1536p30)        \
    X(FFVideoFormat2048x1536p50)        \
    X(FFVideoFormat2048x1536p5994)      \
    X(FFVideoFormat2048x1536p60)        \
    X(FFVideoFormat2048x1556p2398)      \
    X(FFVideoFormat2048x1556p24)        \
    X(FFVideoFormat2048x1556p25)        \
    X(FFVideoFormat2048x1556p2997)      \
    X(FFVideoFormat2048x1556p30)        \
    X(FFVideoFormat2048x1556p50)        \
    X(FFVideoFormat2048x1556p5994)      \
    X(FFVideoFormat2048x1556p60)        \
    X(FFVideoFormat3840x2160p2398)      \
    X(FFVideoFormat3840x2160p24)        \
    X(FFVideoFormat3840x2160p25)        \
    X(FFVideoFormat3840x2160p2997)      \
    X(FFVideoFormat3840x2160p30)        \
    X(FFVideoFormat3840x2160p50)        \
    X(FFVideoFormat3840x2160p5994)      \
    X(FFVideoFormat3840x2160p60)        \
    X(FFVideoFormat4096x2048p2398)      \
    X(FFVideoFormat4096x2048p24)        \
    X(FFVideoFormat4096x2048p25)        \
    X(FFVideoFormat4096x2048p2997)      \
    X(FFVideoFormat4096x2048p30)        \
    X(FFVideoFormat4096x2048p50)        \
    X(FFVideoFormat4096x2048p5994)      \
    X(FFVideoFormat4096x2048p60)        \
    X(FFVideoFormat4096x2160p2398)      \
    X(FFVideoFormat4096x2160p24)        \
    X(FFVideoFormat4096x2160p25)        \
    X(FFVideoFormat4096x2160p2997)      \
    X(FFVideoFormat4096x2160p30)        \
    X(FFVideoFormat4096x2160p50)        \
    X(FFVideoFormat4096x2160p5994)      \
    X(FFVideoFormat4096x2160p60)        \
    X(FFVideoFormat4096x2304p2398)      \
    X(FFVideoFormat4096x2304p24)        \
    X(FFVideoFormat4096x2304p25)        \
    X(FFVideoFormat4096x2304p2997)      \
    X(FFVideoFormat4096x2304p30)        \
    X(FFVideoFormat4096x2304p50)        \
    X(FFVideoFormat4096x2304p5994)      \
    X(FFVideoFormat4096x2304p60)        \
    X(FFVideoFormat4096x3112p2398)      \
    X(FFVideoFormat4096x3112p24)        \
    X(FFVideoFormat4096x3112p25)        \
    X(FFVideoFormat4096x3112p2997)      \
    X(FFVideoFormat4096x3112p30)        \
    X(FFVideoFormat4096x3112p50)        \
    X(FFVideoFormat4096x3112p5994)      \
    X(FFVideoFormat4096x3112p60)        \
    X(FFVideoFormat5120x2160p2398)      \
    X(FFVideoFormat5120x2160p24)        \
    X(FFVideoFormat5120x2160p25)        \
    X(FFVideoFormat5120x2160p2997)      \
    X(FFVideoFormat5120x2160p30)        \
    X(FFVideoFormat5120x2160p50)        \
    X(FFVideoFormat5120x2160p5994)      \
    X(FFVideoFormat5120x2160p60)        \
    X(FFVideoFormat5120x2560p2398)      \
    X(FFVideoFormat5120x2560p24)        \
    X(FFVideoFormat5120x2560p25)        \
    X(FFVideoFormat5120x2560p2997)      \
    X(FFVideoFormat5120x2560p30)        \
    X(FFVideoFormat5120x2560p50)        \
    X(FFVideoFormat5120x2560p5994)      \
    X(FFVideoFormat5120x2560p60)        \
    X(FFVideoFormat5120x2700p2398)      \
    X(FFVideoFormat5120x2700p24)        \
    X(FFVideoFormat5120x2700p25)        \
    X(FFVideoFormat5120x2700p2997)      \
    X(FFVideoFormat5120x2700p30)        \
    X(FFVideoFormat5120x2700p50)        \
    X(FFVideoFormat5120x2700p5994)      \
    X(FFVideoFormat5120x2700p60)        \
    X(FFVideoFormat5760x2880p2398)      \
    X(FFVideoFormat5760x2880p24)        \
    X(FFVideoFormat5760x2880p25)        \
    X(FFVideoFormat5760x2880p2997)      \
    X(FFVideoFormat5760x2880p30)        \
    X(FFVideoFormat5760x2880p50)        \
    X(FFVideoFormat5760x2880p5994)      \
    X(FFVideoFormat5760x2880p60)        \
    X(FFVideoFormat640x360p2997)        \
    X(FFVideoFormat640x480p2398)        \
    X(FFVideoFormat640x480p24)          \
    X(FFVideoFormat640x480p25)          \
    X(FFVideoFormat640x480p2997)        \
    X(FFVideoFormat640x480p30)          \
    X(FFVideoFormat720p2398)            \
    X(FFVideoFormat720p24)              \
    X(FFVideoFormat720p25)              \
    X(FFVideoFormat720p2997)            \
    X(FFVideoFormat720p30)              \
    X(FFVideoFormat720p50)              \
    X(FFVideoFormat720p5994)            \
    X(FFVideoFormat720p60)              \
    X(FFVideoFormat720x486i5994)        \
    X(FFVideoFormat720x486i5994_16x9)   \
    X(FFVideoFormat720x486p2398)        \
    X(FFVideoFormat720x486p2398_16x9)   \
    X(FFVideoFormat720x486p2997)        \
    X(FFVideoFormat720x486p2997_16x9)   \
    X(FFVideoFormat720x576i50)          \
    X(FFVideoFormat720x576i50_16x9)     \
    X(FFVideoFormat720x576p25)          \
    X(FFVideoFormat720x576p25_16x9)     \
    X(FFVideoFormat7680x3840p2398)      \
    X(FFVideoFormat7680x3840p24)        \
    X(FFVideoFormat7680x3840p25)        \
    X(FFVideoFormat7680x3840p2997)      \
    X(FFVideoFormat7680x3840p30)        \
    X(FFVideoFormat7680x3840p50)        \
    X(FFVideoFormat7680x3840p5994)      \
    X(FFVideoFormat7680x3840p60)        \
    X(FFVideoFormat7680x4320p2398)      \
    X(FFVideoFormat7680x4320p24)        \
    X(FFVideoFormat7680x4320p25)        \
    X(FFVideoFormat7680x4320p2997)      \
    X(FFVideoFormat7680x4320p30)        \
    X(FFVideoFormat7680x4320p50)        \
    X(FFVideoFormat7680x4320p5994)      \
    X(FFVideoFormat7680x4320p60)        \
    X(FFVideoFormat8192x4320p2398)      \
    X(FFVideoFormat8192x4320p24)        \
    X(FFVideoFormat8192x4320p25)        \
    X(FFVideoFormat8192x4320p2997)      \
    X(FFVideoFormat8192x4320p30)        \
    X(FFVideoFormat8192x4320p50)        \
    X(FFVideoFormat8192x4320p5994)      \
    X(FFVideoFormat8192x4320p60)        \
    X(FFVideoFormat960x540p2398)        \
    X(FFVideoFormat960x540p24)          \
    X(FFVideoFormat960x540p25)          \
    X(FFVideoFormat960x540p2997)        \
    X(FFVideoFormat960x540p30)          \
    X(FFVideoFormat960x720p2398)        \
    X(FFVideoFormat960x720p24)          \
    X(FFVideoFormat960x720p25)          \
    X(FFVideoFormat960x720p2997)        \
    X(FFVideoFormat960x720p30)          \
    X(FFVideoFormat960x720p50)          \
    X(FFVideoFormat960x720p5994)        \
    X(FFVideoFormat960x720p60)          \
    X(FFVideoFormatDV720x480i5994)      \
    X(FFVideoFormatDV720x480i5994_16x9) \
    X(FFVideoFormatDV720x480p2398)      \
    X(FFVideoFormatDV720x480p2398_16x9) \
    X(FFVideoFormatDV720x480p2997)      \
    X(FFVideoFormatDV720x480p2997_16x9) \
    X(FFVideoFormatDV720x576i50)        \
    X(FFVideoFormatDV720x576i50_16x9)

namespace zephrane {

// The format name of a format resource: free text, with a constant for every known name whose
// text is the constant's own name ("FFVideoFormat1080p24").
struct VideoFormat {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.VideoFormat";

    std::string value;

#define ZEPHRANE_DECLARE_VIDEO_FORMAT(name) static const VideoFormat& name;
    ZEPHRANE_VIDEO_FORMATS(ZEPHRANE_DECLARE_VIDEO_FORMAT)
#undef ZEPHRANE_DECLARE_VIDEO_FORMAT

    // The known names in declaration order.
    static std::span<const std::string_view> allNames();

    // Any text is a format name, the empty text included.
    static std::optional<VideoFormat> fromAttributeValue(std::string_view text, const XMLContext&) {
        return VideoFormat{std::string(text)};
    }
    std::optional<std::string> attributeValue(const XMLContext&) const { return value; }
    const std::string& description() const { return value; }

    friend bool operator==(const VideoFormat&, const VideoFormat&) = default;
};

namespace detail {

enum VideoFormatIndex : std::size_t {
#define ZEPHRANE_VIDEO_FORMAT_INDEX(name) videoFormatIndex_##name,
    ZEPHRANE_VIDEO_FORMATS(ZEPHRANE_VIDEO_FORMAT_INDEX)
#undef ZEPHRANE_VIDEO_FORMAT_INDEX
        videoFormatCount
};

// The known formats' values, built in one loop before any other file's static initialisers run
// and never destroyed (no exit handler for each).
union VideoFormatTable {
    VideoFormatTable();
    ~VideoFormatTable() {}
    VideoFormat formats[videoFormatCount];
};
extern VideoFormatTable videoFormatTable;

}  // namespace detail

// Each constant is a reference to its entry of the table: an address fixed at link time, so a
// file that names one runs no code of its own for it.
#define ZEPHRANE_DEFINE_VIDEO_FORMAT(name)        \
    inline const VideoFormat& VideoFormat::name = \
        detail::videoFormatTable.formats[detail::videoFormatIndex_##name];
ZEPHRANE_VIDEO_FORMATS(ZEPHRANE_DEFINE_VIDEO_FORMAT)
#undef ZEPHRANE_DEFINE_VIDEO_FORMAT

}  // namespace zephrane

template <>
struct std::hash<zephrane::VideoFormat> {
    std::size_t operator()(const zephrane::VideoFormat& format) const noexcept {
        return std::hash<std::string>{}(format.value);
    }
};

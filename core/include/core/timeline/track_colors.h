#pragma once
// The colour of each audio channel wherever channels are drawn (timeline lanes, channel rows,
// the inspector's channel list): eight sRGB colours repeating from channel 1.
#include <array>
#include <cstdint>

namespace korvel {

struct RgbColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    friend bool operator==(const RgbColor&, const RgbColor&) = default;
};

namespace TrackColors {

inline constexpr std::array<RgbColor, 8> palette{{{0.3, 0.8, 0.95},
                                                  {0.95, 0.55, 0.2},
                                                  {0.5, 0.85, 0.45},
                                                  {0.75, 0.55, 0.95},
                                                  {0.95, 0.85, 0.3},
                                                  {0.95, 0.45, 0.65},
                                                  {0.45, 0.65, 0.95},
                                                  {0.85, 0.4, 0.4}}};
// The plain grey of a channel number below 1 (no channel).
inline constexpr RgbColor noChannel{0.557, 0.557, 0.576};

// Channel n (from 1) takes palette[(n − 1) mod 8].
constexpr RgbColor color(int64_t track) {
    return track < 1 ? noChannel : palette[static_cast<std::size_t>((track - 1) % 8)];
}

}  // namespace TrackColors
}  // namespace korvel

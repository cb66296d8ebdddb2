#pragma once

#include <cstdint>
#include <vector>

namespace korvel {

// An 8-bit greyscale picture, rows top to bottom, `width` bytes per row.
struct GrayImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    bool empty() const { return width <= 0 || height <= 0; }
};

}  // namespace korvel

#pragma once

// Small helpers shared by the block routing stages and their diagnostics.

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

namespace korvel::routing {

// printf-style text.
[[gnu::format(printf, 1, 2)]] inline std::string formatted(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    if (size > 0) std::vsnprintf(out.data(), out.size() + 1, format, args);
    va_end(args);
    return out;
}

// Seconds to a window number, rounded half away from zero.
inline int64_t windowAt(double seconds, double windowSeconds) {
    return static_cast<int64_t>(std::llround(seconds / windowSeconds));
}

// 20·log10 of a linear level; −120 when it is not above `floor`.
inline double levelDB(double linear, double floor = 0.0000001) {
    return linear > floor ? 20.0 * std::log10(linear) : -120.0;
}

}  // namespace korvel::routing

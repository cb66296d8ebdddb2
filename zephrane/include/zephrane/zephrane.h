#pragma once

#include <string_view>

// The FCPXML document model.
namespace zephrane {

inline constexpr std::string_view kLibraryVersion = "0.1.0";

}  // namespace zephrane

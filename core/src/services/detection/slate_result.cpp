#include "core/services/detection/slate_result.h"

#include <array>
#include <utility>

namespace korvel {
namespace {

constexpr std::array<std::pair<ClapMethod, std::string_view>, 3> kRawValues{{
    {ClapMethod::audioTransient, "Audio"},
    {ClapMethod::visualSlate, "Visual"},
    {ClapMethod::manual, "Manual"},
}};

}  // namespace

std::string_view rawValue(ClapMethod method) {
    for (const auto& [value, raw] : kRawValues) {
        if (value == method) return raw;
    }
    return {};
}

std::optional<ClapMethod> clapMethodFromRawValue(std::string_view raw) {
    for (const auto& [value, text] : kRawValues) {
        if (text == raw) return value;
    }
    return std::nullopt;
}

}  // namespace korvel

#include "zephrane/model/adjust/numbered_mode.h"

#include "zephrane/extensions/number_format.h"

namespace zephrane {

std::optional<std::int64_t> modeTextNumber(std::string_view text) {
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits == 0) return std::nullopt;
    const std::string_view rest = text.substr(digits);
    if (!rest.empty()) {
        // " (" name ")" with a name of at least one character and no ")".
        if (rest.size() < 4 || rest.substr(0, 2) != " (" || rest.back() != ')') return std::nullopt;
        const std::string_view name = rest.substr(2, rest.size() - 3);
        if (name.find(')') != std::string_view::npos) return std::nullopt;
    }
    return parseInteger(text.substr(0, digits));
}

}  // namespace zephrane

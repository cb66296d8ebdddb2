#pragma once

#include <cmath>
#include <string>

#include "zephrane/extensions/number_format.h"

namespace zephrane {

// The document's decimal text of a number, with "inf", "-inf" and "nan" for the values the
// format has no number for, so that a display text always exists.
inline std::string decimalTextOrSymbol(double value) {
    if (auto text = formatDecimal(value)) {
        return *text;
    }
    return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
}

}  // namespace zephrane

#pragma once
// Locale-independent number texts of the document format.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zephrane {

/// POSIX decimal text with no grouping, at most `maxFractionDigits` (<= 40) fraction digits,
/// rounded on the exact binary value with ties away from zero, trailing zeros dropped:
/// 2.0 -> "2", 1.0/3 -> "0.3333333333", 1.0/2048 -> "0.0004882813". A value that rounds to
/// zero is written "0". Non-finite values have no text (nothing is returned).
std::optional<std::string> formatDecimal(double value, int maxFractionDigits = 10);

/// Whole-number text: optional "+" or "-", then digits 0-9 only; nothing on overflow or any
/// other character.
std::optional<std::int64_t> parseInteger(std::string_view text);

/// strtod in the "C" locale over the whole text; nothing for the empty text, a text that
/// starts with NUL or white space, or trailing characters. Infinities and NaN are returned
/// as read; callers decide whether to accept them.
std::optional<double> parseDouble(std::string_view text);
/// parseDouble for values that must be finite: "inf", "nan" and overflowing texts give nothing.
std::optional<double> parseFiniteDouble(std::string_view text);
std::optional<float> parseFloat(std::string_view text);

}  // namespace zephrane

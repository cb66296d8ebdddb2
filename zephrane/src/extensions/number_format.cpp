#include "zephrane/extensions/number_format.h"

#include <gmpxx.h>
#include <locale.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace zephrane {

std::optional<std::string> formatDecimal(double value, int maxFractionDigits) {
    if (!std::isfinite(value)) return std::nullopt;
    if (maxFractionDigits < 0) maxFractionDigits = 0;
    if (maxFractionDigits > 40) maxFractionDigits = 40;
    const bool negative = std::signbit(value);
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent);
    // |value| = mantissa * 2^(exponent - 53), exactly.
    mpz_class mantissa;
    mpz_set_d(mantissa.get_mpz_t(), std::ldexp(fraction, 53));
    const long binaryExponent = static_cast<long>(exponent) - 53;

    mpz_class scale;
    mpz_ui_pow_ui(scale.get_mpz_t(), 10, static_cast<unsigned long>(maxFractionDigits));
    mpz_class scaled = mantissa * scale;
    if (binaryExponent >= 0) {
        scaled <<= static_cast<mp_bitcnt_t>(binaryExponent);
    } else {
        const auto shift = static_cast<mp_bitcnt_t>(-binaryExponent);
        mpz_class quotient = scaled >> shift;
        mpz_class remainder = scaled - (quotient << shift);
        // Ties away from zero: round up when the remainder is at least half the divisor.
        if ((remainder << 1) >= (mpz_class(1) << shift)) quotient += 1;
        scaled = quotient;
    }
    if (scaled == 0) return std::string("0");

    std::string digits = scaled.get_str();
    const auto fractionDigits = static_cast<std::size_t>(maxFractionDigits);
    if (digits.size() <= fractionDigits) digits.insert(0, fractionDigits + 1 - digits.size(), '0');
    std::string integerPart = digits.substr(0, digits.size() - fractionDigits);
    std::string fractionPart = digits.substr(digits.size() - fractionDigits);
    while (!fractionPart.empty() && fractionPart.back() == '0') fractionPart.pop_back();
    std::string text = negative ? "-" : "";
    text += integerPart;
    if (!fractionPart.empty()) text += "." + fractionPart;
    return text;
}

std::optional<std::int64_t> parseInteger(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size()) return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        const int digit = c - '0';
        if (negative) {
            if (value < (std::numeric_limits<std::int64_t>::min() + digit) / 10)
                return std::nullopt;
            value = value * 10 - digit;
        } else {
            if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10)
                return std::nullopt;
            value = value * 10 + digit;
        }
    }
    return value;
}

namespace {

locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

bool startsUnreadable(std::string_view text) {
    if (text.empty()) return true;
    switch (text.front()) {
        case '\0':
        case '\t':
        case '\n':
        case '\v':
        case '\f':
        case '\r':
        case ' ':
            return true;
        default:
            return false;
    }
}

template <class T, class Convert>
std::optional<T> parseWhole(std::string_view text, Convert convert) {
    if (startsUnreadable(text)) return std::nullopt;
    const std::string copy(text);  // strtod needs a terminated text; an inner NUL stops it early
    char* end = nullptr;
    const T value = convert(copy.c_str(), &end, cLocale());
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<double> parseDouble(std::string_view text) {
    return parseWhole<double>(text, strtod_l);
}
std::optional<double> parseFiniteDouble(std::string_view text) {
    std::optional<double> value = parseDouble(text);
    if (value && !std::isfinite(*value)) return std::nullopt;
    return value;
}
std::optional<float> parseFloat(std::string_view text) { return parseWhole<float>(text, strtof_l); }

}  // namespace zephrane

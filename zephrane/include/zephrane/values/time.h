#pragma once

#include <gmpxx.h>

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "zephrane/xml/xml_context.h"

namespace zephrane {

enum class FrameSampling : int;

// An exact number of seconds, held as a fraction in lowest terms with a positive denominator,
// so that frame durations such as 1001/30000 s add up without drift. Its text form is the
// FCPXML time: a numerator, an optional "/" and denominator, and "s" ("1001/30000s", "5s").
//
// A zero denominator never forms a time: the constructors, the reciprocal of zero and every
// division by zero throw std::domain_error.
class Time {
  public:
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Time";

    Time() = default;  // zero
    explicit Time(mpq_class value);
    Time(std::int64_t numerator, std::int64_t denominator);

    // The time written in `text`, which must be a time text and nothing else; a numerator or
    // denominator beyond the signed 64-bit range, or a zero denominator, is not a time.
    static std::optional<Time> parse(std::string_view text);
    // A time written in the program: a text that is not a time gives zero.
    static Time literal(std::string_view text);
    // A time decoded from stored data: a text that is not a time throws std::invalid_argument
    // "Invalid time format".
    static Time decode(std::string_view text);

    // Attribute text form (the FCPXML time text; never absent).
    static std::optional<Time> fromAttributeValue(std::string_view text, const XMLContext& context);
    std::optional<std::string> attributeValue(const XMLContext& context) const;

    const mpq_class& value() const { return value_; }
    mpz_class numerator() const { return value_.get_num(); }
    mpz_class denominator() const { return value_.get_den(); }

    std::string description() const;
    double toDouble() const { return value_.get_d(); }
    float toFloat() const { return static_cast<float>(toDouble()); }
    Time reciprocal() const;
    Time magnitude() const;
    bool isZero() const { return sgn(value_) == 0; }

    // Snaps the time to a whole number of frame durations: nearest-neighbour sampling rounds to
    // the nearest frame (exact halves away from zero); every other sampling truncates toward zero.
    Time toFrame(const Time& frameDuration, FrameSampling sampling) const;

    // Named durations, each made once on first use.
    static const Time& zero();
    static const Time& second();
    static const Time& minute();
    static const Time& hour();
    static const Time& frameAt23_98fps();
    static const Time& frameAt24fps();
    static const Time& frameAt25fps();
    static const Time& frameAt29_97fps();
    static const Time& frameAt30fps();
    static const Time& frameAt47_95fps();
    static const Time& frameAt48fps();
    static const Time& frameAt50fps();
    static const Time& frameAt59_94fps();
    static const Time& frameAt60fps();
    static const Time& frameAt90fps();
    static const Time& frameAt100fps();
    static const Time& frameAt119_88fps();
    static const Time& frameAt120fps();
    static const Time& sampleAt48kHz();
    static const Time& sampleAt44_1kHz();

    Time operator-() const { return Time(mpq_class(-value_)); }
    Time& operator+=(const Time& other);
    Time& operator-=(const Time& other);
    Time& operator*=(const mpq_class& factor);
    Time& operator/=(const mpq_class& divisor);

    friend bool operator==(const Time& a, const Time& b) { return a.value_ == b.value_; }
    friend std::strong_ordering operator<=>(const Time& a, const Time& b) {
        const int c = cmp(a.value_, b.value_);
        return c < 0 ? std::strong_ordering::less
                     : (c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
    }

  private:
    mpq_class value_{0};
};

Time operator+(const Time& a, const Time& b);
Time operator-(const Time& a, const Time& b);
Time operator*(const Time& t, const mpq_class& factor);
Time operator*(const mpq_class& factor, const Time& t);
Time operator*(const Time& t, std::int64_t factor);
Time operator*(std::int64_t factor, const Time& t);
Time operator/(const Time& t, const mpq_class& divisor);
Time operator/(const Time& t, std::int64_t divisor);
// A time divided by a time is a pure number.
mpq_class operator/(const Time& a, const Time& b);

// Integer quotient of a / b truncated toward zero, and the remainder a - quotient * b, which
// carries the sign of a. Throws std::domain_error when b is zero.
std::pair<mpz_class, mpq_class> quotientAndRemainder(const mpq_class& a, const mpq_class& b);

// The fraction n/1 of a machine integer.
mpq_class fractionOf(std::int64_t n);
// The integer as a signed 64-bit number when it fits.
std::optional<std::int64_t> toInt64(const mpz_class& n);

}  // namespace zephrane

template <>
struct std::hash<zephrane::Time> {
    std::size_t operator()(const zephrane::Time& time) const noexcept;
};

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
struct TimeArithmetic;

// An exact number of seconds, held as a fraction in lowest terms with a positive denominator,
// so that frame durations such as 1001/30000 s add up without drift. Its text form is the
// FCPXML time: a numerator, an optional "/" and denominator, and "s" ("1001/30000s", "5s").
//
// A fraction whose numerator and denominator fit 64 bits (every time a document holds, and
// nearly every one computed) is kept in the value itself and computed on with exact, checked
// machine arithmetic; a result beyond that range moves to an arbitrary-precision fraction on
// the heap, and back as soon as a result fits again. The two forms never hold the same number,
// so equality, ordering, hashing and the text do not depend on the form.
//
// A zero denominator never forms a time: the constructors, the reciprocal of zero and every
// division by zero throw std::domain_error.
class Time {
  public:
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Time";

    Time() noexcept : num_(0), den_(1) {}  // zero
    explicit Time(const mpq_class& value);
    Time(std::int64_t numerator, std::int64_t denominator);
    Time(const Time& other);
    Time(Time&& other) noexcept : num_(0), den_(other.den_) {
        if (den_ == 0) large_ = other.large_;
        else num_ = other.num_;
        other.num_ = 0;
        other.den_ = 1;
    }
    Time& operator=(const Time& other);
    Time& operator=(Time&& other) noexcept;
    ~Time() {
        if (den_ == 0) releaseLarge();
    }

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

    mpq_class value() const;
    mpz_class numerator() const;
    mpz_class denominator() const;
    // The numerator and denominator as machine integers, when both fit 64 bits.
    std::optional<std::pair<std::int64_t, std::int64_t>> smallFraction() const {
        if (den_ == 0) return std::nullopt;
        return std::pair{num_, den_};
    }

    std::string description() const;
    // The nearest double toward zero.
    double toDouble() const;
    float toFloat() const { return static_cast<float>(toDouble()); }
    Time reciprocal() const;
    Time magnitude() const;
    bool isZero() const { return den_ != 0 && num_ == 0; }
    // -1, 0 or 1.
    int sign() const;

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

    Time operator-() const;
    Time& operator+=(const Time& other);
    Time& operator-=(const Time& other);
    Time& operator*=(const mpq_class& factor);
    Time& operator/=(const mpq_class& divisor);

    friend bool operator==(const Time& a, const Time& b) {
        if (a.den_ != 0 && b.den_ != 0) return a.num_ == b.num_ && a.den_ == b.den_;
        // A small and a large fraction never hold the same number.
        return a.den_ == 0 && b.den_ == 0 && largeEqual(a, b);
    }
    friend std::strong_ordering operator<=>(const Time& a, const Time& b) {
        const int c = compare(a, b);
        return c < 0 ? std::strong_ordering::less
                     : (c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
    }

  private:
    friend struct std::hash<Time>;
    friend struct TimeArithmetic;

    static int compare(const Time& a, const Time& b);
    static bool largeEqual(const Time& a, const Time& b);
    const mpq_class& large() const { return *large_; }
    void releaseLarge() noexcept;
    // Takes a fraction in lowest terms with a positive denominator.
    void assign(const mpq_class& value);

    // A small fraction: num_ / den_ with den_ > 0. A large one: den_ == 0, large_ holds it.
    union {
        std::int64_t num_;
        mpq_class* large_;
    };
    std::int64_t den_;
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

#include "zephrane/values/time.h"

#include <stdexcept>

#include "zephrane/extensions/number_format.h"
#include "zephrane/extensions/value_hash.h"
#include "zephrane/values/frame_sampling.h"

namespace zephrane {

namespace {

mpq_class normalized(mpq_class value) {
    if (sgn(value.get_den()) == 0) {
        throw std::domain_error("a time cannot have a zero denominator");
    }
    value.canonicalize();
    return value;
}

void requireNonZero(const mpq_class& divisor) {
    if (sgn(divisor) == 0) {
        throw std::domain_error("a time cannot be divided by zero");
    }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

/// The length of the run of ASCII digits at the start of the text.
std::size_t digitRun(std::string_view text) {
    std::size_t length = 0;
    while (length < text.size() && isDigit(text[length])) ++length;
    return length;
}

/// Splits "[+-]<digits>[/<digits>]s" (the whole text, nothing before or after) into its
/// numerator and denominator texts; nothing for any other text.
std::optional<std::pair<std::string_view, std::optional<std::string_view>>> splitTime(
    std::string_view text) {
    const std::size_t sign = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    const std::size_t numeratorDigits = digitRun(text.substr(sign));
    if (numeratorDigits == 0) return std::nullopt;
    const std::string_view numerator = text.substr(0, sign + numeratorDigits);
    std::string_view rest = text.substr(numerator.size());
    std::optional<std::string_view> denominator;
    if (!rest.empty() && rest[0] == '/') {
        const std::size_t denominatorDigits = digitRun(rest.substr(1));
        if (denominatorDigits == 0) return std::nullopt;
        denominator = rest.substr(1, denominatorDigits);
        rest = rest.substr(1 + denominatorDigits);
    }
    if (rest != "s") return std::nullopt;
    return std::pair{numerator, denominator};
}

}  // namespace

mpq_class fractionOf(std::int64_t n) {
    mpz_class z;
    mpz_set_si(z.get_mpz_t(), static_cast<long>(n));
    return mpq_class(z);
}

std::optional<std::int64_t> toInt64(const mpz_class& n) {
    if (!mpz_fits_slong_p(n.get_mpz_t())) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(mpz_get_si(n.get_mpz_t()));
}

Time::Time(mpq_class value) : value_(normalized(std::move(value))) {}

Time::Time(std::int64_t numerator, std::int64_t denominator) {
    if (denominator == 0) {
        throw std::domain_error("a time cannot have a zero denominator");
    }
    value_ = fractionOf(numerator) / fractionOf(denominator);
}

std::optional<Time> Time::parse(std::string_view text) {
    const auto parts = splitTime(text);
    if (!parts) {
        return std::nullopt;
    }
    const auto numerator = parseInteger(parts->first);
    if (!numerator) {
        return std::nullopt;
    }
    std::int64_t denominator = 1;
    if (const auto denominatorText = parts->second) {
        const auto parsed = parseInteger(*denominatorText);
        if (!parsed || *parsed == 0) {
            return std::nullopt;
        }
        denominator = *parsed;
    }
    return Time(*numerator, denominator);
}

Time Time::literal(std::string_view text) { return parse(text).value_or(Time()); }

Time Time::decode(std::string_view text) {
    if (auto time = parse(text)) {
        return *time;
    }
    throw std::invalid_argument("Invalid time format");
}

std::optional<Time> Time::fromAttributeValue(std::string_view text, const XMLContext&) {
    return parse(text);
}

std::optional<std::string> Time::attributeValue(const XMLContext&) const { return description(); }

std::string Time::description() const {
    if (value_.get_den() == 1) {
        return value_.get_num().get_str(10) + "s";
    }
    return value_.get_num().get_str(10) + "/" + value_.get_den().get_str(10) + "s";
}

Time Time::reciprocal() const {
    requireNonZero(value_);
    return Time(mpq_class(1) / value_);
}

Time Time::magnitude() const { return Time(mpq_class(abs(value_))); }

Time Time::toFrame(const Time& frameDuration, FrameSampling sampling) const {
    auto [frames, rest] = quotientAndRemainder(value_, frameDuration.value_);
    if (sampling == FrameSampling::nearestNeighbor) {
        const mpq_class half = frameDuration.value_ / 2;
        if (abs(rest) >= abs(half)) {
            frames += sgn(value_) < 0 ? -1 : 1;
        }
    }
    return Time(mpq_class(frameDuration.value_ * mpq_class(frames)));
}

std::pair<mpz_class, mpq_class> quotientAndRemainder(const mpq_class& a, const mpq_class& b) {
    requireNonZero(b);
    const mpz_class numeratorA = a.get_num() * b.get_den();
    const mpz_class numeratorB = a.get_den() * b.get_num();
    const mpz_class common = a.get_den() * b.get_den();
    mpz_class quotient;
    mpz_tdiv_q(quotient.get_mpz_t(), numeratorA.get_mpz_t(), numeratorB.get_mpz_t());
    mpq_class rest(mpz_class(numeratorA - quotient * numeratorB), common);
    rest.canonicalize();
    return {quotient, rest};
}

#define ZEPHRANE_TIME_CONSTANT(name, numerator, denominator) \
    const Time& Time::name() {                               \
        static const Time value(numerator, denominator);     \
        return value;                                        \
    }

const Time& Time::zero() {
    static const Time value = literal("0s");
    return value;
}
ZEPHRANE_TIME_CONSTANT(second, 1, 1)
ZEPHRANE_TIME_CONSTANT(minute, 60, 1)
ZEPHRANE_TIME_CONSTANT(hour, 3600, 1)
ZEPHRANE_TIME_CONSTANT(frameAt23_98fps, 1001, 24000)
ZEPHRANE_TIME_CONSTANT(frameAt24fps, 1, 24)
ZEPHRANE_TIME_CONSTANT(frameAt25fps, 1, 25)
ZEPHRANE_TIME_CONSTANT(frameAt29_97fps, 1001, 30000)
ZEPHRANE_TIME_CONSTANT(frameAt30fps, 1, 30)
ZEPHRANE_TIME_CONSTANT(frameAt47_95fps, 1001, 48000)
ZEPHRANE_TIME_CONSTANT(frameAt48fps, 1, 48)
ZEPHRANE_TIME_CONSTANT(frameAt50fps, 1, 50)
ZEPHRANE_TIME_CONSTANT(frameAt59_94fps, 1001, 60000)
ZEPHRANE_TIME_CONSTANT(frameAt60fps, 1, 60)
ZEPHRANE_TIME_CONSTANT(frameAt90fps, 1, 90)
ZEPHRANE_TIME_CONSTANT(frameAt100fps, 1, 100)
ZEPHRANE_TIME_CONSTANT(frameAt119_88fps, 1001, 120000)
ZEPHRANE_TIME_CONSTANT(frameAt120fps, 1, 120)
ZEPHRANE_TIME_CONSTANT(sampleAt48kHz, 1, 48000)
ZEPHRANE_TIME_CONSTANT(sampleAt44_1kHz, 1, 44100)
#undef ZEPHRANE_TIME_CONSTANT

Time& Time::operator+=(const Time& other) {
    value_ += other.value_;
    return *this;
}

Time& Time::operator-=(const Time& other) {
    value_ -= other.value_;
    return *this;
}

Time& Time::operator*=(const mpq_class& factor) {
    value_ *= factor;
    return *this;
}

Time& Time::operator/=(const mpq_class& divisor) {
    requireNonZero(divisor);
    value_ /= divisor;
    return *this;
}

Time operator+(const Time& a, const Time& b) { return Time(mpq_class(a.value() + b.value())); }
Time operator-(const Time& a, const Time& b) { return Time(mpq_class(a.value() - b.value())); }
Time operator*(const Time& t, const mpq_class& factor) {
    return Time(mpq_class(t.value() * factor));
}
Time operator*(const mpq_class& factor, const Time& t) { return t * factor; }
Time operator*(const Time& t, std::int64_t factor) { return t * fractionOf(factor); }
Time operator*(std::int64_t factor, const Time& t) { return t * fractionOf(factor); }

Time operator/(const Time& t, const mpq_class& divisor) {
    requireNonZero(divisor);
    return Time(mpq_class(t.value() / divisor));
}

Time operator/(const Time& t, std::int64_t divisor) { return t / fractionOf(divisor); }

mpq_class operator/(const Time& a, const Time& b) {
    requireNonZero(b.value());
    return a.value() / b.value();
}

}  // namespace zephrane

std::size_t std::hash<zephrane::Time>::operator()(const zephrane::Time& time) const noexcept {
    auto hashInteger = [](mpz_srcptr n) {
        std::size_t seed = static_cast<std::size_t>(mpz_sgn(n) + 1);
        const std::size_t limbs = mpz_size(n);
        for (std::size_t i = 0; i < limbs; ++i) {
            seed = zephrane::combineHash(
                seed, static_cast<std::size_t>(mpz_getlimbn(n, static_cast<mp_size_t>(i))));
        }
        return seed;
    };
    const std::size_t numerator = hashInteger(time.value().get_num_mpz_t());
    const std::size_t denominator = hashInteger(time.value().get_den_mpz_t());
    return zephrane::combineHash(numerator, denominator);
}

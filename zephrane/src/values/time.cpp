#include "zephrane/values/time.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <numeric>
#include <stdexcept>

#include "zephrane/extensions/number_format.h"
#include "zephrane/extensions/value_hash.h"
#include "zephrane/values/frame_sampling.h"

namespace zephrane {

namespace {

static_assert(sizeof(mp_limb_t) == sizeof(std::uint64_t) && sizeof(long) == sizeof(std::int64_t),
              "a 64-bit integer is one limb and one long");

// Products of two 64-bit numbers and sums of two such products fit these.
using Wide = __int128;
using UnsignedWide = unsigned __int128;

constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();

bool fits64(Wide v) { return v >= kMin64 && v <= kMax64; }

UnsignedWide magnitudeOf(Wide v) { return v < 0 ? UnsignedWide(0) - UnsignedWide(v) : UnsignedWide(v); }
std::uint64_t magnitudeOf(std::int64_t v) {
    return v < 0 ? std::uint64_t(0) - std::uint64_t(v) : std::uint64_t(v);
}

UnsignedWide gcdOf(UnsignedWide a, UnsignedWide b) {
    while (b != 0) {
        if ((a >> 64) == 0 && (b >> 64) == 0) {
            return std::gcd(static_cast<std::uint64_t>(a), static_cast<std::uint64_t>(b));
        }
        const UnsignedWide rest = a % b;
        a = b;
        b = rest;
    }
    return a;
}

void setWide(mpz_class& target, Wide v) {
    const UnsignedWide m = magnitudeOf(v);
    mpz_set_ui(target.get_mpz_t(), static_cast<unsigned long>(m >> 64));
    mpz_mul_2exp(target.get_mpz_t(), target.get_mpz_t(), 64);
    mpz_add_ui(target.get_mpz_t(), target.get_mpz_t(), static_cast<unsigned long>(m));
    if (v < 0) mpz_neg(target.get_mpz_t(), target.get_mpz_t());
}

/// The numerator and denominator of a fraction as machine integers, when both fit.
std::optional<std::pair<std::int64_t, std::int64_t>> smallParts(const mpq_class& q) {
    if (!mpz_fits_slong_p(q.get_num_mpz_t()) || !mpz_fits_slong_p(q.get_den_mpz_t())) {
        return std::nullopt;
    }
    return std::pair{static_cast<std::int64_t>(mpz_get_si(q.get_num_mpz_t())),
                     static_cast<std::int64_t>(mpz_get_si(q.get_den_mpz_t()))};
}

void appendInteger(std::string& out, std::int64_t v) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    out.append(digits, end);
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

/// The arithmetic of times on both forms.
struct TimeArithmetic {
    static bool small(const Time& t) { return t.den_ != 0; }

    /// The time n/d (d not zero), reduced; small when it fits.
    static Time make(Wide n, Wide d) {
        if (d < 0) {
            n = -n;
            d = -d;
        }
        const UnsignedWide g = gcdOf(magnitudeOf(n), UnsignedWide(d));
        if (g > 1) {
            n /= static_cast<Wide>(g);
            d /= static_cast<Wide>(g);
        }
        Time t;
        if (fits64(n) && d <= kMax64) {
            t.num_ = static_cast<std::int64_t>(n);
            t.den_ = static_cast<std::int64_t>(d);
            return t;
        }
        mpq_class q;
        setWide(q.get_num(), n);
        setWide(q.get_den(), d);
        t.assign(q);
        return t;
    }

    /// The time of a fraction in lowest terms with a positive denominator.
    static Time of(const mpq_class& q) {
        Time t;
        t.assign(q);
        return t;
    }

    static Time sum(const Time& a, const Time& b, bool subtract) {
        if (small(a) && small(b)) {
            const Wide bn = subtract ? -Wide(b.num_) : Wide(b.num_);
            if (a.den_ == b.den_) return make(Wide(a.num_) + bn, a.den_);
            return make(Wide(a.num_) * b.den_ + bn * a.den_, Wide(a.den_) * b.den_);
        }
        return of(subtract ? mpq_class(a.value() - b.value()) : mpq_class(a.value() + b.value()));
    }

    /// t times n/d (d not zero).
    static Time scaled(const Time& t, const mpq_class& n_over_d, bool divide) {
        if (small(t)) {
            if (const auto parts = smallParts(n_over_d)) {
                const auto [n, d] = *parts;
                return divide ? make(Wide(t.num_) * d, Wide(t.den_) * n)
                              : make(Wide(t.num_) * n, Wide(t.den_) * d);
            }
        }
        return of(divide ? mpq_class(t.value() / n_over_d) : mpq_class(t.value() * n_over_d));
    }
};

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

Time::Time(const mpq_class& value) : num_(0), den_(1) {
    if (sgn(value.get_den()) == 0) {
        throw std::domain_error("a time cannot have a zero denominator");
    }
    mpq_class canonical(value);
    canonical.canonicalize();
    assign(canonical);
}

Time::Time(std::int64_t numerator, std::int64_t denominator) : num_(0), den_(1) {
    if (denominator == 0) {
        throw std::domain_error("a time cannot have a zero denominator");
    }
    *this = TimeArithmetic::make(numerator, denominator);
}

Time::Time(const Time& other) : num_(0), den_(other.den_) {
    if (den_ == 0) {
        large_ = new mpq_class(*other.large_);
    } else {
        num_ = other.num_;
    }
}

Time& Time::operator=(const Time& other) {
    if (this != &other) *this = Time(other);
    return *this;
}

Time& Time::operator=(Time&& other) noexcept {
    if (this == &other) return *this;
    if (den_ == 0) releaseLarge();
    den_ = other.den_;
    if (den_ == 0) {
        large_ = other.large_;
    } else {
        num_ = other.num_;
    }
    other.num_ = 0;
    other.den_ = 1;
    return *this;
}

void Time::releaseLarge() noexcept {
    delete large_;
    num_ = 0;
    den_ = 1;
}

void Time::assign(const mpq_class& value) {
    if (den_ == 0) releaseLarge();
    if (const auto parts = smallParts(value)) {
        num_ = parts->first;
        den_ = parts->second;
    } else {
        large_ = new mpq_class(value);
        den_ = 0;
    }
}

mpq_class Time::value() const {
    if (den_ == 0) return *large_;
    mpq_class q;
    mpz_set_si(q.get_num_mpz_t(), static_cast<long>(num_));
    mpz_set_si(q.get_den_mpz_t(), static_cast<long>(den_));
    return q;
}

mpz_class Time::numerator() const {
    return den_ == 0 ? mpz_class(large_->get_num()) : mpz_class(static_cast<long>(num_));
}

mpz_class Time::denominator() const {
    return den_ == 0 ? mpz_class(large_->get_den()) : mpz_class(static_cast<long>(den_));
}

int Time::sign() const {
    if (den_ == 0) return sgn(*large_);
    return (num_ > 0) - (num_ < 0);
}

double Time::toDouble() const {
    if (den_ == 0) return large_->get_d();
    // The same rounding as the large form: a read-only view of the fraction, no allocation.
    const mp_limb_t numeratorLimb = magnitudeOf(num_);
    const mp_limb_t denominatorLimb = static_cast<mp_limb_t>(den_);
    mpq_t view;
    mpz_roinit_n(mpq_numref(view), &numeratorLimb, num_ == 0 ? 0 : (num_ < 0 ? -1 : 1));
    mpz_roinit_n(mpq_denref(view), &denominatorLimb, 1);
    return mpq_get_d(view);
}

int Time::compare(const Time& a, const Time& b) {
    if (a.den_ != 0 && b.den_ != 0) {
        const Wide left = Wide(a.num_) * b.den_;
        const Wide right = Wide(b.num_) * a.den_;
        return (left > right) - (left < right);
    }
    return cmp(a.value(), b.value());
}

bool Time::largeEqual(const Time& a, const Time& b) { return *a.large_ == *b.large_; }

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
    if (den_ == 0) {
        if (large_->get_den() == 1) return large_->get_num().get_str(10) + "s";
        return large_->get_num().get_str(10) + "/" + large_->get_den().get_str(10) + "s";
    }
    std::string text;
    appendInteger(text, num_);
    if (den_ != 1) {
        text += '/';
        appendInteger(text, den_);
    }
    text += 's';
    return text;
}

Time Time::reciprocal() const {
    if (isZero()) throw std::domain_error("a time cannot be divided by zero");
    if (den_ != 0) return TimeArithmetic::make(den_, num_);
    return TimeArithmetic::of(mpq_class(1 / *large_));
}

Time Time::magnitude() const { return sign() < 0 ? -*this : *this; }

Time Time::operator-() const {
    if (den_ != 0) return TimeArithmetic::make(-Wide(num_), den_);
    return TimeArithmetic::of(mpq_class(-*large_));
}

Time Time::toFrame(const Time& frameDuration, FrameSampling sampling) const {
    if (den_ != 0 && frameDuration.den_ != 0 && frameDuration.num_ != 0) {
        // quotientAndRemainder in machine integers: value = a / c, frame = b / c over the
        // common denominator c, quotient a / b truncated, remainder (a - quotient * b) / c.
        const Wide a = Wide(num_) * frameDuration.den_;
        const Wide b = Wide(frameDuration.num_) * den_;
        Wide frames = a / b;
        if (sampling == FrameSampling::nearestNeighbor) {
            // |rest| >= |frame / 2|, both over c.
            if (magnitudeOf(a - frames * b) * 2 >= magnitudeOf(b)) frames += num_ < 0 ? -1 : 1;
        }
        if (fits64(frames)) return TimeArithmetic::make(frames * frameDuration.num_, frameDuration.den_);
    }
    const mpq_class own = value();
    const mpq_class frame = frameDuration.value();
    auto [frames, rest] = quotientAndRemainder(own, frame);
    if (sampling == FrameSampling::nearestNeighbor) {
        const mpq_class half = frame / 2;
        if (abs(rest) >= abs(half)) {
            frames += sgn(own) < 0 ? -1 : 1;
        }
    }
    return Time(mpq_class(frame * mpq_class(frames)));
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

Time& Time::operator+=(const Time& other) { return *this = TimeArithmetic::sum(*this, other, false); }

Time& Time::operator-=(const Time& other) { return *this = TimeArithmetic::sum(*this, other, true); }

Time& Time::operator*=(const mpq_class& factor) {
    return *this = TimeArithmetic::scaled(*this, factor, false);
}

Time& Time::operator/=(const mpq_class& divisor) {
    requireNonZero(divisor);
    return *this = TimeArithmetic::scaled(*this, divisor, true);
}

Time operator+(const Time& a, const Time& b) { return TimeArithmetic::sum(a, b, false); }
Time operator-(const Time& a, const Time& b) { return TimeArithmetic::sum(a, b, true); }
Time operator*(const Time& t, const mpq_class& factor) {
    return TimeArithmetic::scaled(t, factor, false);
}
Time operator*(const mpq_class& factor, const Time& t) { return t * factor; }
Time operator*(const Time& t, std::int64_t factor) {
    if (const auto parts = t.smallFraction()) return TimeArithmetic::make(Wide(parts->first) * factor, parts->second);
    return t * fractionOf(factor);
}
Time operator*(std::int64_t factor, const Time& t) { return t * factor; }

Time operator/(const Time& t, const mpq_class& divisor) {
    requireNonZero(divisor);
    return TimeArithmetic::scaled(t, divisor, true);
}

Time operator/(const Time& t, std::int64_t divisor) {
    if (divisor == 0) throw std::domain_error("a time cannot be divided by zero");
    if (const auto parts = t.smallFraction()) return TimeArithmetic::make(parts->first, Wide(parts->second) * divisor);
    return t / fractionOf(divisor);
}

mpq_class operator/(const Time& a, const Time& b) {
    if (b.isZero()) throw std::domain_error("a time cannot be divided by zero");
    return a.value() / b.value();
}

}  // namespace zephrane

std::size_t std::hash<zephrane::Time>::operator()(const zephrane::Time& time) const noexcept {
    // The hash of the integers' limbs: a small fraction hashes as its large form would.
    auto hashInteger = [](mpz_srcptr n) {
        std::size_t seed = static_cast<std::size_t>(mpz_sgn(n) + 1);
        const std::size_t limbs = mpz_size(n);
        for (std::size_t i = 0; i < limbs; ++i) {
            seed = zephrane::combineHash(
                seed, static_cast<std::size_t>(mpz_getlimbn(n, static_cast<mp_size_t>(i))));
        }
        return seed;
    };
    auto hashSmall = [](std::int64_t n) {
        std::size_t seed = static_cast<std::size_t>((n > 0) - (n < 0) + 1);
        if (n != 0) seed = zephrane::combineHash(seed, static_cast<std::size_t>(zephrane::magnitudeOf(n)));
        return seed;
    };
    if (time.den_ != 0) return zephrane::combineHash(hashSmall(time.num_), hashSmall(time.den_));
    const std::size_t numerator = hashInteger(time.large_->get_num_mpz_t());
    const std::size_t denominator = hashInteger(time.large_->get_den_mpz_t());
    return zephrane::combineHash(numerator, denominator);
}

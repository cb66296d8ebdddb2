// Every operation of Time against a plain arbitrary-precision fraction, on random fractions
// of every size a 64-bit numerator and denominator allow and past them: the results hold the
// same number, print the same text, compare and hash alike, whichever form they are kept in.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "zephrane/extensions/value_hash.h"
#include "zephrane/values/frame_sampling.h"
#include "zephrane/values/time.h"

namespace zephrane {
namespace {

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

mpz_class integer(std::int64_t v) {
    mpz_class z;
    mpz_set_si(z.get_mpz_t(), static_cast<long>(v));
    return z;
}

mpq_class fraction(std::int64_t n, std::int64_t d) {
    mpq_class q(integer(n), integer(d));
    q.canonicalize();
    return q;
}

// The text, hash and rounding of the plain fraction, as a time of it must give them.
std::string referenceText(const mpq_class& q) {
    if (q.get_den() == 1) return q.get_num().get_str(10) + "s";
    return q.get_num().get_str(10) + "/" + q.get_den().get_str(10) + "s";
}

std::size_t referenceHash(const mpq_class& q) {
    auto hashInteger = [](mpz_srcptr n) {
        std::size_t seed = static_cast<std::size_t>(mpz_sgn(n) + 1);
        for (std::size_t i = 0; i < mpz_size(n); ++i)
            seed = combineHash(seed, static_cast<std::size_t>(mpz_getlimbn(n, static_cast<mp_size_t>(i))));
        return seed;
    };
    return combineHash(hashInteger(q.get_num_mpz_t()), hashInteger(q.get_den_mpz_t()));
}

mpq_class referenceFrame(const mpq_class& value, const mpq_class& frame, FrameSampling sampling) {
    const mpz_class a = value.get_num() * frame.get_den();
    const mpz_class b = value.get_den() * frame.get_num();
    mpz_class frames;
    mpz_tdiv_q(frames.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
    if (sampling == FrameSampling::nearestNeighbor) {
        mpq_class rest(mpz_class(a - frames * b), mpz_class(value.get_den() * frame.get_den()));
        rest.canonicalize();
        if (abs(rest) >= abs(mpq_class(frame / 2))) frames += sgn(value) < 0 ? -1 : 1;
    }
    return frame * mpq_class(frames);
}

void expectSame(const Time& time, const mpq_class& reference) {
    EXPECT_EQ(time.value(), reference);
    EXPECT_EQ(time.description(), referenceText(reference));
    EXPECT_EQ(std::hash<Time>{}(time), referenceHash(reference));
    EXPECT_EQ(time, Time(reference));
    EXPECT_EQ(time.isZero(), sgn(reference) == 0);
    EXPECT_EQ(time.sign(), sgn(reference));
    EXPECT_EQ(time.toDouble(), reference.get_d());
    const bool small = mpz_fits_slong_p(reference.get_num_mpz_t()) &&
                       mpz_fits_slong_p(reference.get_den_mpz_t());
    EXPECT_EQ(time.smallFraction().has_value(), small);
    if (small) {
        EXPECT_EQ(Time::parse(referenceText(reference)), time);
    }
}

// Numbers at the edges of 64 bits, of 32 bits and of frame rates, and random ones of
// every length.
std::vector<std::int64_t> interestingIntegers(std::mt19937_64& random) {
    std::vector<std::int64_t> values = {0,    1,    -1,         2,          -2,
                                        1001, 30000, 24000,     48000,      3600 * 24000,
                                        kMax, kMin,  kMax - 1,  kMin + 1,   std::int64_t{1} << 62,
                                        -(std::int64_t{1} << 62), std::int64_t{1} << 32,
                                        (std::int64_t{1} << 32) - 1, 3037000499, -3037000500};
    for (int i = 0; i < 40; ++i) {
        const int bits = static_cast<int>(random() % 64);
        std::int64_t v = static_cast<std::int64_t>(random() >> (63 - bits));
        if (random() % 2) v = -v;
        values.push_back(v);
    }
    return values;
}

TEST(TimeReferenceTest, EveryOperationMatchesAPlainFraction) {
    std::mt19937_64 random(20261215);
    const std::vector<std::int64_t> integers = interestingIntegers(random);
    std::vector<std::pair<Time, mpq_class>> times;
    for (std::size_t i = 0; i < integers.size(); ++i) {
        for (std::size_t j = 0; j < integers.size(); j += 3) {
            const std::int64_t d = integers[(i * 7 + j) % integers.size()];
            if (d == 0) continue;
            times.emplace_back(Time(integers[i], d), fraction(integers[i], d));
        }
    }
    // Beyond 64 bits, and a large fraction that reduces to a small one.
    const mpq_class huge(mpz_class("340282366920938463463374607431768211457"), mpz_class(3));
    times.emplace_back(Time(huge), huge);
    times.emplace_back(Time(mpq_class(mpz_class("36893488147419103232"), mpz_class("18446744073709551616"))),
                       mpq_class(2));
    for (const auto& [time, reference] : times) expectSame(time, reference);

    for (int round = 0; round < 4000; ++round) {
        const auto& [a, qa] = times[random() % times.size()];
        const auto& [b, qb] = times[random() % times.size()];
        const std::int64_t factor = integers[random() % integers.size()];
        SCOPED_TRACE(a.description() + " and " + b.description() + ", " + std::to_string(factor));
        expectSame(a + b, qa + qb);
        expectSame(a - b, qa - qb);
        expectSame(-a, mpq_class(-qa));
        expectSame(a.magnitude(), mpq_class(abs(qa)));
        Time sum = a;
        sum += b;
        sum -= a;
        expectSame(sum, qb);
        expectSame(a * factor, qa * integer(factor));
        expectSame(a * qb, qa * qb);
        EXPECT_EQ(a == b, qa == qb);
        EXPECT_EQ(a < b, qa < qb);
        EXPECT_EQ(a <=> b == 0, cmp(qa, qb) == 0);
        if (factor != 0) expectSame(a / factor, qa / integer(factor));
        if (sgn(qb) != 0) {
            expectSame(a / qb, qa / qb);
            EXPECT_EQ(a / b, qa / qb);
            for (auto sampling : {FrameSampling::floor, FrameSampling::nearestNeighbor}) {
                expectSame(a.toFrame(b, sampling), referenceFrame(qa, qb, sampling));
            }
        } else {
            EXPECT_THROW(a / b, std::domain_error);
            EXPECT_THROW(a.toFrame(b, FrameSampling::floor), std::domain_error);
        }
        if (sgn(qa) != 0) {
            expectSame(a.reciprocal(), mpq_class(1 / qa));
        }
        // Copies and moves keep the value, in either form.
        Time copy = a;
        Time moved = std::move(copy);
        copy = b;
        expectSame(moved, qa);
        expectSame(copy, qb);
        if (HasFailure()) break;
    }
}

}  // namespace
}  // namespace zephrane

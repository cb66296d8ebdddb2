#include "services/smart_audio/take_statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace korvel {
namespace {

namespace S = take_statistics;

// The values handed out as the statistics read a take's entries: again for every pass.
auto visiting(const std::vector<float>& values, int* passes = nullptr) {
    return [&values, passes](auto&& visit) {
        if (passes) ++*passes;
        for (const float v : values) visit(v);
    };
}

struct ValueSet {
    std::string what;
    std::vector<float> values;
};

// Random values of every kind the measures hold and some they never do, with many ties.
std::vector<ValueSet> valueSets() {
    std::mt19937 random(3301);
    std::uniform_real_distribution<float> unit(0, 1);
    std::uniform_int_distribution<int> few(0, 6);
    auto make = [&](size_t n, auto value) {
        std::vector<float> out(n);
        for (float& v : out) v = value();
        return out;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float tiny = std::numeric_limits<float>::denorm_min();
    return {
        {"one value", {0.25f}},
        {"all equal", std::vector<float>(50, 0.125f)},
        {"levels", make(3001, [&] { return std::pow(10.0f, -6 * unit(random)); })},
        {"few levels, many ties",
         make(2000, [&] { return 0.001f * static_cast<float>(few(random)); })},
        {"digital silence and both zeros",
         make(700,
              [&] { return few(random) < 3 ? (few(random) % 2 ? 0.0f : -0.0f) : unit(random); })},
        {"signs, infinities and denormals",
         make(1500,
              [&] {
                  const float kinds[] = {
                      -inf, inf, tiny, -tiny, -1e30f, 1e-38f, unit(random) - 0.5f};
                  return kinds[few(random)];
              })},
        {"crest factors", make(999, [&] { return 20.0f * std::log10(1 + 9 * unit(random)); })},
    };
}

// The value at each position is the one nth_element puts there, found by counting passes
// whose number does not grow with the values.
TEST(TakeStatisticsTest, NthSmallestIsTheValueNthElementFinds) {
    for (const ValueSet& set : valueSets()) {
        std::vector<float> sorted = set.values;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        for (const size_t position : {size_t{0}, n / 5, n / 2, n * 9 / 10, n - 1}) {
            std::vector<float> reference = set.values;
            std::nth_element(reference.begin(),
                             reference.begin() + static_cast<std::ptrdiff_t>(position),
                             reference.end());
            int passes = 0;
            const float found = S::nthSmallest(position, visiting(set.values, &passes));
            EXPECT_EQ(found, reference[position]) << set.what << " at " << position;
            EXPECT_EQ(found, sorted[position]) << set.what << " at " << position;
            EXPECT_LE(passes, 3) << set.what;
        }
    }
}

// The quietest values summed in ascending order give the sum of the sorted values to the bit,
// however the stretches fall across runs of equal values.
TEST(TakeStatisticsTest, SumOfSmallestIsTheSortedSumToTheBit) {
    for (const ValueSet& set : valueSets()) {
        std::vector<float> sorted = set.values;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        for (const size_t count : {size_t{1}, n / 4, n / 2, n}) {
            if (count == 0) continue;
            const float expected = std::accumulate(
                sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(count), 0.0f);
            for (const size_t stretch : {1 + count / 40, 1 + count / 7, size_t{64}, size_t{4096}}) {
                const float sum = S::sumOfSmallest(count, visiting(set.values), stretch);
                EXPECT_EQ(std::bit_cast<uint32_t>(sum), std::bit_cast<uint32_t>(expected))
                    << set.what << ": " << count << " values in stretches of " << stretch << ", "
                    << sum << " against " << expected;
            }
        }
    }
}

TEST(TakeStatisticsTest, OrderKeysKeepTheValuesOrder) {
    std::vector<float> values{-std::numeric_limits<float>::infinity(),
                              -2.5f,
                              -1e-40f,
                              -0.0f,
                              0.0f,
                              1e-40f,
                              1e-7f,
                              0.5f,
                              3e38f,
                              std::numeric_limits<float>::infinity()};
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(std::bit_cast<uint32_t>(S::fromOrderKey(S::orderKey(values[i]))),
                  std::bit_cast<uint32_t>(values[i]));
        if (i > 0) {
            EXPECT_LT(S::orderKey(values[i - 1]), S::orderKey(values[i])) << values[i];
        }
    }
}

}  // namespace
}  // namespace korvel

#include "core/platform/lazy_library.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/lazy_libraries.h"

// zlib is not linked into the tests; its version function is reached through a trampoline of
// our own, as the program reaches FFmpeg or libcurl.
extern "C" const char* zlibVersion();
KORVEL_LAZY_SYMBOL(zlibVersion)

namespace korvel::lazy_library_test {

const korvel::lazy::Symbol kZlibSymbols[] = {KORVEL_LAZY_ENTRY(zlibVersion)};

TEST(LazyLibrary, CallsReachTheLibraryOnceItIsLoaded) {
    const korvel::lazy::LazyLibrary zlib("compression", {{"libz-missing.so.9", "libz.so.1"}},
                                         kZlibSymbols);
    // Loading from several threads at once loads once and succeeds for all of them.
    std::vector<std::thread> threads;
    std::vector<char> loaded(4, 0);
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        threads.emplace_back([&, i] { loaded[i] = zlib.load(); });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(loaded, std::vector<char>(4, 1));
    EXPECT_EQ(zlib.problem(), "");
    EXPECT_EQ(std::string(zlibVersion()).substr(0, 2), "1.");
}

TEST(LazyLibrary, AMissingLibraryOrFunctionIsReportedWithTheFeature) {
    const korvel::lazy::Symbol none[] = {{"zlibVersion", nullptr}};
    const korvel::lazy::LazyLibrary missing("video decoding", {{"libkorvel-missing.so.1"}}, none);
    EXPECT_FALSE(missing.load());
    EXPECT_NE(missing.problem().find("libkorvel-missing.so.1"), std::string::npos);
    try {
        missing.require();
        FAIL() << "no exception";
    } catch (const korvel::lazy::LibraryUnavailable& e) {
        EXPECT_NE(std::string(e.what()).find("video decoding is not available"), std::string::npos);
    }

    void* slot = nullptr;
    const korvel::lazy::Symbol absent[] = {{"korvel_no_such_function", &slot}};
    const korvel::lazy::LazyLibrary partial("compression", {{"libz.so.1"}}, absent);
    EXPECT_FALSE(partial.load());
    EXPECT_NE(partial.problem().find("korvel_no_such_function"), std::string::npos);
    EXPECT_EQ(slot, nullptr);  // all or nothing
}

TEST(LazyLibraryDeathTest, AFunctionCalledBeforeLoadingStopsWithItsName) {
    // A fresh slot, as before any load.
    void* const saved = korvel_slot_zlibVersion;
    EXPECT_DEATH(
        {
            korvel_slot_zlibVersion = reinterpret_cast<void*>(&korvel_missing_zlibVersion);
            zlibVersion();
        },
        "zlibVersion was called before its library was loaded");
    korvel_slot_zlibVersion = saved;
}

}  // namespace korvel::lazy_library_test

// zlib's checksum and the C library's fused multiply-add and ldexp, reached through slots that bind on
// their first call: whole-number and pointer arguments, and floating-point ones, arrive as the
// caller passed them, also when several threads make the first call at once.
extern "C" unsigned long crc32(unsigned long crc, const unsigned char* bytes, unsigned length);
KORVEL_LAZY_SYMBOL_BOUND_ON_CALL(crc32)
KORVEL_LAZY_SYMBOL_BOUND_ON_CALL(fma)
KORVEL_LAZY_SYMBOL_BOUND_ON_CALL(ldexp)

namespace korvel::lazy_library_test {

const korvel::lazy::Symbol kBoundSymbols[] = {KORVEL_LAZY_ENTRY(crc32) KORVEL_LAZY_ENTRY(fma)
                                                   KORVEL_LAZY_ENTRY(ldexp)};

// The checksum as zlib defines it, bit by bit.
unsigned long plainCrc32(const std::vector<unsigned char>& bytes) {
    unsigned long crc = 0xFFFFFFFFul;
    for (const unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320ul & (0ul - (crc & 1ul)));
    }
    return crc ^ 0xFFFFFFFFul;
}

TEST(LazyLibrary, AFunctionBoundOnItsFirstCallGetsItsArguments) {
    const korvel::lazy::LazyLibrary library("checksums", {{"libz.so.1"}, {"libm.so.6"}},
                                            kBoundSymbols);
    std::vector<std::thread> threads;
    std::vector<char> right(8, 0);
    for (std::size_t t = 0; t < right.size(); ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 random(static_cast<unsigned>(t));
            bool all = true;
            for (int round = 0; round < 50; ++round) {
                std::vector<unsigned char> bytes(random() % 300);
                for (auto& byte : bytes) byte = static_cast<unsigned char>(random());
                all = all && crc32(0, bytes.data(), static_cast<unsigned>(bytes.size())) ==
                                 plainCrc32(bytes);
                // Small whole numbers: the product and sum are exact either way.
                const double x = static_cast<double>(random() % 1000) - 500;
                const double y = static_cast<double>(random() % 1000) / 8;
                const double z = static_cast<double>(random() % 1000) / 4;
                all = all && fma(x, y, z) == x * y + z;
                const int exponent = static_cast<int>(random() % 40) - 20;
                all = all && ldexp(x, exponent) == x * std::exp2(exponent);
            }
            right[t] = all;
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(right, std::vector<char>(8, 1));
    EXPECT_EQ(library.problem(), "");
}

TEST(LazyLibraryDeathTest, ALibraryMissingAtTheFirstCallEndsTheRunWithTheReason) {
    const korvel::lazy::Symbol symbols[] = {KORVEL_LAZY_ENTRY(crc32)};
    const auto callWithoutTheLibrary = [&] {
        // A fresh slot, as before the first call.
        korvel_slot_crc32 = reinterpret_cast<void*>(&korvel_bind_crc32);
        const korvel::lazy::LazyLibrary missing("checksums", {{"libkorvel-missing.so.1"}},
                                                symbols);
        crc32(0, nullptr, 0);
    };
    EXPECT_EXIT(callWithoutTheLibrary(),
        ::testing::ExitedWithCode(1), "checksums is not available: .*libkorvel-missing.so.1");
}

// A name in a library's list that the installed library lacks fails every call into it, so each
// list is checked against the library whole. These four are the text and number libraries that
// every start used to load: the iXML reader, case folding and the document model need them.
TEST(LazyLibrary, TheTextAndNumberLibrariesHoldEveryFunctionListed) {
    for (const auto library : {&korvel::lazy::xmlText, &korvel::lazy::unicode,
                               &korvel::lazy::exactNumbers, &korvel::lazy::patterns}) {
        EXPECT_TRUE(library().load()) << library().feature() << ": " << library().problem();
    }
}

}  // namespace korvel::lazy_library_test

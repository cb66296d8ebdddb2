#include "platform/lazy_library.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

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

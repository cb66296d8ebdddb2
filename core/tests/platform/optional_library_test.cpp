#include "platform/optional_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <tesseract/version.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/curl_library.h"
#include "platform/ffmpeg_library.h"
#include "platform/keyring_library.h"
#include "platform/tesseract_library.h"

// zlib is not linked into the tests: its functions are reached through a table of our own, as
// the program reaches FFmpeg or libcurl.
extern "C" {
const char* zlibVersion();
unsigned long crc32(unsigned long crc, const unsigned char* bytes, unsigned length);
// No library has it.
int korvel_no_such_function(int);
}

namespace korvel::optional_library_test {

#define KORVEL_TEST_ZLIB_FUNCTIONS(X) X(zlibVersion) X(crc32)
struct Zlib {
    KORVEL_LIBRARY_TABLE(KORVEL_TEST_ZLIB_FUNCTIONS)
};

// A table naming a function zlib does not have, after one it has.
#define KORVEL_TEST_PARTIAL_FUNCTIONS(X) X(zlibVersion) X(korvel_no_such_function)
struct Partial {
    KORVEL_LIBRARY_TABLE(KORVEL_TEST_PARTIAL_FUNCTIONS)
};

// The checksum as zlib defines it, bit by bit.
unsigned long plainCrc32(const std::vector<unsigned char>& bytes) {
    unsigned long crc = 0xFFFFFFFFul;
    for (const unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320ul & (0ul - (crc & 1ul)));
    }
    return crc ^ 0xFFFFFFFFul;
}

TEST(OptionalLibrary, TheTableIsEmptyUntilLoadedAndThenReachesTheLibrary) {
    // The first name that opens is used.
    const lazy::OptionalLibrary<Zlib> zlib("compression", {{"libz-missing.so.9", "libz.so.1"}});
    EXPECT_EQ(zlib.functions().zlibVersion, nullptr);
    EXPECT_EQ(zlib.functions().crc32, nullptr);
    // Loading from several threads at once loads once, and each thread then calls through the
    // filled table.
    std::vector<std::thread> threads;
    std::vector<char> right(8, 0);
    for (std::size_t t = 0; t < right.size(); ++t) {
        threads.emplace_back([&, t] {
            const Zlib& calls = zlib.require();
            std::mt19937 random(static_cast<unsigned>(t));
            bool all = true;
            for (int round = 0; round < 50; ++round) {
                std::vector<unsigned char> bytes(random() % 300);
                for (auto& byte : bytes) byte = static_cast<unsigned char>(random());
                all = all && calls.crc32(0, bytes.data(), static_cast<unsigned>(bytes.size())) ==
                                 plainCrc32(bytes);
            }
            right[t] = all;
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(right, std::vector<char>(8, 1));
    EXPECT_EQ(zlib.problem(), "");
    EXPECT_EQ(&zlib.require(), &zlib.functions());
    EXPECT_EQ(std::string(zlib.functions().zlibVersion()).substr(0, 2), "1.");
    EXPECT_NE(zlib.address("zlibVersion"), nullptr);
    EXPECT_EQ(zlib.address("korvel_no_such_function"), nullptr);
}

TEST(OptionalLibrary, AMissingLibraryOrFunctionIsReportedWithTheFeatureAndFillsNothing) {
    const lazy::OptionalLibrary<Zlib> missing("video decoding", {{"libkorvel-missing.so.1"}});
    EXPECT_FALSE(missing.load());
    EXPECT_NE(missing.problem().find("libkorvel-missing.so.1"), std::string::npos)
        << missing.problem();
    try {
        missing.require();
        FAIL() << "no exception";
    } catch (const lazy::LibraryUnavailable& e) {
        EXPECT_EQ(std::string(e.what()).rfind("video decoding is not available: ", 0), 0u)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("libkorvel-missing.so.1"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(missing.functions().zlibVersion, nullptr);
    // A second try gives the same answer.
    EXPECT_THROW(missing.require(), lazy::LibraryUnavailable);

    // The library is there but lacks a name: all or nothing.
    const lazy::OptionalLibrary<Partial> partial("compression", {{"libz.so.1"}});
    EXPECT_FALSE(partial.load());
    EXPECT_EQ(partial.problem(), "the installed library has no korvel_no_such_function");
    EXPECT_EQ(partial.functions().zlibVersion, nullptr);
    EXPECT_EQ(partial.functions().korvel_no_such_function, nullptr);
}

// Every entry of a real table, filled by require(), against the same name looked up in a handle
// of our own on the installed library: a name the installed library lacks, or an entry that the
// filling skips, fails here rather than at a user's first call.
template <class Table>
void expectEveryEntryFilled(const lazy::OptionalLibrary<Table>& library,
                            const std::vector<std::string>& files) {
    SCOPED_TRACE(library.feature());
    const Table& table = library.require();
    std::vector<void*> handles;
    for (const auto& file : files) {
        void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << file << ": " << dlerror();
        handles.push_back(handle);
    }
    int entries = 0;
    table.forEachEntry([&](const auto& pointer, const char* name) {
        ++entries;
        void* expected = nullptr;
        for (void* handle : handles) {
            if ((expected = dlsym(handle, name))) break;
        }
        EXPECT_NE(expected, nullptr) << name;
        EXPECT_EQ(reinterpret_cast<void*>(pointer), expected) << name;
    });
    EXPECT_GT(entries, 0);
    for (void* handle : handles) dlclose(handle);
}

std::string soname(const char* stem, int major) {
    return std::string(stem) + ".so." + std::to_string(major);
}

TEST(OptionalLibrary, RequireFillsEveryEntryOfEachFeaturesTable) {
    expectEveryEntryFilled(lazy::ffmpeg(), {soname("libavutil", LIBAVUTIL_VERSION_MAJOR),
                                            soname("libswresample", LIBSWRESAMPLE_VERSION_MAJOR),
                                            soname("libswscale", LIBSWSCALE_VERSION_MAJOR),
                                            soname("libavcodec", LIBAVCODEC_VERSION_MAJOR),
                                            soname("libavformat", LIBAVFORMAT_VERSION_MAJOR)});
    expectEveryEntryFilled(lazy::curl(), {"libcurl.so.4"});
    expectEveryEntryFilled(lazy::keyring(), {"libglib-2.0.so.0", "libsecret-1.so.0"});
    expectEveryEntryFilled(lazy::textRecognition(),
                           {soname("libtesseract", TESSERACT_MAJOR_VERSION)});
    // The short names the program calls through are the same tables.
    EXPECT_EQ(&lazy::av(), &lazy::ffmpeg().functions());
    EXPECT_EQ(&lazy::http(), &lazy::curl().functions());
    EXPECT_EQ(&lazy::secret(), &lazy::keyring().functions());
    EXPECT_EQ(&lazy::tess(), &lazy::textRecognition().functions());
}

}  // namespace korvel::optional_library_test

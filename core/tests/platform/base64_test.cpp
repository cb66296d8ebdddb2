#include "core/platform/base64.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>

#include "support/scoped_temp_folder.h"

namespace korvel {
namespace {

// coreutils' base64 as the reference, on random bytes of every length up to 64.
TEST(Base64Test, MatchesCoreutilsOnRandomBytes) {
    testing::ScopedTempFolder temp;
    std::mt19937 random(17);
    for (size_t length = 0; length <= 64; ++length) {
        std::vector<uint8_t> bytes(length);
        for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
        const auto file = temp / "bytes";
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(length));
        const std::string command = "base64 -w0 '" + file.string() + "'";
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string expected;
        char buffer[256];
        while (const size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) expected.append(buffer, n);
        ASSERT_EQ(::pclose(pipe), 0);

        EXPECT_EQ(base64Encode(bytes), expected) << length;
        EXPECT_EQ(base64Decode(expected), bytes) << length;
    }
}

TEST(Base64Test, RefusesAnythingButTheStrictForm) {
    for (const char* text : {"QQ", "QQ=", "QQ==QQ==", "Q===", "QR==", "QUI=\n", "QU I=", "QUJ-",
                             "====", "QUJD\n"}) {
        EXPECT_FALSE(base64Decode(text).has_value()) << text;
    }
    EXPECT_EQ(base64Decode(""), std::vector<uint8_t>{});
    EXPECT_EQ(base64Decode("QUI="), (std::vector<uint8_t>{'A', 'B'}));
}

}  // namespace
}  // namespace korvel

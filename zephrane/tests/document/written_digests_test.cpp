// The written text of the sample documents, byte for byte: each sample read and written as
// 1.8 and as 1.14 gives exactly the text the model wrote before its storage was made
// compact (recorded here as the FNV-1a digest and the length of that text).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "zephrane/document/fcpxml.h"

namespace zephrane {
namespace {

std::uint64_t fnv1a(const std::string& text) {
    std::uint64_t digest = 0xcbf29ce484222325ULL;
    for (const unsigned char c : text) digest = (digest ^ c) * 0x100000001b3ULL;
    return digest;
}

TEST(WrittenDigestsTest, SampleDocumentsWriteTheRecordedText) {
    const struct {
        const char* sample;
        FCPXMLVersion version;
        std::uint64_t digest;
        std::size_t size;
    } cases[] = {
        {"fcpx_clips.fcpxml", FCPXMLVersion::v1_8, 0x50bf0e1332c28e75ULL, 5882},
        {"fcpx_clips.fcpxml", FCPXMLVersion::v1_14, 0x83902a0ca4a805aeULL, 6227},
        {"fcpx_event.fcpxml", FCPXMLVersion::v1_8, 0xa586ffbcd6561fe2ULL, 27014},
        {"fcpx_event.fcpxml", FCPXMLVersion::v1_14, 0x1bec31fa9ed5bd16ULL, 27703},
        {"fcpx_example.fcpxml", FCPXMLVersion::v1_8, 0x76e943335f77a351ULL, 24156},
        {"fcpx_example.fcpxml", FCPXMLVersion::v1_14, 0xbfe745b9a2b1d779ULL, 24973},
        {"fcpx_library.fcpxml", FCPXMLVersion::v1_8, 0x76e943335f77a351ULL, 24156},
        {"fcpx_library.fcpxml", FCPXMLVersion::v1_14, 0xbfe745b9a2b1d779ULL, 24973},
        {"fcpx_project.fcpxml", FCPXMLVersion::v1_8, 0x6b61539e7b93ee74ULL, 16381},
        {"fcpx_project.fcpxml", FCPXMLVersion::v1_14, 0x4cd75f3dd17b70a2ULL, 17070},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sample) + " as " + std::string(rawValue(c.version)));
        std::ifstream file(std::filesystem::path(KORVEL_SHARED_TESTDATA) / "fcpxml-samples" /
                           c.sample);
        std::stringstream source;
        source << file.rdbuf();
        ASSERT_FALSE(source.str().empty());
        const FCPXML document = FCPXML::fromXMLString(source.str());
        const std::string written = document.toXMLString(c.version);
        EXPECT_EQ(written.size(), c.size);
        EXPECT_EQ(fnv1a(written), c.digest);
    }
}

}  // namespace
}  // namespace zephrane

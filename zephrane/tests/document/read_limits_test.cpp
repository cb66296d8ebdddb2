// The library's read limits: a document file too large is refused from its size, before anything
// of it is read, and a single text of any kind ends at one length.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "zephrane/document/fcpxml.h"
#include "zephrane/source/local_fcpxml_bundle_source.h"
#include "zephrane/source/local_fcpxml_file_source.h"
#include "zephrane/xml/xml_node.h"

namespace zephrane {
namespace {

namespace fs = std::filesystem;

// The process's peak resident memory in kB since the last reset (VmHWM).
long peakResidentKB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

// Sets the peak back to what the process holds now, where the system lets it.
void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

class DocumentSizeLimitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::path(::testing::TempDir()) / ("zephrane_read_limits_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "Big.fcpxmld");
    }
    void TearDown() override { fs::remove_all(root); }

    // A sparse file of `size` bytes (no disk, zeros when read).
    fs::path sparseFile(const fs::path& path, std::uintmax_t size) {
        std::ofstream(path).close();
        fs::resize_file(path, size);
        return path;
    }

    fs::path root;
};

// A file one byte larger than INT_MAX (and so than the limit) is refused by the file and the
// bundle source with the size it has, and the refusal reads nothing of it: were it read, the
// process's peak would grow by the file's 2 GB of zeros.
TEST_F(DocumentSizeLimitTest, LargerFileIsRefusedFromItsSizeUnread) {
    const std::uintmax_t size = std::uintmax_t{INT_MAX} + 1;
    ASSERT_GT(size, xmlReadLimits.documentBytes);
    const fs::path file = sparseFile(root / "big.fcpxml", size);
    fs::create_hard_link(file, root / "Big.fcpxmld" / "Info.fcpxml");
    const std::vector<std::pair<const char*, std::function<FCPXML()>>> sources = {
        {"file", [&] { return LocalFCPXMLFileSource(file).loadFCPXML(); }},
        {"bundle", [&] { return LocalFCPXMLBundleSource(root / "Big.fcpxmld").loadFCPXML(); }},
    };
    for (const auto& [name, load] : sources) {
        SCOPED_TRACE(name);
        resetPeakResident();
        const long before = peakResidentKB();
        try {
            load();
            ADD_FAILURE() << "read";
        } catch (const XMLParseError& error) {
            EXPECT_EQ(std::string(error.what()), documentTooLarge(size).what());
            EXPECT_NE(std::string(error.what()).find("2147483648 bytes"), std::string::npos);
        }
        EXPECT_LT(peakResidentKB() - before, 32 * 1024) << "kB more at the peak";
    }
}

// Every kind of single text ends at one limit, wherever it stands: an attribute value, an
// element's text (given by the parser in many pieces), a CDATA section, a comment. At the limit
// it is read (an attribute value a little below it: libxml2 holds what it looks ahead over a
// start tag, the text before the value included, to the same limit);
// one byte more is refused with the same message, by the parse and by the document read that
// gives parts back.
TEST(TextLimitTest, EveryKindOfTextEndsAtOneLimit) {
    const std::size_t limit = xmlReadLimits.textBytes;
    struct Case {
        const char* kind;
        std::string before, after;
        std::size_t largestRead;
    };
    const std::vector<Case> cases = {
        {"attribute", R"(<fcpxml version="1.14"><library location=")", R"("/></fcpxml>)",
         limit - 4096},
        {"element text", R"(<fcpxml version="1.14"><library><event name="e"><note>)",
         "</note></event></library></fcpxml>", limit},
        {"CDATA", R"(<fcpxml version="1.14"><library><event name="e"><note><![CDATA[)",
         "]]></note></event></library></fcpxml>", limit},
        {"comment", R"(<fcpxml version="1.14"><!--)", "--></fcpxml>", limit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string atLimit = c.before + std::string(c.largestRead, 'a') + c.after;
        EXPECT_NO_THROW(parseXMLDocument(atLimit));
        const std::string over = c.before + std::string(limit + 1, 'a') + c.after;
        for (const auto& read : std::vector<std::function<void()>>{
                 [&] { parseXMLDocument(over); }, [&] { FCPXML::fromXMLString(over); }}) {
            try {
                read();
                ADD_FAILURE() << "read";
            } catch (const XMLParseError& error) {
                EXPECT_EQ(std::string(error.what()), textTooLong(1).what());
            }
        }
    }
}

}  // namespace
}  // namespace zephrane

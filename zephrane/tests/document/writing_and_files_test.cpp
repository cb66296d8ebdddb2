// What the writer puts out always reads back, and the local sources touch only what they
// should: regular files, link targets, the current folder, the umask, no leftovers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "zephrane/document/fcpxml.h"
#include "zephrane/source/local_fcpxml_bundle_source.h"
#include "zephrane/source/local_fcpxml_file_source.h"
#include "source/local_files.h"
#include "support/processes.h"

namespace zephrane {
namespace {

namespace fs = std::filesystem;
using testing::endedProcess;

FCPXML libraryDocument(std::string location) {
    Library library;
    library.location = std::move(location);
    return FCPXML(FCPXMLVersion::v1_11, std::nullopt, std::nullopt, {FCPXMLItem(library)});
}

std::string locationOf(const FCPXML& document) { return *document.library()->location.get(); }

// Linux file names may hold control characters and bytes that are not UTF-8; the writer
// replaces what XML cannot carry with U+FFFD, and what it writes reads back.
TEST(WritingMendsTest, TextXMLCannotCarryIsReplaced) {
    const std::string r = "\xEF\xBF\xBD";
    const struct {
        std::string value;
        std::string readBack;
    } cases[] = {
        {"plain/Caf\xC3\xA9 \xF0\x9F\x8E\xAC", "plain/Caf\xC3\xA9 \xF0\x9F\x8E\xAC"},
        {"tab\tnew\nline\rreturn", "tab\tnew\nline\rreturn"},
        {std::string("nul\0x", 5), "nul" + r + "x"},
        {"bell\x07 esc\x1B del\x7F", "bell" + r + " esc" + r + " del\x7F"},
        {"latin1 \xE9t\xE9", "latin1 " + r + "t" + r},
        {"cut \xE2\x82", "cut " + r + r},
        {"overlong \xC0\xAF surrogate \xED\xA0\x80",
         "overlong " + r + r + " surrogate " + r + r + r},
        {"nonchar \xEF\xBF\xBE", "nonchar " + r + r + r},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.readBack);
        const std::string written = libraryDocument(c.value).toXMLString();
        const FCPXML read = FCPXML::fromXMLString(written);
        EXPECT_EQ(locationOf(read), c.readBack);
    }
}

TEST(WritingMendsTest, CommentsAndInstructionsStayWellFormed) {
    XMLNodePtr document = XMLNode::makeDocument();
    XMLNodePtr root = XMLNode::makeElement("a");
    root->addChild(XMLNode::makeComment("a -- b -"));
    root->addChild(XMLNode::makeProcessingInstruction("pi", "x ?> y"));
    root->addChild(XMLNode::makeCDATA("c\x01]]>d"));
    document->addChild(root);
    const XMLNodePtr read = parseXMLDocument(document->xmlString());
    EXPECT_EQ(read->rootElement()->childCount(), 4u);  // the CDATA end splits it in two
}

class LocalFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::path(::testing::TempDir()) / ("zephrane_files_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        previousFolder = fs::current_path();
    }
    void TearDown() override {
        fs::current_path(previousFolder);
        fs::remove_all(root);
    }

    fs::path root;
    fs::path previousFolder;
};

TEST_F(LocalFilesTest, OnlyRegularFilesAreRead) {
    const fs::path fifo = root / "pipe.fcpxml";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(LocalFCPXMLFileSource(fifo).loadFCPXML(), fs::filesystem_error);

    const fs::path device = root / "zero.fcpxml";
    fs::create_symlink("/dev/zero", device);
    EXPECT_THROW(LocalFCPXMLFileSource(device).loadFCPXML(), fs::filesystem_error);

    // A bundle whose document links out of it is refused, even to a readable document.
    std::ofstream(root / "elsewhere.fcpxml") << "<fcpxml version=\"1.11\"/>";
    fs::create_directories(root / "B.fcpxmld");
    fs::create_symlink(root / "elsewhere.fcpxml", root / "B.fcpxmld" / "Info.fcpxml");
    try {
        LocalFCPXMLBundleSource(root / "B.fcpxmld").loadFCPXML();
        ADD_FAILURE() << "a document outside the bundle was read";
    } catch (const FCPXMLSourceError& error) {
        EXPECT_EQ(error.kind(), FCPXMLSourceError::Kind::pathOutsideSource);
    }
}

TEST_F(LocalFilesTest, BareFileNamesUseTheCurrentFolder) {
    fs::create_directories(root / "media");
    std::ofstream(root / "media" / "a.wav") << "RIFF";
    fs::current_path(root);
    const LocalFCPXMLFileSource source("doc.fcpxml");
    EXPECT_TRUE(source.hasResource("media/a.wav"));
    EXPECT_EQ(source.loadResource("media/a.wav").size(), 4u);
}

TEST_F(LocalFilesTest, SavesFollowLinksHonourTheUmaskAndLeaveNothingBehind) {
    // Through a symbolic link the target is replaced; the link stays a link.
    fs::create_directories(root / "real");
    std::ofstream(root / "real" / "doc.fcpxml") << "old";
    fs::create_symlink("real/doc.fcpxml", root / "link.fcpxml");
    LocalFCPXMLFileSource(root / "link.fcpxml").saveFCPXML(libraryDocument("x"));
    EXPECT_TRUE(fs::is_symlink(root / "link.fcpxml"));
    EXPECT_EQ(locationOf(LocalFCPXMLFileSource(root / "real" / "doc.fcpxml").loadFCPXML()), "x");

    // A new file gets 0666 less the umask.
    const mode_t previous = ::umask(027);
    LocalFCPXMLFileSource(root / "new.fcpxml").saveFCPXML(libraryDocument("y"));
    ::umask(previous);
    struct stat status {};
    ASSERT_EQ(::stat((root / "new.fcpxml").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);

    // The temporary of a save that was killed is removed by the next save; that of a save
    // still going (this process stands for it) is left alone.
    const std::string dead = std::to_string(endedProcess());
    const std::string live = std::to_string(::getpid());
    std::ofstream(root / (".new.fcpxml.saving-" + dead + "-AbC123")) << "half";
    std::ofstream(root / (".new.fcpxml.saving-" + live + "-XyZ789")) << "being written";
    std::ofstream(root / ".other.saving-AbC123") << "not ours";
    LocalFCPXMLFileSource(root / "new.fcpxml").saveFCPXML(libraryDocument("z"));
    EXPECT_FALSE(fs::exists(root / (".new.fcpxml.saving-" + dead + "-AbC123")));
    EXPECT_TRUE(fs::exists(root / (".new.fcpxml.saving-" + live + "-XyZ789")));
    EXPECT_TRUE(fs::exists(root / ".other.saving-AbC123"));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(root)) ++entries;
    EXPECT_EQ(entries, 5u);  // real, link, new, the live temporary and the foreign file

    // A FIFO, or a link to one, is never written: it would block or be replaced by a file.
    ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0644), 0);
    fs::create_symlink("pipe", root / "pipe-link");
    for (const char* name : {"pipe", "pipe-link"}) {
        try {
            LocalFCPXMLFileSource(root / name).saveFCPXML(libraryDocument("w"));
            ADD_FAILURE() << name << " was written";
        } catch (const fs::filesystem_error& error) {
            EXPECT_NE(std::string(error.what()).find("a FIFO"), std::string::npos) << error.what();
        }
    }
    EXPECT_TRUE(fs::is_fifo(root / "pipe"));
}

// A document is written to its file piece by piece; a failure while the text is made leaves
// the file as it was and no temporary behind.
TEST_F(LocalFilesTest, AFailureWhileWritingPiecesLeavesTheFileAsItWas) {
    std::ofstream(root / "doc.fcpxml") << "old";
    EXPECT_THROW(local_files::writeFileReplacing(root / "doc.fcpxml",
                                                 [](const auto& write) {
                                                     write("<fcpxml");
                                                     throw std::runtime_error("no more");
                                                 }),
                 std::runtime_error);
    std::ifstream in(root / "doc.fcpxml");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(root)) ++entries;
    EXPECT_EQ(entries, 1u);

    local_files::writeFileReplacing(root / "doc.fcpxml", [](const auto& write) {
        write("first ");
        write("");
        write("second");
    });
    std::ifstream again(root / "doc.fcpxml");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), "first second");
}

}  // namespace
}  // namespace zephrane

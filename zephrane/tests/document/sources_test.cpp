#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/document_reading.h"
#include "zephrane/source/in_memory_source.h"
#include "zephrane/source/local_fcpxml_bundle_source.h"
#include "zephrane/source/local_fcpxml_file_source.h"

namespace zephrane {
namespace {

namespace fs = std::filesystem;
using Kind = FCPXMLSourceError::Kind;

ResourceData bytes(std::string_view text) {
    const auto* data = reinterpret_cast<const std::byte*>(text.data());
    return ResourceData(data, data + text.size());
}

using testing::fileText;

template <class Operation>
void expectRefused(Operation operation, Kind kind) {
    try {
        operation();
        ADD_FAILURE() << "not refused";
    } catch (const FCPXMLSourceError& error) {
        EXPECT_EQ(error.kind(), kind) << error.what();
    }
}

class LocalSourcesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::path(::testing::TempDir()) / ("zephrane_sources_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "outside");
        fs::create_directories(root / "A.fcpxmld" / "media");
        std::ofstream(root / "outside" / "secret.txt") << "secret";
        std::ofstream(root / "A.fcpxmld" / "media" / "a.wav") << "RIFF";
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path root;
};

TEST(InMemorySourceTest, KeepsDocumentAndResources) {
    InMemorySource source;
    EXPECT_FALSE(source.hasFCPXML());
    expectRefused([&] { source.loadFCPXML(); }, Kind::noFCPXMLAvailable);
    source.saveFCPXML(FCPXML(FCPXMLVersion::v1_14), FCPXMLVersion::v1_9);
    EXPECT_EQ(source.loadFCPXML().version, FCPXMLVersion::v1_9);
    source.saveResource(bytes("one"), "a/b.txt");
    source.saveResource(bytes("two"), "a/b.txt");
    EXPECT_EQ(source.loadResource("a/b.txt"), bytes("two"));
    EXPECT_FALSE(source.hasResource("./a/b.txt"));
    expectRefused([&] { source.loadResource("./a/b.txt"); }, Kind::noResourceAvailable);
    expectRefused([&] { source.loadURL("a/b.txt"); }, Kind::noUrlAvailable);
}

TEST_F(LocalSourcesTest, BundleSavesAndLoadsInsideItsFolder) {
    const auto bundle =
        LocalFCPXMLBundleSource::fromURL("file://" + (root / "A.fcpxmld").string() + "/");
    EXPECT_EQ(bundle.fcpxmlPath(), root / "A.fcpxmld" / "Info.fcpxml");
    EXPECT_FALSE(bundle.hasFCPXML());
    expectRefused([&] { bundle.loadFCPXML(); }, Kind::missingFCPXML);

    auto writable = bundle;
    writable.saveFCPXML(FCPXML(FCPXMLVersion::v1_14), FCPXMLVersion::v1_10);
    EXPECT_TRUE(bundle.hasFCPXML());
    EXPECT_EQ(bundle.loadFCPXML().version, FCPXMLVersion::v1_10);
    const std::string text = fileText(bundle.fcpxmlPath());
    EXPECT_TRUE(
        text.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<!DOCTYPE fcpxml>\n"))
        << text;
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "A.fcpxmld"), fs::directory_iterator()),
              2);

    EXPECT_EQ(bundle.loadResource("media/a.wav"), bytes("RIFF"));
    EXPECT_EQ(bundle.loadURL("media/a.wav"), bytes("RIFF"));
    EXPECT_EQ(bundle.loadURL("media/a%2Ewav"), bytes("RIFF"));
    EXPECT_EQ(bundle.loadURL("file://" + (root / "A.fcpxmld/media/a.wav").string()), bytes("RIFF"));
    writable.saveResource(bytes("new"), "media/b.wav");
    EXPECT_TRUE(bundle.hasResource("media/b.wav"));
}

TEST_F(LocalSourcesTest, BundlesNeedVersion110) {
    LocalFCPXMLBundleSource bundle(root / "A.fcpxmld");
    expectRefused([&] { bundle.saveFCPXML(FCPXML(FCPXMLVersion::v1_14), FCPXMLVersion::v1_9); },
                  Kind::bundleNeedsNewerVersion);
    EXPECT_FALSE(bundle.hasFCPXML());
}

TEST_F(LocalSourcesTest, NothingLeavesTheDocumentFolder) {
    LocalFCPXMLBundleSource bundle(root / "A.fcpxmld");
    fs::create_symlink(root / "outside", root / "A.fcpxmld" / "link");
    const struct {
        std::string path;
        Kind kind;
    } refusedPaths[] = {
        {"../outside/secret.txt", Kind::pathOutsideSource},
        {"media/../../outside/secret.txt", Kind::pathOutsideSource},
        {"./media/a.wav", Kind::pathOutsideSource},
        {"link/secret.txt", Kind::pathOutsideSource},
        {"", Kind::pathOutsideSource},
        {(root / "outside" / "secret.txt").string(), Kind::pathMustBeRelative},
    };
    for (const auto& c : refusedPaths) {
        SCOPED_TRACE(c.path);
        EXPECT_FALSE(bundle.hasResource(c.path));
        expectRefused([&] { bundle.loadResource(c.path); }, c.kind);
        expectRefused([&] { bundle.saveResource(bytes("x"), c.path); }, c.kind);
        if (!c.path.empty()) {
            expectRefused([&] { bundle.loadURL(c.path); }, c.kind);
        }
    }
    const struct {
        std::string url;
        Kind kind;
    } refusedURLs[] = {
        {"http://example.invalid/a.wav", Kind::mustBeLocalFile},
        {"//example.invalid/a.wav", Kind::mustBeLocalFile},
        {"file://" + (root / "outside" / "secret.txt").string(), Kind::pathOutsideSource},
        {"file://" + (root / "A.fcpxmld/../outside/secret.txt").string(), Kind::pathOutsideSource},
        {"%2E%2E/outside/secret.txt", Kind::pathOutsideSource},
        {"media/a%2", Kind::invalidURL},
    };
    for (const auto& c : refusedURLs) {
        SCOPED_TRACE(c.url);
        expectRefused([&] { bundle.loadURL(c.url); }, c.kind);
    }
    EXPECT_EQ(fileText(root / "outside" / "secret.txt"), "secret");
}

TEST_F(LocalSourcesTest, FileSourceAndLocations) {
    const auto file = root / "outside" / "A.fcpxml";
    LocalFCPXMLFileSource source(file);
    source.saveFCPXML(FCPXML(FCPXMLVersion::v1_9));
    EXPECT_EQ(source.loadFCPXML().version, FCPXMLVersion::v1_9);
    EXPECT_EQ(source.loadResource("secret.txt"), bytes("secret"));
    expectRefused([&] { LocalFCPXMLFileSource::fromURL("https://example.invalid/A.fcpxml"); },
                  Kind::mustBeLocalFile);
    expectRefused([&] { LocalFCPXMLBundleSource::fromURL("file:///x/A.fcpxmld"); },
                  Kind::mustBeDirectory);
    EXPECT_TRUE(LocalFCPXMLFileSource::supportsURL("file:///x/A.fcpxml"));
    EXPECT_FALSE(LocalFCPXMLFileSource::supportsURL("file:///x/A.FCPXML"));
    EXPECT_FALSE(LocalFCPXMLFileSource::supportsURL("http://x/A.fcpxml"));
    EXPECT_TRUE(LocalFCPXMLBundleSource::supportsURL("file:///x/A.fcpxmld/"));
    EXPECT_FALSE(LocalFCPXMLBundleSource::supportsURL("file:///x/A.fcpxmld"));

    // A damaged document reaches the caller as the parser's error and changes nothing.
    std::ofstream(file) << "<fcpxml version=\"1.9\"><resources>";
    EXPECT_THROW(source.loadFCPXML(), XMLParseError);
    fs::create_directories(root / "B.fcpxmld" / "Info.fcpxml");
    LocalFCPXMLBundleSource folderAsDocument(root / "B.fcpxmld");
    EXPECT_FALSE(folderAsDocument.hasFCPXML());
    EXPECT_ANY_THROW(folderAsDocument.loadFCPXML());
}

TEST_F(LocalSourcesTest, HostileDocumentsAreRefused) {
    const auto file = root / "outside" / "hostile.fcpxml";
    LocalFCPXMLFileSource source(file);
    std::ofstream(file) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fcpxml [\n"
                           "<!ENTITY x SYSTEM \"file://"
                        << (root / "outside" / "secret.txt").string()
                        << "\">\n]>\n<fcpxml version=\"1.14\"><library location=\"&x;\"/></fcpxml>";
    EXPECT_THROW(source.loadFCPXML(), XMLParseError);

    std::ofstream laughs(file, std::ios::trunc);
    laughs << "<?xml version=\"1.0\"?>\n<!DOCTYPE fcpxml [\n<!ENTITY l0 \"ha\">\n";
    for (int i = 1; i <= 9; ++i) {
        laughs << "<!ENTITY l" << i << " \"";
        for (int j = 0; j < 10; ++j) {
            laughs << "&l" << i - 1 << ";";
        }
        laughs << "\">\n";
    }
    laughs << "]>\n<fcpxml version=\"1.14\"><!-- &l9; --></fcpxml>";
    laughs.close();
    EXPECT_THROW(source.loadFCPXML(), XMLParseError);
}

}  // namespace
}  // namespace zephrane

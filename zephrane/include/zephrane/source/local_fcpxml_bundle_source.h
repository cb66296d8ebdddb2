#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "zephrane/source/local_fcpxml_file_source.h"

namespace zephrane {

// A document kept as a ".fcpxmld" bundle folder holding "Info.fcpxml" beside its resources.
// Bundles exist from format version 1.10 on: saving for an earlier version is refused with
// FCPXMLSourceError bundleNeedsNewerVersion before anything is written.
class LocalFCPXMLBundleSource : public FCPXMLSource {
  public:
    using FCPXMLSource::saveFCPXML;
    static constexpr std::string_view bundleExtension = "fcpxmld";
    static constexpr std::string_view fcpxmlFilename = "Info.fcpxml";

    // Neither the extension nor the disk is examined; the folder need not exist.
    explicit LocalFCPXMLBundleSource(std::filesystem::path bundlePath);
    // A "file:" URL in folder form (ending in "/"): mustBeLocalFile, then mustBeDirectory.
    static LocalFCPXMLBundleSource fromURL(std::string_view url);

    // A file URL in folder form whose extension is exactly "fcpxmld".
    static bool supportsURL(std::string_view url);
    static bool supportsPath(const std::filesystem::path& path);

    const std::filesystem::path& bundlePath() const { return bundlePath_; }
    const std::filesystem::path& fcpxmlPath() const { return fcpxmlSource_.fcpxmlPath(); }
    std::string fcpxmlUrl() const { return fcpxmlSource_.fcpxmlUrl(); }

    bool hasFCPXML() const override { return fcpxmlSource_.hasFCPXML(); }
    // The document file must lie inside the bundle: an Info.fcpxml that is a link leading
    // out of it is refused (pathOutsideSource), for reading and for saving.
    FCPXML loadFCPXML() const override;
    void saveFCPXML(const FCPXML& document, FCPXMLVersion version) override;

    bool hasResource(std::string_view path) const override {
        return fcpxmlSource_.hasResource(path);
    }
    ResourceData loadResource(std::string_view path) const override {
        return fcpxmlSource_.loadResource(path);
    }
    void saveResource(const ResourceData& data, std::string_view path) override {
        fcpxmlSource_.saveResource(data, path);
    }
    ResourceData loadURL(std::string_view url) const override { return fcpxmlSource_.loadURL(url); }

    friend bool operator==(const LocalFCPXMLBundleSource& a, const LocalFCPXMLBundleSource& b) {
        return a.bundlePath_ == b.bundlePath_ && a.fcpxmlSource_ == b.fcpxmlSource_;
    }

  private:
    std::filesystem::path bundlePath_;
    LocalFCPXMLFileSource fcpxmlSource_;
};

}  // namespace zephrane

#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "zephrane/source/fcpxml_source.h"

namespace zephrane {

// A document kept as one ".fcpxml" file; its resources live in the file's folder. Resource
// paths and URLs never reach outside that folder or onto the network, and saving replaces the
// file through a temporary file and a rename.
class LocalFCPXMLFileSource : public FCPXMLSource {
  public:
    using FCPXMLSource::saveFCPXML;
    static constexpr std::string_view fcpxmlExtension = "fcpxml";

    // Neither the extension nor the disk is examined.
    explicit LocalFCPXMLFileSource(std::filesystem::path fcpxmlPath);
    // A "file:" URL; any other URL gives FCPXMLSourceError mustBeLocalFile.
    static LocalFCPXMLFileSource fromURL(std::string_view url);

    // A file URL whose extension is exactly "fcpxml"; the file need not exist.
    static bool supportsURL(std::string_view url);
    static bool supportsPath(const std::filesystem::path& path);

    const std::filesystem::path& fcpxmlPath() const { return fcpxmlPath_; }
    std::string fcpxmlUrl() const;
    // The folder of the document; the current folder for a bare file name.
    std::filesystem::path resourceBase() const {
        return fcpxmlPath_.has_parent_path() ? fcpxmlPath_.parent_path() : ".";
    }

    bool hasFCPXML() const override;
    FCPXML loadFCPXML() const override;
    void saveFCPXML(const FCPXML& document, FCPXMLVersion version) override;

    bool hasResource(std::string_view path) const override;
    ResourceData loadResource(std::string_view path) const override;
    void saveResource(const ResourceData& data, std::string_view path) override;
    ResourceData loadURL(std::string_view url) const override;

    friend bool operator==(const LocalFCPXMLFileSource& a, const LocalFCPXMLFileSource& b) {
        return a.fcpxmlPath_ == b.fcpxmlPath_;
    }

  private:
    std::filesystem::path fcpxmlPath_;
};

/// Whether the suffix of a temporary file or folder, "<process id>-<six letters>", names a
/// process that has ended: what it left is a leftover that may be removed. A temporary of a
/// running process, or of another form, is not.
bool isLeftoverOfEndedProcess(std::string_view suffix);

}  // namespace zephrane

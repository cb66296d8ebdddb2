#include "zephrane/source/local_fcpxml_bundle_source.h"

#include "source/local_files.h"

namespace zephrane {

namespace fs = std::filesystem;

namespace {

// The folder itself, without the trailing separator of its folder form.
fs::path folderPath(const fs::path& path) {
    return path.has_filename() ? path : path.parent_path();
}

}  // namespace

LocalFCPXMLBundleSource::LocalFCPXMLBundleSource(fs::path bundlePath)
    : bundlePath_(folderPath(bundlePath)), fcpxmlSource_(folderPath(bundlePath) / fcpxmlFilename) {}

LocalFCPXMLBundleSource LocalFCPXMLBundleSource::fromURL(std::string_view url) {
    const auto path = local_files::filePathOfURL(url);
    if (!path) {
        throw FCPXMLSourceError(FCPXMLSourceError::Kind::mustBeLocalFile, std::string(url));
    }
    if (path->has_filename()) {
        throw FCPXMLSourceError(FCPXMLSourceError::Kind::mustBeDirectory, std::string(url));
    }
    return LocalFCPXMLBundleSource(*path);
}

bool LocalFCPXMLBundleSource::supportsURL(std::string_view url) {
    const auto path = local_files::filePathOfURL(url);
    return path && !path->has_filename() && supportsPath(*path);
}

bool LocalFCPXMLBundleSource::supportsPath(const fs::path& path) {
    return folderPath(path).extension() == "." + std::string(bundleExtension);
}

FCPXML LocalFCPXMLBundleSource::loadFCPXML() const {
    local_files::confinedPath(bundlePath_, fcpxmlFilename);
    return fcpxmlSource_.loadFCPXML();
}

void LocalFCPXMLBundleSource::saveFCPXML(const FCPXML& document, FCPXMLVersion version) {
    if (!supportsBundleFormat(version)) {
        throw FCPXMLSourceError(FCPXMLSourceError::Kind::bundleNeedsNewerVersion,
                                std::string(rawValue(version)));
    }
    local_files::confinedPath(bundlePath_, fcpxmlFilename);
    fcpxmlSource_.saveFCPXML(document, version);
}

}  // namespace zephrane

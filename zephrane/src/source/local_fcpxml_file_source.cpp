#include "zephrane/source/local_fcpxml_file_source.h"

#include "document/fcpxml_reading.h"
#include "source/local_files.h"

namespace zephrane {

namespace fs = std::filesystem;

LocalFCPXMLFileSource::LocalFCPXMLFileSource(fs::path fcpxmlPath)
    : fcpxmlPath_(std::move(fcpxmlPath)) {}

LocalFCPXMLFileSource LocalFCPXMLFileSource::fromURL(std::string_view url) {
    const auto path = local_files::filePathOfURL(url);
    if (!path) {
        throw FCPXMLSourceError(FCPXMLSourceError::Kind::mustBeLocalFile, std::string(url));
    }
    return LocalFCPXMLFileSource(*path);
}

bool LocalFCPXMLFileSource::supportsURL(std::string_view url) {
    const auto path = local_files::filePathOfURL(url);
    return path && supportsPath(*path);
}

bool LocalFCPXMLFileSource::supportsPath(const fs::path& path) {
    return path.extension() == "." + std::string(fcpxmlExtension);
}

std::string LocalFCPXMLFileSource::fcpxmlUrl() const {
    return local_files::fileURLOf(fs::absolute(fcpxmlPath_));
}

bool LocalFCPXMLFileSource::hasFCPXML() const {
    std::error_code error;
    return fs::exists(fcpxmlPath_, error) && !fs::is_directory(fcpxmlPath_, error);
}

FCPXML LocalFCPXMLFileSource::loadFCPXML() const {
    std::error_code error;
    if (!fs::exists(fcpxmlPath_, error)) {
        throw FCPXMLSourceError(FCPXMLSourceError::Kind::missingFCPXML, fcpxmlPath_.string());
    }
    // A document too large is refused from the file's size; one within the limit is read
    // through the road that gives each part of its tree back once it is in the model, its
    // text let go once parsed (and read again only if the document must be read once more).
    return detail::readFCPXMLText([this] { return local_files::readDocumentText(fcpxmlPath_); });
}

void LocalFCPXMLFileSource::saveFCPXML(const FCPXML& document, FCPXMLVersion version) {
    local_files::writeFileReplacing(
        fcpxmlPath_, [&](const XMLTextSink& write) { document.writeXML(write, version); });
}

bool LocalFCPXMLFileSource::hasResource(std::string_view path) const {
    try {
        std::error_code error;
        return fs::exists(local_files::confinedPath(resourceBase(), path), error);
    } catch (const FCPXMLSourceError&) {
        return false;
    }
}

ResourceData LocalFCPXMLFileSource::loadResource(std::string_view path) const {
    return local_files::readFile(local_files::confinedPath(resourceBase(), path));
}

void LocalFCPXMLFileSource::saveResource(const ResourceData& data, std::string_view path) {
    local_files::writeFileReplacing(
        local_files::confinedPath(resourceBase(), path),
        std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

ResourceData LocalFCPXMLFileSource::loadURL(std::string_view url) const {
    return local_files::readFile(local_files::confinedURLPath(resourceBase(), url));
}

}  // namespace zephrane

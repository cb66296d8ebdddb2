#include "zephrane/source/in_memory_source.h"

namespace zephrane {

FCPXML InMemorySource::loadFCPXML() const {
    if (!fcpxml_) {
        throw FCPXMLSourceError(FCPXMLSourceError::Kind::noFCPXMLAvailable, "");
    }
    return *fcpxml_;
}

void InMemorySource::saveFCPXML(const FCPXML& document, FCPXMLVersion version) {
    // A copy, not an assignment: the stored document shares its contents with the caller's.
    fcpxml_.reset();
    fcpxml_.emplace(document);
    fcpxml_->version = version;
}

bool InMemorySource::hasResource(std::string_view path) const {
    return resources_.contains(std::string(path));
}

ResourceData InMemorySource::loadResource(std::string_view path) const {
    const auto found = resources_.find(std::string(path));
    if (found == resources_.end()) {
        throw FCPXMLSourceError(FCPXMLSourceError::Kind::noResourceAvailable, std::string(path));
    }
    return found->second;
}

void InMemorySource::saveResource(const ResourceData& data, std::string_view path) {
    resources_[std::string(path)] = data;
}

ResourceData InMemorySource::loadURL(std::string_view url) const {
    throw FCPXMLSourceError(FCPXMLSourceError::Kind::noUrlAvailable, std::string(url));
}

}  // namespace zephrane

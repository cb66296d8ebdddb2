#pragma once

#include <map>
#include <optional>
#include <string>

#include "zephrane/source/fcpxml_source.h"

namespace zephrane {

// A document held as a model value with its resources as byte buffers. Paths are keys, compared
// exactly: "a/b.txt" and "./a/b.txt" are different resources.
class InMemorySource : public FCPXMLSource {
  public:
    using FCPXMLSource::saveFCPXML;

    InMemorySource() = default;
    explicit InMemorySource(std::optional<FCPXML> fcpxml,
                            std::map<std::string, ResourceData> resources = {})
        : fcpxml_(std::move(fcpxml)), resources_(std::move(resources)) {}

    const std::optional<FCPXML>& fcpxml() const { return fcpxml_; }
    const std::map<std::string, ResourceData>& resources() const { return resources_; }

    bool hasFCPXML() const override { return fcpxml_.has_value(); }
    // The stored document; it shares its contents with the stored one.
    FCPXML loadFCPXML() const override;
    // Stores the document with its version replaced by `version`; nothing is dropped until the
    // document is written as XML.
    void saveFCPXML(const FCPXML& document, FCPXMLVersion version) override;

    bool hasResource(std::string_view path) const override;
    ResourceData loadResource(std::string_view path) const override;
    void saveResource(const ResourceData& data, std::string_view path) override;
    // Always fails: memory has no URLs.
    ResourceData loadURL(std::string_view url) const override;

    friend bool operator==(const InMemorySource& a, const InMemorySource& b) {
        return a.fcpxml_ == b.fcpxml_ && a.resources_ == b.resources_;
    }

  private:
    std::optional<FCPXML> fcpxml_;
    std::map<std::string, ResourceData> resources_;
};

}  // namespace zephrane

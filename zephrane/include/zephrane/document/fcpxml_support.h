#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zephrane/model/base/fcpxml_version.h"

namespace zephrane {

// Whether a piece of XML is an FCPXML document of a version the model reads, decided from the
// root element's start tag alone: nothing after it is read, so damage further on does not
// count. Nothing is expanded or fetched: no DTD is loaded and no network is used.
class FCPXMLSupport {
  public:
    enum class Kind { invalid, unsupported, supported };

    static FCPXMLSupport invalid(std::string reason) {
        return {Kind::invalid, std::move(reason), {}};
    }
    static FCPXMLSupport unsupported(std::string version) {
        return {Kind::unsupported, std::move(version), {}};
    }
    static FCPXMLSupport supported(FCPXMLVersion version) { return {Kind::supported, {}, version}; }

    // The document at a file location, as text, or as bytes.
    static FCPXMLSupport check(const std::filesystem::path& location);
    static FCPXMLSupport checkXMLString(std::string_view text);
    static FCPXMLSupport checkData(std::span<const std::byte> bytes);

    Kind kind() const { return kind_; }
    // invalid: the reason; unsupported: the version text as found.
    const std::string& text() const { return text_; }
    // The version of a supported document.
    std::optional<FCPXMLVersion> version() const {
        return kind_ == Kind::supported ? std::optional(version_) : std::nullopt;
    }

    // "supported(1.14)", "unsupported(version: 2.0)", "invalid(reason: ...)".
    std::string description() const;

    friend bool operator==(const FCPXMLSupport& a, const FCPXMLSupport& b) {
        return a.kind_ == b.kind_ && a.text_ == b.text_ && a.version() == b.version();
    }

  private:
    FCPXMLSupport(Kind kind, std::string text, FCPXMLVersion version)
        : kind_(kind), text_(std::move(text)), version_(version) {}

    Kind kind_;
    std::string text_;
    FCPXMLVersion version_ = minFCPXMLVersion;
};

}  // namespace zephrane

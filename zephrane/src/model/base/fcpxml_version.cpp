#include "zephrane/model/base/fcpxml_version.h"

#include <stdexcept>

namespace zephrane {

namespace {
constexpr std::array<std::string_view, 9> versionTexts = {"1.6",  "1.7",  "1.8",  "1.9", "1.10",
                                                          "1.11", "1.12", "1.13", "1.14"};
}  // namespace

std::string_view rawValue(FCPXMLVersion version) {
    return versionTexts.at(static_cast<std::size_t>(version));
}

std::optional<FCPXMLVersion> fcpxmlVersion(std::string_view text) {
    for (std::size_t i = 0; i < versionTexts.size(); ++i) {
        if (versionTexts[i] == text) return allFCPXMLVersions[i];
    }
    return std::nullopt;
}

FCPXMLVersion advanced(FCPXMLVersion version, int n) {
    int position = static_cast<int>(version) + n;
    if (position < 0 || position >= static_cast<int>(allFCPXMLVersions.size())) {
        throw std::out_of_range("FCPXML version step past the supported versions");
    }
    return allFCPXMLVersions[static_cast<std::size_t>(position)];
}

FCPXMLVersionRange FCPXMLVersionRange::between(FCPXMLVersion a, FCPXMLVersion b) {
    if (a > b)
        throw std::invalid_argument(
            "FCPXML version range with its lower bound after its upper bound");
    return {a, b};
}

std::string FCPXMLVersionRange::description() const {
    if (!present_) return "nil";
    return std::string(rawValue(lower_)) + "..." + std::string(rawValue(upper_));
}

}  // namespace zephrane

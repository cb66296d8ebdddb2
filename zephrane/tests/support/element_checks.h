#pragma once
// Checks of element types shared by the element tests: declarations against the document
// type of every version, and the violations an element's own validation records.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "elements/dtd_check.h"
#include "support/fcpxml_dtd.h"
#include "zephrane/model/base/registry.h"
#include "zephrane/validate/validate.h"

namespace zephrane::testing {

/// Every type's declared attributes and children equal its element's in every version's DTD.
template <class... Types>
void expectDeclarationsMatchDTD() {
    for (FCPXMLVersion version : allFCPXMLVersions) {
        (
            [&] {
                EXPECT_THAT(dtdMismatches<Types>(version, /*complete=*/true), ::testing::IsEmpty())
                    << Types::elementName << " " << rawValue(version);
            }(),
            ...);
    }
}

/// The messages of validating a written element on its own against the version's DTD, less
/// the references to identifiers that only a whole document holds.
inline std::string elementDTDViolations(const std::string& xml, FCPXMLVersion version) {
    std::string messages = dtdViolations(xml, version);
    std::string kept;
    for (std::size_t start = 0; start < messages.size();) {
        std::size_t end = messages.find('\n', start);
        end = end == std::string::npos ? messages.size() : end + 1;
        const std::string line = messages.substr(start, end - start);
        if (line.find("references an unknown ID") == std::string::npos) kept += line;
        start = end;
    }
    return kept;
}

/// The violations of the value validated on its own at the path "self".
template <class T>
std::vector<Violation> violationsOf(const T& value, FCPXMLVersion version = maxFCPXMLVersion) {
    auto collector = std::make_shared<Validate>();
    DefaultRegistry registry;
    value.validate(Require("self", collector, XMLContext(version), registry));
    return collector->violations;
}

}  // namespace zephrane::testing

#pragma once
// Checks element types' declarations against the document type of every version.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/fcpxml_dtd.h"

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

}  // namespace zephrane::testing

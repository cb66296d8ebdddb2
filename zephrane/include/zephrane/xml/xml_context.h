#pragma once
// The context of one read or write: the format version of the document.
#include "zephrane/model/base/fcpxml_version.h"

namespace zephrane {

struct XMLContext {
    FCPXMLVersion version = maxFCPXMLVersion;

    constexpr XMLContext() = default;
    constexpr explicit XMLContext(FCPXMLVersion v) : version(v) {}
    friend constexpr bool operator==(const XMLContext&, const XMLContext&) = default;
};

}  // namespace zephrane

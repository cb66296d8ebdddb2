#pragma once
// The context of one read or write: the format version of the document.
#include "zephrane/model/base/fcpxml_version.h"

namespace zephrane {

struct XMLContext {
    FCPXMLVersion version = maxFCPXMLVersion;
    /// The written tree is only rendered as text: an element written whole may keep just
    /// its text (XMLNode::collapseToText), so that a large document is never held as a
    /// whole tree while it is written.
    bool writingText = false;

    constexpr XMLContext() = default;
    constexpr explicit XMLContext(FCPXMLVersion v) : version(v) {}
    friend constexpr bool operator==(const XMLContext&, const XMLContext&) = default;
};

}  // namespace zephrane

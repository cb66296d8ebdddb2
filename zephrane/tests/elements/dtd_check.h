#pragma once
// Validation of written documents against the format's published document types.
#include <ostream>
#include <string>

#include "zephrane/document/fcpxml.h"
#include "zephrane/model/base/fcpxml_version.h"

struct _xmlDtd;

namespace zephrane {

// Documents show as their text in failure messages.
inline void PrintTo(const FCPXML& document, std::ostream* out) { *out << document.toXMLString(); }

}  // namespace zephrane

namespace zephrane::testing {

/// The messages of libxml2's validation of `xml` against FCPXMLv1_N.dtd of the version;
/// empty when the document is valid.
std::string dtdViolations(const std::string& xml, FCPXMLVersion version);

/// The same against a document type already parsed.
std::string dtdViolations(const std::string& xml, _xmlDtd* dtd);

}  // namespace zephrane::testing

#pragma once
// Random documents from a version's document type definition: every content model expanded
// at random (bounded in depth and size), every optional attribute given a value about half of
// the time, values of the shape the format uses, and references that resolve to an element
// of the kind they name. The same seed gives the same document.
//
//     zephrane::testing::DTDDocumentGenerator generator(FCPXMLVersion::v1_11);
//     std::mt19937_64 random(7);
//     std::string xml = generator.document(random);
//
// `equalAsXML` compares two documents as the format means them: attributes in any order,
// absent ones read as their declared defaults, layout white space between elements and
// comments ignored, text in mixed content compared exactly.
#include <memory>
#include <random>
#include <string>

#include "zephrane/model/base/fcpxml_version.h"

namespace zephrane::testing {

class DTDDocumentGenerator {
  public:
    explicit DTDDocumentGenerator(FCPXMLVersion version);
    ~DTDDocumentGenerator();
    DTDDocumentGenerator(const DTDDocumentGenerator&) = delete;
    DTDDocumentGenerator& operator=(const DTDDocumentGenerator&) = delete;

    /// A whole document as text, with its XML declaration and document type.
    std::string document(std::mt19937_64& random) const;

    FCPXMLVersion version() const;

    /// libxml2's messages for the document against this version's DTD; empty when valid.
    std::string violations(const std::string& xml) const;

    /// Empty when `a` and `b` are equal as documents of this version; else where they differ.
    std::string differences(const std::string& a, const std::string& b) const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

/// The generator of a version, made once and shared (the DTD is parsed once).
const DTDDocumentGenerator& dtdDocumentGenerator(FCPXMLVersion version);

}  // namespace zephrane::testing

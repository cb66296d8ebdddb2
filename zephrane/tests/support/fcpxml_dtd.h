#pragma once
// A small reader of the FCPXML document type definitions (the DTDs shipped in the shared
// test data), and a check of an element type's declarations against them.
//
//     for (FCPXMLVersion v : allFCPXMLVersions)
//       EXPECT_THAT(zephrane::testing::dtdMismatches<Asset>(v, /*complete=*/true), IsEmpty());
#include <map>
#include <set>
#include <string>
#include <vector>

#include "zephrane/model/base/fcpxml_version.h"
#include "zephrane/xml/property_box.h"

namespace zephrane::testing {

struct DTDElement {
    std::set<std::string> children;    // element names the content model mentions
    bool text = false;                 // #PCDATA
    std::set<std::string> attributes;  // declared attribute names
    std::set<std::string> requiredAttributes;
};

struct DTD {
    std::map<std::string, DTDElement> elements;
};

/// Parses DTD text: parameter entities expanded, comments dropped.
DTD parseDTD(const std::string& text);
/// The shared test data's DTD of a version (parsed once per version).
const DTD& fcpxmlDTD(FCPXMLVersion version);

/// Differences between an element's declared properties (those available in the version)
/// and the DTD of that version, empty when they agree:
/// - the element itself, when the type claims the version (`claimsVersion`) and the DTD
///   has no such element (a type without versions of its own is only checked where the
///   DTD has its element: its parents decide where it is written);
/// - attributes the DTD does not give the element (except those whose values carry
///   versions of their own, which are left out of the versions that lack them);
/// - children the DTD does not allow, among the elements that exist in that version;
/// - when `complete`, the DTD's attributes and children that are not declared.
std::vector<std::string> dtdMismatches(const std::string& elementName,
                                       const PropertyList& properties, FCPXMLVersion version,
                                       bool complete, bool claimsVersion);

template <class T>
std::vector<std::string> dtdMismatches(FCPXMLVersion version, bool complete = false) {
    T value;
    bool claimsVersion = false;
    if constexpr (Versionable<T>) {
        if (!value.available().contains(version)) return {};
        claimsVersion = true;
    }
    return dtdMismatches(std::string(T::elementName), value.properties(), version, complete,
                         claimsVersion);
}

}  // namespace zephrane::testing

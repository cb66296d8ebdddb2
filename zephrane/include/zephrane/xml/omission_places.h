#pragma once
// Where a write left things out: beside the counts of an OmissionRecording, the place of each
// left-out element or attribute in the document as it stands before the write, in the form a
// read failure gives its place ("/fcpxml[1]/library[1]/event[2]/asset-clip[1]/caption[1]"):
//
//     OmissionRecording recording;
//     document.writeXML(sink, FCPXMLVersion::v1_7);
//     for (const LeftOutPlace& place : leftOutPlaces(recording)) ...
//
// A left-out attribute's place is its element's. An element whose copies are left out as a
// count (the extra data of a filter) is placed at its parent, without a position.
#include <cstddef>
#include <string>
#include <vector>

#include "zephrane/xml/omissions.h"

namespace zephrane {

struct LeftOutPlace {
    std::string what;   // as counted: "caption", "asset@heroEyeOverride"
    std::string where;  // empty when the write could not tell
};

/// The places of one kind kept at most; the count goes on past it.
inline constexpr std::size_t leftOutPlacesKept = 100;

/// The places `recording` met so far, in the order met (at most leftOutPlacesKept of a kind).
std::vector<LeftOutPlace> leftOutPlaces(const OmissionRecording& recording);

}  // namespace zephrane

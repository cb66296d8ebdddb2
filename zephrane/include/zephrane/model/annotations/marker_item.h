#pragma once
// One entry of a clip's marker list.
#include <string_view>

#include "zephrane/model/annotations/analysis_marker.h"
#include "zephrane/model/annotations/markers.h"
#include "zephrane/xml/choice.h"

namespace zephrane {

struct MarkerItem : Choice<MarkerItem, Marker, ChapterMarker, Rating, Keyword, AnalysisMarker,
                           HiddenClipMarker> {
    using Choice::Choice;
    static constexpr std::string_view label = "%marker_item";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MarkerItem";

    /// The format has hidden-clip markers from 1.13; every other marker in all versions.
    FCPXMLVersionRange available() const {
        return holds<HiddenClipMarker>() ? from(FCPXMLVersion::v1_13) : allVersions();
    }
};

}  // namespace zephrane

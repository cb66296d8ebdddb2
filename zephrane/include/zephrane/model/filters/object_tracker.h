#pragma once
// "object-tracker" and its "tracking-shape" elements: object tracking of a clip.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zephrane/model/base/id.h"
#include "zephrane/model/resources/locator.h"
#include "zephrane/xml/element.h"

namespace zephrane {

enum class TrackingAnalysisMethod { automatic, combined, machineLearning, pointCloud };

template <>
struct RawValues<TrackingAnalysisMethod> {
    static constexpr std::string_view qualifiedTypeName =
        "Zephrane.TrackingShape.AnalysisMethod";
    static constexpr std::array<std::pair<TrackingAnalysisMethod, std::string_view>, 4> table{{
        {TrackingAnalysisMethod::automatic, "automatic"},
        {TrackingAnalysisMethod::combined, "combined"},
        {TrackingAnalysisMethod::machineLearning, "machineLearning"},
        {TrackingAnalysisMethod::pointCloud, "pointCloud"},
    }};
};

/// One tracked shape; masks and transforms refer to it by its id.
struct TrackingShape : Element<TrackingShape> {
    using AnalysisMethod = TrackingAnalysisMethod;
    static constexpr std::string_view elementName = "tracking-shape";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.TrackingShape";

    Attribute<ID> id{this, "id"};
    Attribute<std::optional<std::string>> name{this, "name"};
    Attribute<bool> offsetEnabled{this, "offsetEnabled", defaultValue(false)};
    Attribute<AnalysisMethod> analysisMethod{this, "analysisMethod",
                                             defaultValue(AnalysisMethod::automatic)};
    Attribute<std::optional<IDREF<Locator>>> dataLocator{this, "dataLocator"};

    TrackingShape();
    TrackingShape(ID id, std::optional<std::string> name, bool offsetEnabled,
                  AnalysisMethod analysisMethod, std::optional<IDREF<Locator>> dataLocator) {
        this->id = std::move(id);
        this->name = std::move(name);
        this->offsetEnabled = offsetEnabled;
        this->analysisMethod = analysisMethod;
        this->dataLocator = std::move(dataLocator);
    }
};

/// Tracking shapes live in object trackers, not among the document's resources, so the
/// registry of a validation cannot know them: a reference to one is not looked up.
template <>
inline void IDREF<TrackingShape>::validate(const Require&) const {}

struct ObjectTracker : Element<ObjectTracker> {
    static constexpr std::string_view elementName = "object-tracker";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.ObjectTracker";

    Children<std::vector<TrackingShape>> trackingShapes{this, "trackingShapes",
                                                        ChildQuantity::atLeast(1)};

    ObjectTracker();
    /// Throws ExpectationError ("expected at least 1 of tracking-shape but matched 0") for an
    /// empty list.
    explicit ObjectTracker(std::vector<TrackingShape> trackingShapes);
};

}  // namespace zephrane

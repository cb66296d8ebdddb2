#pragma once
// "adjust-stabilization" and "adjust-rollingShutter": camera-motion corrections.
//
// Both exist in every version, but "enabled" only from 1.10: a disabled correction written
// for an earlier version would read back enabled, so it is left out there altogether. A
// stabilisation is also left out of the versions its method does not exist in
// (alignment-360 exists only in 1.9).
#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "zephrane/model/filters/param.h"
#include "zephrane/xml/element.h"

namespace zephrane {

enum class StabilizationMethod { automatic, inertiaCam, smoothCam, alignment360 };

template <>
struct RawValues<StabilizationMethod> {
    static constexpr std::string_view qualifiedTypeName =
        "Zephrane.AdjustStabilization.StabilizationType";
    static constexpr std::array<std::pair<StabilizationMethod, std::string_view>, 4> table{{
        {StabilizationMethod::automatic, "automatic"},
        {StabilizationMethod::inertiaCam, "inertiaCam"},
        {StabilizationMethod::smoothCam, "smoothCam"},
        {StabilizationMethod::alignment360, "alignment-360"},
    }};
};

template <>
struct EnumAvailability<StabilizationMethod> {
    static FCPXMLVersionRange available(StabilizationMethod method) {
        return method == StabilizationMethod::alignment360 ? only(FCPXMLVersion::v1_9)
                                                           : allVersions();
    }
};

/// The versions that can carry a correction: all when enabled, from 1.10 when disabled.
inline FCPXMLVersionRange correctionAvailability(bool enabled) {
    return enabled ? allVersions() : from(FCPXMLVersion::v1_10);
}

struct AdjustStabilization : Element<AdjustStabilization> {
    using StabilizationType = StabilizationMethod;
    static constexpr std::string_view elementName = "adjust-stabilization";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.AdjustStabilization";

    Attribute<bool> enabled{this, "enabled", defaultValue(true), from(FCPXMLVersion::v1_10)};
    /// Written whenever stored; a new stabilisation stores automatic.
    Attribute<StabilizationType> type{this, "type", defaultValue(StabilizationType::automatic),
                                      initialValue(StabilizationType::automatic),
                                      AttributeOutput::always};
    Children<std::vector<Param>> params{this, "params"};

    AdjustStabilization();
    AdjustStabilization(bool enabled, StabilizationType type, std::vector<Param> params) {
        this->enabled = enabled;
        this->type = type;
        this->params = std::move(params);
    }

    FCPXMLVersionRange available() const {
        return availabilityOf(type.get()).intersection(correctionAvailability(enabled.get()));
    }
};

enum class RollingShutterAmount { none, low, medium, high, extraHigh };

template <>
struct RawValues<RollingShutterAmount> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.AdjustRollingShutter.Amount";
    static constexpr std::array<std::pair<RollingShutterAmount, std::string_view>, 5> table{{
        {RollingShutterAmount::none, "none"},
        {RollingShutterAmount::low, "low"},
        {RollingShutterAmount::medium, "medium"},
        {RollingShutterAmount::high, "high"},
        {RollingShutterAmount::extraHigh, "extraHigh"},
    }};
};

struct AdjustRollingShutter : Element<AdjustRollingShutter> {
    using Amount = RollingShutterAmount;
    static constexpr std::string_view elementName = "adjust-rollingShutter";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.AdjustRollingShutter";

    Attribute<bool> enabled{this, "enabled", defaultValue(true), from(FCPXMLVersion::v1_10)};
    Attribute<Amount> amount{this, "amount", defaultValue(Amount::none)};

    AdjustRollingShutter();
    AdjustRollingShutter(bool enabled, Amount amount) {
        this->enabled = enabled;
        this->amount = amount;
    }

    FCPXMLVersionRange available() const { return correctionAvailability(enabled.get()); }
};

}  // namespace zephrane

#pragma once
// "adjust-colorConform" (conforming between dynamic ranges) and "adjust-cinematic".
#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "zephrane/model/base/id.h"
#include "zephrane/model/filters/param.h"
#include "zephrane/model/resources/locator.h"
#include "zephrane/xml/element.h"

namespace zephrane {

enum class ColorConformAutoOrManual { automatic, manual };

template <>
struct RawValues<ColorConformAutoOrManual> {
    static constexpr std::string_view qualifiedTypeName =
        "Zephrane.AdjustColorConform.AutoOrManual";
    static constexpr std::array<std::pair<ColorConformAutoOrManual, std::string_view>, 2> table{{
        {ColorConformAutoOrManual::automatic, "automatic"},
        {ColorConformAutoOrManual::manual, "manual"},
    }};
};

enum class ColorConformType {
    none, autoConform, hlgToSdr, pqToSdr, hlgToPq, pqToHlg, sdrToHlg75, sdrToHlg100, sdrToPq,
};

template <>
struct RawValues<ColorConformType> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.AdjustColorConform.ConformType";
    static constexpr std::array<std::pair<ColorConformType, std::string_view>, 9> table{{
        {ColorConformType::none, "conformNone"},
        {ColorConformType::autoConform, "conformAuto"},
        {ColorConformType::hlgToSdr, "conformHLGtoSDR"},
        {ColorConformType::pqToSdr, "conformPQtoSDR"},
        {ColorConformType::hlgToPq, "conformHLGtoPQ"},
        {ColorConformType::pqToHlg, "conformPQtoHLG"},
        {ColorConformType::sdrToHlg75, "conformSDRtoHLG75"},
        {ColorConformType::sdrToHlg100, "conformSDRtoHLG100"},
        {ColorConformType::sdrToPq, "conformSDRtoPQ"},
    }};
};

struct AdjustColorConform : Element<AdjustColorConform> {
    using AutoOrManual = ColorConformAutoOrManual;
    using ConformType = ColorConformType;
    static constexpr std::string_view elementName = "adjust-colorConform";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.AdjustColorConform";

    Attribute<bool> enabled{this, "enabled", defaultValue(true), AttributeOutput::always};
    Attribute<AutoOrManual> autoOrManual{this, "autoOrManual",
                                         defaultValue(AutoOrManual::automatic)};
    Attribute<ConformType> conformType{this, "conformType", defaultValue(ConformType::none),
                                       AttributeOutput::always};
    Attribute<double> peakNitsOfPQSource{this, "peakNitsOfPQSource"};
    Attribute<double> peakNitsOfSDRToPQSource{this, "peakNitsOfSDRToPQSource"};

    AdjustColorConform();
    AdjustColorConform(bool enabled, AutoOrManual autoOrManual, ConformType conformType,
                       double peakNitsOfPQSource, double peakNitsOfSDRToPQSource) {
        this->enabled = enabled;
        this->autoOrManual = autoOrManual;
        this->conformType = conformType;
        this->peakNitsOfPQSource = peakNitsOfPQSource;
        this->peakNitsOfSDRToPQSource = peakNitsOfSDRToPQSource;
    }
};

struct AdjustCinematic : Element<AdjustCinematic> {
    static constexpr std::string_view elementName = "adjust-cinematic";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.AdjustCinematic";

    Attribute<bool> enabled{this, "enabled", defaultValue(true)};
    /// Not resolved by validation.
    Attribute<std::optional<IDREF<Locator>>> dataLocator{this, "dataLocator"};
    Attribute<std::optional<double>> aperture{this, "aperture"};
    Children<std::vector<Param>> params{this, "params"};

    AdjustCinematic();
    AdjustCinematic(bool enabled, std::optional<IDREF<Locator>> dataLocator,
                    std::optional<double> aperture, std::vector<Param> params) {
        this->enabled = enabled;
        this->dataLocator = std::move(dataLocator);
        this->aperture = aperture;
        this->params = std::move(params);
    }
};

}  // namespace zephrane

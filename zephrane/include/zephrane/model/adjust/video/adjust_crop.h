#pragma once
// "adjust-crop": trims, crops or pans the picture; each mode has its own rectangle child,
// and the element's validation checks that the current mode's rectangle is there.
#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "zephrane/model/filters/param.h"
#include "zephrane/xml/element.h"

namespace zephrane {

/// The rectangles of the trim and crop modes: edges written only when not 0.
template <class Self>
struct CropEdges : Element<Self> {
    Attribute<double> left{this, "left", defaultValue(0.0)};
    Attribute<double> top{this, "top", defaultValue(0.0)};
    Attribute<double> right{this, "right", defaultValue(0.0)};
    Attribute<double> bottom{this, "bottom", defaultValue(0.0)};
    Children<std::vector<Param>> params{this, "params"};

    CropEdges() = default;
    CropEdges(double left, double top, double right, double bottom, std::vector<Param> params) {
        this->left = left;
        this->top = top;
        this->right = right;
        this->bottom = bottom;
        this->params = std::move(params);
    }
};

struct CropRect : CropEdges<CropRect> {
    static constexpr std::string_view elementName = "crop-rect";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.CropRect";
    using CropEdges::CropEdges;
    CropRect();
};

struct TrimRect : CropEdges<TrimRect> {
    static constexpr std::string_view elementName = "trim-rect";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.TrimRect";
    using CropEdges::CropEdges;
    TrimRect();
};

/// One end of a pan; every stored edge is written, 0 included.
struct PanRect : Element<PanRect> {
    static constexpr std::string_view elementName = "pan-rect";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.PanRect";

    Attribute<double> left{this, "left", defaultValue(0.0), AttributeOutput::always};
    Attribute<double> top{this, "top", defaultValue(0.0), AttributeOutput::always};
    Attribute<double> right{this, "right", defaultValue(0.0), AttributeOutput::always};
    Attribute<double> bottom{this, "bottom", defaultValue(0.0), AttributeOutput::always};

    PanRect();
    PanRect(double left, double top, double right, double bottom) {
        this->left = left;
        this->top = top;
        this->right = right;
        this->bottom = bottom;
    }
};

enum class CropMode { trim, crop, pan };

template <>
struct RawValues<CropMode> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.AdjustCrop.Mode";
    static constexpr std::array<std::pair<CropMode, std::string_view>, 3> table{{
        {CropMode::trim, "trim"},
        {CropMode::crop, "crop"},
        {CropMode::pan, "pan"},
    }};
};

struct AdjustCrop : Element<AdjustCrop> {
    using Mode = CropMode;
    struct Pan {
        PanRect from;
        PanRect to;
        friend bool operator==(const Pan&, const Pan&) = default;
    };

    static constexpr std::string_view elementName = "adjust-crop";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.AdjustCrop";

    Attribute<Mode> mode{this, "mode"};
    Attribute<bool> enabled{this, "enabled", defaultValue(true)};
    Child<std::optional<CropRect>> crop{this, "crop"};
    Child<std::optional<TrimRect>> trim{this, "trim"};

  private:
    Children<std::optional<std::vector<PanRect>>> panElements_{this, "panElements",
                                                               ChildQuantity::exactly(2)};

  public:
    AdjustCrop();
    AdjustCrop(Mode mode, std::optional<CropRect> crop, std::optional<TrimRect> trim,
               std::optional<Pan> pan, bool enabled) {
        this->mode = mode;
        this->crop = std::move(crop);
        this->trim = std::move(trim);
        setPan(std::move(pan));
        this->enabled = enabled;
    }
    AdjustCrop(CropRect crop, bool enabled) : AdjustCrop(Mode::crop, std::move(crop), {}, {}, enabled) {}
    AdjustCrop(TrimRect trim, bool enabled) : AdjustCrop(Mode::trim, {}, std::move(trim), {}, enabled) {}
    AdjustCrop(Pan pan, bool enabled) : AdjustCrop(Mode::pan, {}, {}, std::move(pan), enabled) {}

    /// The two pan rectangles; nothing unless exactly two are stored.
    std::optional<Pan> pan() const;
    /// Stores [from, to]; nothing removes the pan rectangles.
    void setPan(std::optional<Pan> pan);
    /// The stored pan rectangles, as read (any count).
    const std::optional<std::vector<PanRect>>& panElements() const {
        return panElements_.storedValue().value();
    }

    /// The current mode's rectangle must be there ("<path>.crop" / ".trim" / ".pan"), then
    /// the generic walk (the pan list's count). A crop without a mode reports "<path>.mode".
    void validate(const Require& require) const;
};

}  // namespace zephrane

#include "zephrane/model/adjust/video/adjust_crop.h"

namespace zephrane {

std::optional<AdjustCrop::Pan> AdjustCrop::pan() const {
    const std::vector<PanRect>& rects = panElements_.get();
    if (!panElements_.storedValue().value() || rects.size() != 2) return std::nullopt;
    return Pan{rects[0], rects[1]};
}

void AdjustCrop::setPan(std::optional<Pan> pan) {
    if (!pan) {
        panElements_ = std::optional<std::vector<PanRect>>();
        return;
    }
    panElements_ = std::optional<std::vector<PanRect>>(
        std::vector<PanRect>{std::move(pan->from), std::move(pan->to)});
}

void AdjustCrop::validate(const Require& require) const {
    const std::optional<Mode>& stored = mode.storedValue();
    if (!stored) {
        // Only a crop made with no arguments and never given a mode lands here.
        require.that("mode", Require::Separator::dot, "something", "it is nil");
    } else {
        switch (*stored) {
            case Mode::trim:
                require.that(trim.get(), "trim", Require::Separator::dot,
                             Require::OptionalValue::something);
                break;
            case Mode::crop:
                require.that(crop.get(), "crop", Require::Separator::dot,
                             Require::OptionalValue::something);
                break;
            case Mode::pan:
                if (!pan()) require.that("pan", Require::Separator::dot, "something", "it is nil");
                break;
        }
    }
    Element::validate(require);
}

}  // namespace zephrane

#include "zephrane/model/resources/format.h"

namespace zephrane {

Format::Format(ID id, std::optional<VideoFormat> name, std::optional<Time> frameDuration,
               std::optional<FieldOrder> fieldOrder, std::optional<double> width,
               std::optional<double> height, std::optional<double> paspH,
               std::optional<double> paspV, std::optional<VideoColorSpace> colorSpace,
               std::optional<Projection> projection, std::optional<Stereoscopic> stereoscopic,
               std::optional<HeroEye> heroEye) {
    this->id = std::move(id);
    this->name = std::move(name);
    this->frameDuration = std::move(frameDuration);
    this->fieldOrder = fieldOrder;
    this->width = width;
    this->height = height;
    this->paspH = paspH;
    this->paspV = paspV;
    this->colorSpace = std::move(colorSpace);
    this->projection = projection;
    this->stereoscopic = stereoscopic;
    this->heroEye = heroEye;
}

void Format::validate(const Require& require) const {
    Element<Format>::validate(require);
    // The hero eye alone does not describe a format.
    bool described = name.get() || frameDuration.get() || fieldOrder.get() || width.get() ||
                     height.get() || paspH.get() || paspV.get() || colorSpace.get() ||
                     projection.get() || stereoscopic.get();
    if (!described) {
        require.that("name", Require::Separator::dot,
                     "specified or all other details are specified",
                     "they are required to define a format.");
    }
}

}  // namespace zephrane

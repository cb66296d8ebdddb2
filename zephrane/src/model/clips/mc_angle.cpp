#include "zephrane/model/clips/mc_angle.h"

namespace zephrane {

MCAngle::MCAngle(std::optional<std::string> name, std::optional<std::string> angleID,
                 std::vector<MCAngleItem> items) {
    this->name = std::move(name);
    this->angleID = std::move(angleID);
    this->items = std::move(items);
}

}  // namespace zephrane

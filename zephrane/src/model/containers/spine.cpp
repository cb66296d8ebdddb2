#include "zephrane/model/containers/spine.h"

namespace zephrane {

Spine::Spine(std::optional<std::int64_t> lane, std::optional<Time> offset,
             std::optional<std::string> name, std::optional<IDREF<Format>> format,
             std::vector<SpineItem> items) {
    this->lane = lane;
    this->offset = std::move(offset);
    this->name = std::move(name);
    this->format = std::move(format);
    this->items = std::move(items);
}

}  // namespace zephrane

#include "zephrane/model/clips/gap.h"

namespace zephrane {

Gap::Gap(std::optional<std::string> name, std::optional<Time> offset, std::optional<Time> start,
         Time duration, bool enabled, std::optional<Note> note, std::vector<AnchorItem> anchored,
         std::vector<MarkerItem> markers, std::optional<Metadata> metadata) {
    this->name = std::move(name);
    this->offset = std::move(offset);
    this->start = std::move(start);
    this->duration = std::move(duration);
    this->enabled = enabled;
    this->note = std::move(note);
    this->anchored = std::move(anchored);
    this->markers = std::move(markers);
    this->metadata = std::move(metadata);
}

}  // namespace zephrane

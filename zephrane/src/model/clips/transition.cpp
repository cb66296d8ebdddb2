#include "zephrane/model/clips/transition.h"

namespace zephrane {

Transition::Transition(std::optional<std::string> name, std::optional<Time> offset,
                       Time duration, std::optional<FilterVideo> filterVideo,
                       std::optional<FilterAudio> filterAudio, std::vector<MarkerItem> markers,
                       std::optional<Metadata> metadata, std::optional<Reserved> reserved) {
    this->name = std::move(name);
    this->offset = std::move(offset);
    this->duration = std::move(duration);
    this->filterVideo = std::move(filterVideo);
    this->filterAudio = std::move(filterAudio);
    this->markers = std::move(markers);
    this->metadata = std::move(metadata);
    this->reserved = std::move(reserved);
}

}  // namespace zephrane

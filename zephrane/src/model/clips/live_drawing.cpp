#include "zephrane/model/clips/live_drawing.h"

namespace zephrane {

LiveDrawing::LiveDrawing(std::optional<std::int64_t> lane, std::optional<Time> offset,
                         std::optional<std::string> name, std::optional<Time> start,
                         Time duration, bool enabled, VideoRole role,
                         std::optional<IDREF<Locator>> dataLocator,
                         std::optional<std::string> animationType, std::vector<Param> params,
                         std::optional<Note> note, AdjustLiveDrawing adjust,
                         std::vector<AnchorItem> anchored, std::vector<MarkerItem> markers,
                         std::vector<FilterVideoItem> filterVideo) {
    this->lane = lane;
    this->offset = std::move(offset);
    this->name = std::move(name);
    this->start = std::move(start);
    this->duration = std::move(duration);
    this->enabled = enabled;
    this->role = std::move(role);
    this->dataLocator = std::move(dataLocator);
    this->animationType = std::move(animationType);
    this->params = std::move(params);
    this->note = std::move(note);
    this->adjust = std::move(adjust);
    this->anchored = std::move(anchored);
    this->markers = std::move(markers);
    this->filterVideo = std::move(filterVideo);
}

}  // namespace zephrane

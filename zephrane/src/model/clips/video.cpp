#include "zephrane/model/clips/video.h"

namespace zephrane {

Video::Video(IDREF<VideoResource> ref, std::optional<std::int64_t> lane,
             std::optional<Time> offset, std::optional<std::string> name,
             std::optional<Time> start, Time duration, bool enabled, std::int64_t srcID,
             VideoRole role, std::vector<Param> params, std::optional<Note> note,
             std::optional<ConformRate> conformRate, std::optional<TimeMap> timeMap,
             AdjustVideo adjust, std::vector<AnchorItem> anchored,
             std::vector<MarkerItem> markers, std::vector<FilterVideoItem> filterVideo,
             std::optional<Reserved> reserved) {
    this->ref = std::move(ref);
    this->lane = lane;
    this->offset = std::move(offset);
    this->name = std::move(name);
    this->start = std::move(start);
    this->duration = std::move(duration);
    this->enabled = enabled;
    this->srcID = srcID;
    this->role = std::move(role);
    this->params = std::move(params);
    this->note = std::move(note);
    this->conformRate = std::move(conformRate);
    this->timeMap = std::move(timeMap);
    this->adjust = std::move(adjust);
    this->anchored = std::move(anchored);
    this->markers = std::move(markers);
    this->filterVideo = std::move(filterVideo);
    this->reserved = std::move(reserved);
}

}  // namespace zephrane

#include "zephrane/model/clips/audio.h"

namespace zephrane {

Audio::Audio(IDREF<AudioResource> ref, std::optional<std::int64_t> lane,
             std::optional<Time> offset, std::optional<std::string> name,
             std::optional<Time> start, Time duration, bool enabled, std::int64_t srcID,
             std::optional<AudioRole> role, std::vector<std::int64_t> srcCh,
             std::vector<OutputChannel> outCh, std::optional<Note> note,
             std::optional<ConformRate> conformRate, std::optional<TimeMap> timeMap,
             std::optional<AdjustVolume> adjustVolume, std::vector<AnchorItem> anchored,
             std::vector<MarkerItem> markers, std::vector<FilterAudio> filterAudio)
    : Audio(std::move(ref), lane, std::move(offset), std::move(name), std::move(start),
            std::move(duration), enabled, srcID, std::move(role), std::move(srcCh),
            std::move(outCh), std::move(note), std::move(conformRate), std::move(timeMap),
            std::move(adjustVolume)) {
    this->anchored = std::move(anchored);
    this->markers = std::move(markers);
    this->filterAudio = std::move(filterAudio);
}

Audio::Audio(IDREF<AudioResource> ref, std::optional<std::int64_t> lane,
             std::optional<Time> offset, std::optional<std::string> name,
             std::optional<Time> start, Time duration, bool enabled, std::int64_t srcID,
             std::optional<AudioRole> role, std::vector<std::int64_t> srcCh,
             std::vector<OutputChannel> outCh, std::optional<Note> note,
             std::optional<ConformRate> conformRate, std::optional<TimeMap> timeMap,
             std::optional<AdjustVolume> adjustVolume) {
    this->ref = std::move(ref);
    this->lane = lane;
    this->offset = std::move(offset);
    this->name = std::move(name);
    this->start = std::move(start);
    this->duration = std::move(duration);
    this->enabled = enabled;
    this->srcID = srcID;
    this->role = std::move(role);
    this->srcCh = std::move(srcCh);
    this->outCh = std::move(outCh);
    this->note = std::move(note);
    this->conformRate = std::move(conformRate);
    this->timeMap = std::move(timeMap);
    this->adjustVolume = std::move(adjustVolume);
}

}  // namespace zephrane

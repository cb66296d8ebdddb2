#include "zephrane/model/clips/ref_clip.h"

namespace zephrane {

RefClip::RefClip(IDREF<Media> ref, std::optional<std::int64_t> lane, std::optional<Time> offset,
                 std::optional<std::string> name, std::optional<Time> start, Time duration,
                 bool enabled, SrcEnable srcEnable, std::optional<Time> audioStart,
                 std::optional<Time> audioDuration, bool useAudioSubroles,
                 std::optional<DateTime> modDate, std::optional<Note> note,
                 std::optional<ConformRate> conformRate, std::optional<TimeMap> timeMap,
                 AdjustAudioVideo adjust, std::vector<AnchorItem> anchored,
                 std::vector<MarkerItem> markers, std::vector<AudioRoleSource> audioRoleSources,
                 std::vector<FilterVideoItem> filterVideo, std::vector<FilterAudio> filterAudio,
                 std::optional<Metadata> metadata) {
    this->ref = std::move(ref);
    this->lane = lane;
    this->offset = std::move(offset);
    this->name = std::move(name);
    this->start = std::move(start);
    this->duration = std::move(duration);
    this->enabled = enabled;
    this->srcEnable = srcEnable;
    this->audioStart = std::move(audioStart);
    this->audioDuration = std::move(audioDuration);
    this->useAudioSubroles = useAudioSubroles;
    this->modDate = std::move(modDate);
    this->note = std::move(note);
    this->conformRate = std::move(conformRate);
    this->timeMap = std::move(timeMap);
    this->adjust = std::move(adjust);
    this->anchored = std::move(anchored);
    this->markers = std::move(markers);
    this->audioRoleSources = std::move(audioRoleSources);
    this->filterVideo = std::move(filterVideo);
    this->filterAudio = std::move(filterAudio);
    this->metadata = std::move(metadata);
}

}  // namespace zephrane

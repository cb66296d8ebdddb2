#include "zephrane/model/clips/mc_clip.h"

namespace zephrane {

MCClip::MCClip(IDREF<Media> ref, std::optional<std::int64_t> lane, std::optional<Time> offset,
               std::optional<std::string> name, std::optional<Time> start, Time duration,
               bool enabled, SrcEnable srcEnable, std::optional<Time> audioStart,
               std::optional<Time> audioDuration, std::optional<DateTime> modDate,
               std::optional<Note> note, std::optional<ConformRate> conformRate,
               std::optional<TimeMap> timeMap, AdjustAudio adjust, std::vector<MCSource> sources,
               std::vector<AnchorItem> anchored, std::vector<MarkerItem> markers,
               std::vector<FilterAudio> filterAudio, std::optional<Metadata> metadata) {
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
    this->modDate = std::move(modDate);
    this->note = std::move(note);
    this->conformRate = std::move(conformRate);
    this->timeMap = std::move(timeMap);
    this->adjust = std::move(adjust);
    this->sources = std::move(sources);
    this->anchored = std::move(anchored);
    this->markers = std::move(markers);
    this->filterAudio = std::move(filterAudio);
    this->metadata = std::move(metadata);
}

std::vector<MCSource> MCClip::audioSources() const {
    std::vector<MCSource> result;
    for (const MCSource& source : sources.get()) {
        if (audioActive(source.srcEnable.get())) result.push_back(source);
    }
    return result;
}

std::optional<MCSource> MCClip::videoSource() const {
    for (const MCSource& source : sources.get()) {
        if (videoActive(source.srcEnable.get())) return source;
    }
    return std::nullopt;
}

}  // namespace zephrane

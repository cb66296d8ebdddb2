#include "zephrane/model/clips/clip.h"

#include "model/clips/story_clip_reading.h"

namespace zephrane {

Clip::Clip(std::optional<std::int64_t> lane, std::optional<Time> offset,
           std::optional<std::string> name, std::optional<Time> start, Time duration,
           bool enabled, std::optional<IDREF<Format>> format, std::optional<Time> audioStart,
           std::optional<Time> audioDuration, std::optional<Time> tcStart,
           std::optional<TcFormat> tcFormat, std::optional<DateTime> modDate,
           std::optional<Note> note, std::optional<ConformRate> conformRate,
           std::optional<TimeMap> timeMap, AdjustAudioVideo adjust, ClipItem item,
           std::vector<AnchorItem> anchored, std::vector<MarkerItem> markers,
           std::vector<AudioChannelSource> audioChannelSources,
           std::vector<FilterVideoItem> filterVideo, std::vector<FilterAudio> filterAudio,
           std::optional<Metadata> metadata) {
    this->lane = lane;
    this->offset = std::move(offset);
    this->name = std::move(name);
    this->start = std::move(start);
    this->duration = std::move(duration);
    this->enabled = enabled;
    this->format = std::move(format);
    this->audioStart = std::move(audioStart);
    this->audioDuration = std::move(audioDuration);
    this->tcStart = std::move(tcStart);
    this->tcFormat = tcFormat;
    this->modDate = std::move(modDate);
    this->note = std::move(note);
    this->conformRate = std::move(conformRate);
    this->timeMap = std::move(timeMap);
    this->adjust = std::move(adjust);
    this->item = std::move(item);
    this->anchored = std::move(anchored);
    this->markers = std::move(markers);
    this->audioChannelSources = std::move(audioChannelSources);
    this->filterVideo = std::move(filterVideo);
    this->filterAudio = std::move(filterAudio);
    this->metadata = std::move(metadata);
}

Clip Clip::fromElement(const XMLNode& element, const XMLContext& context) {
    return readStoryClip<Clip, ClipItem>(element, context);
}

void Clip::beforePrepare(XMLNode&, const XMLContext& context) {
    // Connected items without the content item before them would read back as the content.
    const bool contentMissing = !item.hasValue() && story.get().empty() && !anchored.get().empty();
    requireContentItem(elementName, !contentMissing, context);
}

}  // namespace zephrane

#include "zephrane/model/clips/asset_clip.h"

namespace zephrane {

AssetClip::AssetClip(IDREF<Asset> ref, std::optional<std::int64_t> lane,
                     std::optional<Time> offset, std::optional<std::string> name,
                     std::optional<Time> start, std::optional<Time> duration, bool enabled,
                     SrcEnable srcEnable, std::optional<Time> audioStart,
                     std::optional<Time> audioDuration, std::optional<IDREF<Format>> format,
                     std::optional<Time> tcStart, std::optional<TcFormat> tcFormat,
                     std::optional<DateTime> modDate, std::optional<AudioRole> audioRole,
                     std::optional<VideoRole> videoRole, std::optional<Note> note,
                     std::optional<ConformRate> conformRate, std::optional<TimeMap> timeMap,
                     AdjustAudioVideo adjust, std::vector<AnchorItem> anchored,
                     std::vector<MarkerItem> markers,
                     std::vector<AudioChannelSource> audioChannelSources,
                     std::vector<FilterVideoItem> filterVideo,
                     std::vector<FilterAudio> filterAudio, std::optional<Metadata> metadata)
    : AssetClip(std::move(ref), lane, std::move(offset), std::move(name), std::move(start),
                std::move(duration), enabled, srcEnable, std::move(audioStart),
                std::move(audioDuration), std::move(format), std::move(tcStart), tcFormat,
                std::move(modDate), std::move(audioRole), VideoRole::video(), std::move(note),
                std::move(conformRate), std::move(timeMap), std::move(adjust),
                std::move(metadata)) {
    this->videoRole = std::move(videoRole);
    this->anchored = std::move(anchored);
    this->markers = std::move(markers);
    this->audioChannelSources = std::move(audioChannelSources);
    this->filterVideo = std::move(filterVideo);
    this->filterAudio = std::move(filterAudio);
}

AssetClip::AssetClip(IDREF<Asset> ref, std::optional<std::int64_t> lane,
                     std::optional<Time> offset, std::optional<std::string> name,
                     std::optional<Time> start, std::optional<Time> duration, bool enabled,
                     SrcEnable srcEnable, std::optional<Time> audioStart,
                     std::optional<Time> audioDuration, std::optional<IDREF<Format>> format,
                     std::optional<Time> tcStart, std::optional<TcFormat> tcFormat,
                     std::optional<DateTime> modDate, std::optional<AudioRole> audioRole,
                     VideoRole videoRole, std::optional<Note> note,
                     std::optional<ConformRate> conformRate, std::optional<TimeMap> timeMap,
                     AdjustAudioVideo adjust, std::optional<Metadata> metadata) {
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
    this->format = std::move(format);
    this->tcStart = std::move(tcStart);
    this->tcFormat = tcFormat;
    this->modDate = std::move(modDate);
    this->audioRole = std::move(audioRole);
    this->videoRole = std::move(videoRole);
    this->note = std::move(note);
    this->conformRate = std::move(conformRate);
    this->timeMap = std::move(timeMap);
    this->adjust = std::move(adjust);
    this->metadata = std::move(metadata);
}

}  // namespace zephrane

#pragma once
// "asset-clip": a clip that plays (part of) one media asset.
#include <array>
#include <string_view>
#include <utility>

#include "zephrane/model/clips/clip_parts.h"
#include "zephrane/model/resources/asset.h"
#include "zephrane/model/resources/format.h"

namespace zephrane {

/// Which of the asset's media an asset-clip uses.
enum class AssetClipSrcEnable { all, audio, video };

template <>
struct RawValues<AssetClipSrcEnable> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.AssetClip.SrcEnable";
    static constexpr std::array<std::pair<AssetClipSrcEnable, std::string_view>, 3> table{{
        {AssetClipSrcEnable::all, "all"},
        {AssetClipSrcEnable::audio, "audio"},
        {AssetClipSrcEnable::video, "video"},
    }};
};

constexpr bool videoActive(AssetClipSrcEnable e) { return e != AssetClipSrcEnable::audio; }
constexpr bool audioActive(AssetClipSrcEnable e) { return e != AssetClipSrcEnable::video; }

struct AssetClip : Element<AssetClip> {
    using SrcEnable = AssetClipSrcEnable;
    static constexpr std::string_view elementName = "asset-clip";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.AssetClip";

    Attribute<IDREF<Asset>> ref{this, "ref"};
    Attribute<std::optional<std::int64_t>> lane{this, "lane"};
    Attribute<std::optional<Time>> offset{this, "offset"};
    Attribute<std::optional<std::string>> name{this, "name"};
    Attribute<std::optional<Time>> start{this, "start"};
    /// The one clip whose duration may be absent.
    Attribute<std::optional<Time>> duration{this, "duration"};
    Attribute<bool> enabled{this, "enabled", defaultValue(true)};
    Attribute<SrcEnable> srcEnable{this, "srcEnable", defaultValue(SrcEnable::all)};
    Attribute<std::optional<Time>> audioStart{this, "audioStart"};
    Attribute<std::optional<Time>> audioDuration{this, "audioDuration"};
    Attribute<std::optional<IDREF<Format>>> format{this, "format"};
    Attribute<std::optional<Time>> tcStart{this, "tcStart"};
    Attribute<std::optional<TcFormat>> tcFormat{this, "tcFormat"};
    Attribute<std::optional<DateTime>> modDate{this, "modDate"};
    Attribute<std::optional<AudioRole>> audioRole{this, "audioRole"};
    Attribute<std::optional<VideoRole>> videoRole{this, "videoRole",
                                                  defaultValue(VideoRole::video())};
    RareChild<std::optional<Note>> note{this, "note"};
    Child<std::optional<ConformRate>> conformRate{this, "conformRate"};
    Child<std::optional<TimeMap>> timeMap{this, "timeMap"};
    Embedded<AdjustAudioVideo> adjust{this, "adjust"};
    Children<std::vector<AnchorItem>> anchored{this, "anchored"};
    Children<std::vector<MarkerItem>> markers{this, "markers"};
    Children<std::vector<AudioChannelSource>> audioChannelSources{this, "audioChannelSources"};
    Children<std::vector<FilterVideoItem>> filterVideo{this, "filterVideo"};
    Children<std::vector<FilterAudio>> filterAudio{this, "filterAudio"};
    Child<std::optional<Metadata>> metadata{this, "metadata"};

    /// Made out of line, as every element type (src/model/made_values.cpp).
    AssetClip();
    /// Every property, in stored order.
    AssetClip(IDREF<Asset> ref, std::optional<std::int64_t> lane, std::optional<Time> offset,
              std::optional<std::string> name, std::optional<Time> start,
              std::optional<Time> duration, bool enabled, SrcEnable srcEnable,
              std::optional<Time> audioStart, std::optional<Time> audioDuration,
              std::optional<IDREF<Format>> format, std::optional<Time> tcStart,
              std::optional<TcFormat> tcFormat, std::optional<DateTime> modDate,
              std::optional<AudioRole> audioRole, std::optional<VideoRole> videoRole,
              std::optional<Note> note, std::optional<ConformRate> conformRate,
              std::optional<TimeMap> timeMap, AdjustAudioVideo adjust,
              std::vector<AnchorItem> anchored, std::vector<MarkerItem> markers,
              std::vector<AudioChannelSource> audioChannelSources,
              std::vector<FilterVideoItem> filterVideo, std::vector<FilterAudio> filterAudio,
              std::optional<Metadata> metadata);
    /// Without the lists, which stay empty; this form always stores a video role.
    AssetClip(IDREF<Asset> ref, std::optional<std::int64_t> lane, std::optional<Time> offset,
              std::optional<std::string> name, std::optional<Time> start,
              std::optional<Time> duration, bool enabled, SrcEnable srcEnable,
              std::optional<Time> audioStart, std::optional<Time> audioDuration,
              std::optional<IDREF<Format>> format, std::optional<Time> tcStart,
              std::optional<TcFormat> tcFormat, std::optional<DateTime> modDate,
              std::optional<AudioRole> audioRole, VideoRole videoRole, std::optional<Note> note,
              std::optional<ConformRate> conformRate, std::optional<TimeMap> timeMap,
              AdjustAudioVideo adjust, std::optional<Metadata> metadata);
};

}  // namespace zephrane

#include "zephrane/model/clips/anchor_item.h"

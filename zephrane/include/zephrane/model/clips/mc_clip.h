#pragma once
// "mc-clip": a clip that plays a multicam media resource; its mc-sources select the angles
// that supply the picture and the sound.
#include <array>
#include <string_view>
#include <utility>

#include "zephrane/model/clips/clip_parts.h"
#include "zephrane/model/clips/mc_source.h"

namespace zephrane {

enum class MCClipSrcEnable { all, audio, video };

template <>
struct RawValues<MCClipSrcEnable> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MCClip.SrcEnable";
    static constexpr std::array<std::pair<MCClipSrcEnable, std::string_view>, 3> table{{
        {MCClipSrcEnable::all, "all"},
        {MCClipSrcEnable::audio, "audio"},
        {MCClipSrcEnable::video, "video"},
    }};
};

constexpr bool audioActive(MCClipSrcEnable e) { return e != MCClipSrcEnable::video; }
constexpr bool videoActive(MCClipSrcEnable e) { return e != MCClipSrcEnable::audio; }

struct MCClip : Element<MCClip> {
    using SrcEnable = MCClipSrcEnable;
    static constexpr std::string_view elementName = "mc-clip";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MCClip";

    Attribute<IDREF<Media>> ref{this, "ref"};
    Attribute<std::optional<std::int64_t>> lane{this, "lane"};
    Attribute<std::optional<Time>> offset{this, "offset"};
    Attribute<std::optional<std::string>> name{this, "name"};
    Attribute<std::optional<Time>> start{this, "start"};
    Attribute<Time> duration{this, "duration"};
    Attribute<bool> enabled{this, "enabled", defaultValue(true)};
    Attribute<SrcEnable> srcEnable{this, "srcEnable", defaultValue(SrcEnable::all)};
    Attribute<std::optional<Time>> audioStart{this, "audioStart"};
    Attribute<std::optional<Time>> audioDuration{this, "audioDuration"};
    Attribute<std::optional<DateTime>> modDate{this, "modDate"};
    RareChild<std::optional<Note>> note{this, "note"};
    Child<std::optional<ConformRate>> conformRate{this, "conformRate"};
    Child<std::optional<TimeMap>> timeMap{this, "timeMap"};
    Embedded<AdjustAudio> adjust{this, "adjust"};
    Children<std::vector<MCSource>> sources{this, "sources"};
    Children<std::vector<AnchorItem>> anchored{this, "anchored"};
    Children<std::vector<MarkerItem>> markers{this, "markers"};
    Children<std::vector<FilterAudio>> filterAudio{this, "filterAudio"};
    Child<std::optional<Metadata>> metadata{this, "metadata"};

    MCClip();
    MCClip(IDREF<Media> ref, std::optional<std::int64_t> lane, std::optional<Time> offset,
           std::optional<std::string> name, std::optional<Time> start, Time duration,
           bool enabled, SrcEnable srcEnable, std::optional<Time> audioStart,
           std::optional<Time> audioDuration, std::optional<DateTime> modDate,
           std::optional<Note> note, std::optional<ConformRate> conformRate,
           std::optional<TimeMap> timeMap, AdjustAudio adjust, std::vector<MCSource> sources,
           std::vector<AnchorItem> anchored, std::vector<MarkerItem> markers,
           std::vector<FilterAudio> filterAudio, std::optional<Metadata> metadata);

    /// The sources that supply sound (audio or all), in order.
    std::vector<MCSource> audioSources() const;
    /// The first source that supplies the picture (video or all).
    std::optional<MCSource> videoSource() const;
};

}  // namespace zephrane

#include "zephrane/model/clips/anchor_item.h"

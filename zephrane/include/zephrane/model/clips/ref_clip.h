#pragma once
// "ref-clip": a clip that plays a media resource of the document (a sequence or a
// multicam), with audio role sources of its own.
#include <array>
#include <string_view>
#include <utility>

#include "zephrane/model/clips/clip_parts.h"

namespace zephrane {

enum class RefClipSrcEnable { all, audio, video };

template <>
struct RawValues<RefClipSrcEnable> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.RefClip.SrcEnable";
    static constexpr std::array<std::pair<RefClipSrcEnable, std::string_view>, 3> table{{
        {RefClipSrcEnable::all, "all"},
        {RefClipSrcEnable::audio, "audio"},
        {RefClipSrcEnable::video, "video"},
    }};
};

constexpr bool audioActive(RefClipSrcEnable e) { return e != RefClipSrcEnable::video; }
constexpr bool videoActive(RefClipSrcEnable e) { return e != RefClipSrcEnable::audio; }

struct RefClip : Element<RefClip> {
    using SrcEnable = RefClipSrcEnable;
    static constexpr std::string_view elementName = "ref-clip";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.RefClip";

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
    Attribute<bool> useAudioSubroles{this, "useAudioSubroles", defaultValue(false)};
    Attribute<std::optional<DateTime>> modDate{this, "modDate"};
    RareChild<std::optional<Note>> note{this, "note"};
    Child<std::optional<ConformRate>> conformRate{this, "conformRate"};
    Child<std::optional<TimeMap>> timeMap{this, "timeMap"};
    Embedded<AdjustAudioVideo> adjust{this, "adjust"};
    Children<std::vector<AnchorItem>> anchored{this, "anchored"};
    Children<std::vector<MarkerItem>> markers{this, "markers"};
    Children<std::vector<AudioRoleSource>> audioRoleSources{this, "audioRoleSources"};
    Children<std::vector<FilterVideoItem>> filterVideo{this, "filterVideo"};
    Children<std::vector<FilterAudio>> filterAudio{this, "filterAudio"};
    Child<std::optional<Metadata>> metadata{this, "metadata"};

    RefClip();
    RefClip(IDREF<Media> ref, std::optional<std::int64_t> lane, std::optional<Time> offset,
            std::optional<std::string> name, std::optional<Time> start, Time duration,
            bool enabled, SrcEnable srcEnable, std::optional<Time> audioStart,
            std::optional<Time> audioDuration, bool useAudioSubroles,
            std::optional<DateTime> modDate, std::optional<Note> note,
            std::optional<ConformRate> conformRate, std::optional<TimeMap> timeMap,
            AdjustAudioVideo adjust, std::vector<AnchorItem> anchored,

            std::vector<MarkerItem> markers, std::vector<AudioRoleSource> audioRoleSources,
            std::vector<FilterVideoItem> filterVideo, std::vector<FilterAudio> filterAudio,
            std::optional<Metadata> metadata);
};

}  // namespace zephrane

#include "zephrane/model/clips/anchor_item.h"

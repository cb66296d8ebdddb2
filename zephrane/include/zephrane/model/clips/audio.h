#pragma once
// "audio": a story element that plays a stretch of an audio source (an asset or an effect
// of the document), with its source channels and output channels.
#include <string_view>

#include "zephrane/model/clips/clip_parts.h"
#include "zephrane/model/resources/asset.h"
#include "zephrane/model/resources/effect.h"
#include "zephrane/values/output_channel.h"
#include "zephrane/xml/choice.h"

namespace zephrane {

/// What an audio element's reference may name: an asset or an effect. No value of it is
/// ever built; it names the targets a reference check accepts.
struct AudioResource : Choice<AudioResource, Asset, Effect> {
    using Choice::Choice;
    static constexpr std::string_view label = "[audio resource]";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.AudioResource";
};

struct Audio : Element<Audio> {
    static constexpr std::string_view elementName = "audio";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Audio";

    Attribute<IDREF<AudioResource>> ref{this, "ref"};
    Attribute<std::optional<std::int64_t>> lane{this, "lane"};
    Attribute<std::optional<Time>> offset{this, "offset"};
    Attribute<std::optional<std::string>> name{this, "name"};
    Attribute<std::optional<Time>> start{this, "start"};
    Attribute<Time> duration{this, "duration"};
    Attribute<bool> enabled{this, "enabled", defaultValue(true)};
    Attribute<std::int64_t> srcID{this, "srcID", defaultValue(std::int64_t{1})};
    Attribute<std::optional<AudioRole>> role{this, "role"};
    /// Source channel numbers, counted from 1; written "1, 2", not written when empty.
    Attribute<std::vector<std::int64_t>> srcCh{this, "srcCh",
                                               defaultValue(std::vector<std::int64_t>{})};
    Attribute<std::vector<OutputChannel>> outCh{this, "outCh",
                                                defaultValue(std::vector<OutputChannel>{})};
    RareChild<std::optional<Note>> note{this, "note"};
    Child<std::optional<ConformRate>> conformRate{this, "conformRate"};
    Child<std::optional<TimeMap>> timeMap{this, "timeMap"};
    Child<std::optional<AdjustVolume>> adjustVolume{this, "adjustVolume"};
    Children<std::vector<AnchorItem>> anchored{this, "anchored"};
    Children<std::vector<MarkerItem>> markers{this, "markers"};
    Children<std::vector<FilterAudio>> filterAudio{this, "filterAudio"};

    Audio();
    Audio(IDREF<AudioResource> ref, std::optional<std::int64_t> lane, std::optional<Time> offset,
          std::optional<std::string> name, std::optional<Time> start, Time duration,
          bool enabled, std::int64_t srcID, std::optional<AudioRole> role,
          std::vector<std::int64_t> srcCh, std::vector<OutputChannel> outCh,
          std::optional<Note> note, std::optional<ConformRate> conformRate,
          std::optional<TimeMap> timeMap, std::optional<AdjustVolume> adjustVolume,
          std::vector<AnchorItem> anchored, std::vector<MarkerItem> markers,
          std::vector<FilterAudio> filterAudio);
    /// Without the lists, which stay empty.
    Audio(IDREF<AudioResource> ref, std::optional<std::int64_t> lane, std::optional<Time> offset,
          std::optional<std::string> name, std::optional<Time> start, Time duration,
          bool enabled, std::int64_t srcID, std::optional<AudioRole> role,
          std::vector<std::int64_t> srcCh, std::vector<OutputChannel> outCh,
          std::optional<Note> note, std::optional<ConformRate> conformRate,
          std::optional<TimeMap> timeMap, std::optional<AdjustVolume> adjustVolume);
};

}  // namespace zephrane

#include "zephrane/model/clips/anchor_item.h"

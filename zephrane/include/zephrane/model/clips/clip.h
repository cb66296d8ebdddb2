#pragma once
// "clip": the compound clip, which wraps exactly one piece of story content (its item) and
// gives it a timing of its own.
#include <string_view>

#include "zephrane/model/clips/clip_parts.h"
#include "zephrane/model/resources/format.h"

namespace zephrane {

struct ClipStoryItem;

struct Clip : Element<Clip> {
    static constexpr std::string_view elementName = "clip";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Clip";

    Attribute<std::optional<std::int64_t>> lane{this, "lane"};
    Attribute<std::optional<Time>> offset{this, "offset"};
    Attribute<std::optional<std::string>> name{this, "name"};
    Attribute<std::optional<Time>> start{this, "start"};
    Attribute<Time> duration{this, "duration"};
    Attribute<bool> enabled{this, "enabled", defaultValue(true)};
    Attribute<std::optional<IDREF<Format>>> format{this, "format"};
    Attribute<std::optional<Time>> audioStart{this, "audioStart"};
    Attribute<std::optional<Time>> audioDuration{this, "audioDuration"};
    Attribute<std::optional<Time>> tcStart{this, "tcStart"};
    Attribute<std::optional<TcFormat>> tcFormat{this, "tcFormat"};
    Attribute<std::optional<DateTime>> modDate{this, "modDate"};
    RareChild<std::optional<Note>> note{this, "note"};
    Child<std::optional<ConformRate>> conformRate{this, "conformRate"};
    Child<std::optional<TimeMap>> timeMap{this, "timeMap"};
    Embedded<AdjustAudioVideo> adjust{this, "adjust"};
    /// The content; the first story element of a "clip" element. Writing fails when it is
    /// unset or does not exist in the target version (a live drawing before 1.11).
    Child<ClipItem> item{this, "item"};
    /// The story children in document order when they are not one content item followed by
    /// connected items (no content item, a caption first, a gap after the first item); item
    /// and anchored are then empty.
    Children<std::vector<ClipStoryItem>> story{this, "story"};
    Children<std::vector<AnchorItem>> anchored{this, "anchored"};
    Children<std::vector<MarkerItem>> markers{this, "markers"};
    Children<std::vector<AudioChannelSource>> audioChannelSources{this, "audioChannelSources"};
    Children<std::vector<FilterVideoItem>> filterVideo{this, "filterVideo"};
    Children<std::vector<FilterAudio>> filterAudio{this, "filterAudio"};
    Child<std::optional<Metadata>> metadata{this, "metadata"};

    Clip();
    Clip(std::optional<std::int64_t> lane, std::optional<Time> offset,
         std::optional<std::string> name, std::optional<Time> start, Time duration, bool enabled,
         std::optional<IDREF<Format>> format, std::optional<Time> audioStart,
         std::optional<Time> audioDuration, std::optional<Time> tcStart,
         std::optional<TcFormat> tcFormat, std::optional<DateTime> modDate,
         std::optional<Note> note, std::optional<ConformRate> conformRate,
         std::optional<TimeMap> timeMap, AdjustAudioVideo adjust, ClipItem item,
         std::vector<AnchorItem> anchored, std::vector<MarkerItem> markers,
         std::vector<AudioChannelSource> audioChannelSources,
         std::vector<FilterVideoItem> filterVideo, std::vector<FilterAudio> filterAudio,
         std::optional<Metadata> metadata);

    static Clip fromElement(const XMLNode& element, const XMLContext& context);
    void beforePrepare(XMLNode& element, const XMLContext& context);
};

}  // namespace zephrane

#include "zephrane/model/clips/anchor_item.h"
#include "zephrane/model/clips/clip_item.h"
#include "zephrane/model/clips/clip_story_item.h"

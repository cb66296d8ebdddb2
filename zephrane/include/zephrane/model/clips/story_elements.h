#pragma once
// The story elements name one another: a clip holds anchored items that may be clips, a
// sync-clip may hold a sync-clip, an angle holds clips that refer to multicam media. This
// header is the one place that breaks those cycles.
//
// How the cycle is broken:
// - An element value holds only its property cells (shared boxes, property_box.h), so its
//   size never depends on what it holds, and a property may name a type that is still
//   incomplete (`Children<std::vector<AnchorItem>> anchored{this, "anchored"};`).
// - Every header of a story element includes this file, not the headers of the recursive
//   types it names, defines its element, and only then includes the headers of the choices
//   it holds (at its end). A choice header includes the headers of all its members before it
//   defines the choice. Whichever header a file includes first, every element is complete
//   before a choice holds it by value, and every choice is complete by the end of the file,
//   where the cells of the elements are made.
// - The constructors of the story elements are defined out of line, the default ones (as
//   every element type's) in src/model/made_values.cpp. Making an element builds the cells of
//   every property, and with them the reading and writing of everything it may hold; that
//   code is built once, where the boxes are made (zephrane/xml/box_making.h), instead of in
//   every file that names the element.
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zephrane/extensions/type_name.h"
#include "zephrane/model/base/fcpxml_version.h"

namespace zephrane {

// Story elements.
struct AssetClip;
struct Audio;
struct Audition;
struct Clip;
struct Gap;
struct LiveDrawing;
struct MCAngle;
struct MCClip;
struct MCSource;
struct RefClip;
struct Spine;
struct SyncClip;
struct SyncSource;
struct Transition;
struct Video;

// Choices of story elements.
struct AnchorItem;
struct AuditionItem;
struct ClipItem;
struct MCAngleItem;
struct SpineItem;
struct SyncClipItem;

class Time;

// The media resource a multicam or reference clip names. Media holds sequences that hold
// spines that hold clips, so the clips name it without including it; its references need
// only its name.
struct Media;
template <>
struct TypeName<Media> {
    static std::string qualified() { return "Zephrane.Media"; }
};

/// Elements that can be connected to another clip: a lane and an offset.
template <class T>
concept Anchorable = requires(T value) {
    value.lane;
    value.offset;
};

/// The common clip attributes; the duration is required.
template <class T>
concept ClipAttrs = Anchorable<T> && requires(T value) {
    value.name;
    value.start;
    { value.duration.get() } -> std::same_as<Time>;
    value.enabled;
};

/// The common clip attributes of the one clip whose duration may be absent (the asset-clip).
template <class T>
concept ClipAttrsWithOptionalDuration = Anchorable<T> && requires(T value) {
    value.name;
    value.start;
    { value.duration.get() } -> std::same_as<std::optional<Time>>;
    value.enabled;
};

/// The timing children: a conform rate and a time map.
template <class T>
concept TimingParams = requires(T value) {
    value.conformRate;
    value.timeMap;
};

struct XMLContext;

/// Fails the write of the element `elementName` (invalidChild naming it) when its required
/// content item is not written in the context's version: never set, or of a kind that the
/// version lacks. A document without it would be refused by readers and by the format.
void requireContentItem(std::string_view elementName, bool itemWritten,
                        const XMLContext& context);

/// The versions of a story item: live drawings exist from 1.11 on, an audition where one of
/// its items does, every other story element in every version. Every item choice that may
/// hold them gates them so.
template <class Item>
FCPXMLVersionRange storyItemAvailability(const Item& item) {
    if (item.template holds<LiveDrawing>()) return from(FCPXMLVersion::v1_11);
    return item.visit([](const auto& payload) {
        if constexpr (requires { payload.available(); }) {
            return payload.available();
        } else {
            return FCPXMLVersionRange::allVersions();
        }
    });
}

/// The item of another choice holding the same element, or nothing when the target choice
/// has no case for it (a gap is never anchored, a transition never a clip's content).
template <class Target, class Source>
std::optional<Target> convertItem(const Source& item) {
    return item.visit([](const auto& payload) { return Target::wrapping(payload); });
}

}  // namespace zephrane

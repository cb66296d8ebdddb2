#pragma once
// Every element type of the document model, and what each declares: the element's name, its
// attribute names and the names of the child elements it reads, for one version.
//
//     ModelDeclarations model = modelDeclarations(FCPXMLVersion::v1_8);
//     model.at("asset").attributes.contains("src");
#include <concepts>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>

#include "zephrane/document/fcpxml.h"
#include "zephrane/model/adjust/adjust_audio_video.h"
#include "zephrane/model/adjust/audio_channel_source.h"
#include "zephrane/model/adjust/audio_role_source.h"
#include "zephrane/model/annotations/analysis_marker.h"
#include "zephrane/model/annotations/analysis_types.h"
#include "zephrane/model/annotations/markers.h"
#include "zephrane/model/annotations/metadata.h"
#include "zephrane/model/annotations/note.h"
#include "zephrane/model/clips/anchor_item.h"
#include "zephrane/model/clips/caption.h"
#include "zephrane/model/clips/mc_angle.h"
#include "zephrane/model/clips/mc_source.h"
#include "zephrane/model/clips/mute.h"
#include "zephrane/model/clips/reserved.h"
#include "zephrane/model/clips/sync_source.h"
#include "zephrane/model/clips/time_map.h"
#include "zephrane/model/clips/timept.h"
#include "zephrane/model/clips/transition.h"
#include "zephrane/model/containers/sequence.h"
#include "zephrane/model/containers/spine.h"
#include "zephrane/model/filters/fade.h"
#include "zephrane/model/filters/filter_audio.h"
#include "zephrane/model/filters/filter_video.h"
#include "zephrane/model/filters/filter_video_mask.h"
#include "zephrane/model/filters/keyframe_animation.h"
#include "zephrane/model/filters/mask.h"
#include "zephrane/model/filters/object_tracker.h"
#include "zephrane/model/filters/param.h"
#include "zephrane/model/library/collection_folder.h"
#include "zephrane/model/library/event.h"
#include "zephrane/model/library/import_options.h"
#include "zephrane/model/library/keyword_collection.h"
#include "zephrane/model/library/library.h"
#include "zephrane/model/library/project.h"
#include "zephrane/model/resources/asset.h"
#include "zephrane/model/resources/effect.h"
#include "zephrane/model/resources/format.h"
#include "zephrane/model/resources/locator.h"
#include "zephrane/model/resources/media.h"
#include "zephrane/model/resources/media_rep.h"
#include "zephrane/model/resources/multicam.h"
#include "zephrane/model/resources/resources.h"
#include "zephrane/model/smartcollection/analysis_rules.h"
#include "zephrane/model/smartcollection/media_rules.h"
#include "zephrane/model/smartcollection/rating_rules.h"
#include "zephrane/model/smartcollection/smart_collection.h"
#include "zephrane/model/smartcollection/text_rules.h"
#include "zephrane/model/smartcollection/time_rules.h"
#include "zephrane/model/titles/text.h"
#include "zephrane/model/titles/text_style.h"
#include "zephrane/model/titles/text_style_def.h"
#include "zephrane/model/titles/title.h"
#include "zephrane/model/values/bookmark.h"
#include "zephrane/model/values/conform_rate.h"
#include "zephrane/model/values/data.h"

namespace zephrane::testing {

template <class... Types>
struct TypeList {};

/// The element types, by area.
using ModelElementTypes = TypeList<
    // resources
    Resources, Asset, MediaRep, Bookmark, Effect, Format, Locator, Media, Multicam, MCAngle,
    // library and containers
    Library, Event, Project, CollectionFolder, KeywordCollection, ImportOptions, ImportOption,
    Sequence, Spine,
    // story elements
    AssetClip, Audio, Video, Clip, Gap, Title, Caption, Audition, LiveDrawing, MCClip, MCSource,
    Mute, SyncClip, SyncSource, RefClip, Transition, TimeMap, Timept, ConformRate, Reserved,
    // adjustments
    AdjustCrop, CropRect, TrimRect, PanRect, AdjustCorners, AdjustTransform, AdjustConform,
    AdjustBlend, AdjustStabilization, AdjustRollingShutter, AdjustOrientation, AdjustReorient,
    AdjustTransform360, AdjustCinematic, AdjustColorConform, AdjustStereo3D, AdjustVolume,
    AdjustPanner, AdjustLoudness, AdjustNoiseReduction, AdjustHumReduction, AdjustEQ,
    AdjustMatchEQ, AdjustVoiceIsolation, AudioChannelSource, AudioRoleSource,
    // filters and animation
    Param, FadeIn, FadeOut, KeyframeAnimation, Keyframe, FilterAudio, FilterVideo,
    FilterVideoMask, MaskShape, MaskIsolation, ObjectTracker, TrackingShape, Data,
    // annotations
    Note, Marker, ChapterMarker, Keyword, Rating, HiddenClipMarker, AnalysisMarker, ShotType,
    StabilizationType, Metadata, MetadataItem, MetadataArray, MetadataString,
    // titles and text
    Text, TextStyle, TextStyleDef,
    // smart collections
    SmartCollection, MatchText, MatchKeywords, KeywordName, MatchRoles, MatchRole, MatchRatings,
    MatchUsage, MatchRepresentation, MatchMedia, MatchClip, MatchProperty, MatchTime,
    MatchTimeRange, MatchShot, MatchStabilization, MatchMarkers, MatchAnalysisType>;

/// What the model holds of one element in one version.
struct ModelElement {
    std::set<std::string> attributes;
    std::set<std::string> children;  // child element names; "#PCDATA" for text content
};

/// Element name → what the model's types of that name hold (the union when two types share
/// a name).
using ModelDeclarations = std::map<std::string, ModelElement>;

inline void addProperties(const PropertyList& properties, FCPXMLVersion version,
                          ModelElement& element) {
    for (const PropertyBox* box : properties) {
        if (box->kind() == PropertyBox::Kind::embedded) {
            addProperties(box->groupProperties(), version, element);
            continue;
        }
        if (!box->supports(version)) continue;
        std::set<std::string>& names =
            box->kind() == PropertyBox::Kind::attribute ? element.attributes : element.children;
        for (const std::string& name : box->xmlNames()) names.insert(name);
    }
}

template <class T>
void addDeclarations(FCPXMLVersion version, ModelDeclarations& model) {
    ModelElement& element = model[std::string(T::elementName)];
    if constexpr (std::derived_from<T, PropertyOwner>) {
        addProperties(T().properties(), version, element);
    } else {
        // Elements that read their content themselves: text, or any content for "reserved".
        for (std::string_view name : T::attributeNames) element.attributes.emplace(name);
        element.children.insert(std::is_same_v<T, Reserved> ? "ANY" : "#PCDATA");
    }
}

template <class... Types>
ModelDeclarations modelDeclarations(FCPXMLVersion version, TypeList<Types...>) {
    ModelDeclarations model;
    (addDeclarations<Types>(version, model), ...);
    // The root: its version attribute is written by the document itself.
    ModelElement& root = model["fcpxml"];
    root.attributes.insert("version");
    addProperties(FCPXML(version).properties(), version, root);
    return model;
}

inline ModelDeclarations modelDeclarations(FCPXMLVersion version) {
    return modelDeclarations(version, ModelElementTypes{});
}

}  // namespace zephrane::testing

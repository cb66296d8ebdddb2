// The default constructors of the document's element types and property groups, which
// make a value's property boxes: the one file that instantiates the box types (see
// zephrane/xml/box_making.h).
#include "zephrane/document/fcpxml.h"
#include "zephrane/model/adjust/adjust_audio.h"
#include "zephrane/model/adjust/adjust_audio_enhanced.h"
#include "zephrane/model/adjust/adjust_live_drawing.h"
#include "zephrane/model/adjust/adjust_video.h"
#include "zephrane/model/adjust/audio/adjust_enhancements.h"
#include "zephrane/model/adjust/audio/adjust_eq.h"
#include "zephrane/model/adjust/audio/adjust_panner.h"
#include "zephrane/model/adjust/audio/adjust_voice_isolation.h"
#include "zephrane/model/adjust/audio/adjust_volume.h"
#include "zephrane/model/adjust/audio_channel_source.h"
#include "zephrane/model/adjust/audio_role_source.h"
#include "zephrane/model/adjust/video/adjust_blend.h"
#include "zephrane/model/adjust/video/adjust_color_conform.h"
#include "zephrane/model/adjust/video/adjust_conform.h"
#include "zephrane/model/adjust/video/adjust_crop.h"
#include "zephrane/model/adjust/video/adjust_orientation.h"
#include "zephrane/model/adjust/video/adjust_stabilization.h"
#include "zephrane/model/adjust/video/adjust_stereo_3d.h"
#include "zephrane/model/adjust/video/adjust_transform.h"
#include "zephrane/model/adjust/video/adjust_transform_360.h"
#include "zephrane/model/annotations/analysis_marker.h"
#include "zephrane/model/annotations/markers.h"
#include "zephrane/model/annotations/metadata.h"
#include "zephrane/model/clips/asset_clip.h"
#include "zephrane/model/clips/audio.h"
#include "zephrane/model/clips/audition.h"
#include "zephrane/model/clips/caption.h"
#include "zephrane/model/clips/clip.h"
#include "zephrane/model/clips/gap.h"
#include "zephrane/model/clips/live_drawing.h"
#include "zephrane/model/clips/mc_angle.h"
#include "zephrane/model/clips/mc_clip.h"
#include "zephrane/model/clips/mc_source.h"
#include "zephrane/model/clips/mute.h"
#include "zephrane/model/clips/ref_clip.h"
#include "zephrane/model/clips/sync_clip.h"
#include "zephrane/model/clips/sync_source.h"
#include "zephrane/model/clips/time_map.h"
#include "zephrane/model/clips/timept.h"
#include "zephrane/model/clips/transition.h"
#include "zephrane/model/clips/video.h"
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
#include "zephrane/model/values/conform_rate.h"
#include "zephrane/xml/box_making.h"

namespace zephrane {

FCPXML::FCPXML() = default;
AdjustAudio::AdjustAudio() = default;
AdjustAudioEnhanced::AdjustAudioEnhanced() = default;
AdjustLiveDrawing::AdjustLiveDrawing() = default;
AdjustVideo::AdjustVideo() = default;
AdjustHumReduction::AdjustHumReduction() = default;
AdjustLoudness::AdjustLoudness() = default;
AdjustNoiseReduction::AdjustNoiseReduction() = default;
AdjustEQ::AdjustEQ() = default;
AdjustMatchEQ::AdjustMatchEQ() = default;
AdjustPanner::AdjustPanner() = default;
AdjustVoiceIsolation::AdjustVoiceIsolation() = default;
AdjustVolume::AdjustVolume() = default;
AudioChannelSource::AudioChannelSource() = default;
AudioRoleSource::AudioRoleSource() = default;
AdjustBlend::AdjustBlend() = default;
AdjustCinematic::AdjustCinematic() = default;
AdjustColorConform::AdjustColorConform() = default;
AdjustConform::AdjustConform() = default;
AdjustCrop::AdjustCrop() = default;
CropRect::CropRect() = default;
PanRect::PanRect() = default;
TrimRect::TrimRect() = default;
AdjustOrientation::AdjustOrientation() = default;
AdjustReorient::AdjustReorient() = default;
AdjustRollingShutter::AdjustRollingShutter() = default;
AdjustStabilization::AdjustStabilization() = default;
AdjustStereo3D::AdjustStereo3D() = default;
AdjustCorners::AdjustCorners() = default;
AdjustTransform::AdjustTransform() = default;
AdjustTransform360::AdjustTransform360() = default;
AnalysisMarker::AnalysisMarker() = default;
ChapterMarker::ChapterMarker() = default;
Keyword::Keyword() = default;
Marker::Marker() = default;
Rating::Rating() = default;
Metadata::Metadata() = default;
MetadataArray::MetadataArray() = default;
MetadataItem::MetadataItem() = default;
AssetClip::AssetClip() = default;
Audio::Audio() = default;
Audition::Audition() = default;
Caption::Caption() = default;
Clip::Clip() = default;
Gap::Gap() = default;
LiveDrawing::LiveDrawing() = default;
MCAngle::MCAngle() = default;
MCClip::MCClip() = default;
MCSource::MCSource() = default;
Mute::Mute() = default;
RefClip::RefClip() = default;
SyncClip::SyncClip() = default;
SyncSource::SyncSource() = default;
TimeMap::TimeMap() = default;
Timept::Timept() = default;
Transition::Transition() = default;
Video::Video() = default;
Sequence::Sequence() = default;
Spine::Spine() = default;
FadeIn::FadeIn() = default;
FadeOut::FadeOut() = default;
FilterAudio::FilterAudio() = default;
FilterVideo::FilterVideo() = default;
FilterVideoMask::FilterVideoMask() = default;
Keyframe::Keyframe() = default;
KeyframeAnimation::KeyframeAnimation() = default;
MaskIsolation::MaskIsolation() = default;
MaskShape::MaskShape() = default;
ObjectTracker::ObjectTracker() = default;
TrackingShape::TrackingShape() = default;
Param::Param() = default;
CollectionFolder::CollectionFolder() = default;
Event::Event() = default;
ImportOption::ImportOption() = default;
ImportOptions::ImportOptions() = default;
KeywordCollection::KeywordCollection() = default;
Library::Library() = default;
Project::Project() = default;
Asset::Asset() = default;
Effect::Effect() = default;
Format::Format() = default;
Locator::Locator() = default;
Media::Media() = default;
MediaRep::MediaRep() = default;
Multicam::Multicam() = default;
Resources::Resources() = default;
MatchAnalysisType::MatchAnalysisType() = default;
MatchMarkers::MatchMarkers() = default;
MatchShot::MatchShot() = default;
MatchStabilization::MatchStabilization() = default;
MatchClip::MatchClip() = default;
MatchMedia::MatchMedia() = default;
MatchProperty::MatchProperty() = default;
MatchRatings::MatchRatings() = default;
MatchRepresentation::MatchRepresentation() = default;
MatchUsage::MatchUsage() = default;
SmartCollection::SmartCollection() = default;
KeywordName::KeywordName() = default;
MatchKeywords::MatchKeywords() = default;
MatchRole::MatchRole() = default;
MatchRoles::MatchRoles() = default;
MatchText::MatchText() = default;
MatchTime::MatchTime() = default;
MatchTimeRange::MatchTimeRange() = default;
Text::Text() = default;
TextStyle::TextStyle() = default;
TextStyleDef::TextStyleDef() = default;
Title::Title() = default;
ConformRate::ConformRate() = default;

}  // namespace zephrane

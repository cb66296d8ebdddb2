#pragma once
// Pieces the export's builders share: the resource numbering of one export and small
// document-model helpers. Private to the export.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/services/export/fcpxml_exporter_model.h"
#include "zephrane/model/adjust/adjust_audio_video.h"
#include "zephrane/model/annotations/marker_item.h"
#include "zephrane/model/annotations/metadata.h"
#include "zephrane/model/clips/asset_clip.h"
#include "zephrane/model/clips/sync_clip.h"
#include "zephrane/model/resources/asset.h"
#include "zephrane/model/resources/format.h"
#include "zephrane/model/resources/resource_item.h"

namespace korvel::exporting {

using zephrane::Time;

// The identifiers of one export ("r1", "r2", …) and its resources in order of making.
struct ResourceCounter {
    int64_t last = 0;
    std::string next() { return "r" + std::to_string(++last); }
};

struct ResourceList {
    ResourceCounter counter;
    std::vector<zephrane::ResourceItem> items;
};

// The file's name without its last extension; lower-cased (ASCII) for asset names.
std::string baseName(const MediaAsset& asset);
std::string lowerBaseName(const MediaAsset& asset);
// The original-media representation of a file (its absolute file URL).
zephrane::MediaRep originalMedia(const std::filesystem::path& path);
// "NDF" except at 29.97 and 59.94, where the timecode's own numbering decides: its rate's
// drop-frame flag, else a ";" before the frames; "DF" when it tells neither.
zephrane::TcFormat tcFormatFor(double fps, const std::optional<StartTimecode>& timecode);
// A duration of 1000 frames at the rate rounded to a whole number.
Time thousandFrames(double fps);
// A length on the rate's frame grid, or 1000 frames when the length is unknown.
Time durationOrThousandFrames(std::optional<double> seconds, double fps);
// Rounded to two decimals, halves away from zero.
double roundTo2(double value);
// Sets the conform adjustment of the export's spatial conform into a clip's adjustment set.
// (The builders fill the sets their elements hold: a set made on its own records a layout of
// its own, many allocations per clip.)
void setConformAdjustment(zephrane::AdjustAudioVideo& set, SpatialConformType conform);
// A text metadata item that is not editable.
zephrane::MetadataItem textItem(std::string key, std::string value);
zephrane::MarkerItem keyword(std::string value);
// The text with every "," removed.
std::string withoutCommas(std::string text);
// A camera format (no name, no colour space) of a rate and a size.
zephrane::Format videoFormat(std::string id, double fps, int64_t width, int64_t height);
// Adds a camera file's format and then its asset (picture only, on that format) to the
// resources; the size falls back to the export's output size.
void addCameraResources(ResourceList& resources, const std::string& assetID,
                        const std::string& formatID, const MediaAsset& video, double fps,
                        std::optional<Time> start, std::optional<Time> duration,
                        const ExportSettings& settings);
// A recording's asset: named by its file, all its channels as one source, placed at its
// time reference.
zephrane::Asset recordingAsset(const std::string& id, const MediaAsset& audio,
                               std::optional<Time> duration, const ExportSettings& settings);
// The recording's sample rate as an asset states it: 48 kHz when unknown or out of range.
zephrane::Hertz assetAudioRate(const MediaAsset& audio);

// The synchronized clip's metadata items: reel, production fields, scene, shot, note.
std::vector<zephrane::MetadataItem> clipMetadataItems(const SyncGroup& group,
                                                      const ExportSettings& settings,
                                                      const UserDefaults& store,
                                                      const LockitMappedItems& mapped);
// The frame of the grid at or before (`up`: at or after) a time.
Time onGrid(const Time& time, double fps, bool up);
// How far the take's sound is moved under the picture: the group's manual offset and the
// global offset that applies to it, each in whole frames.
Time soundShift(const SyncGroup& group, const ExportSettings& settings, double fps);
// A day of the asset's timecode clock, exactly: the time after which it wraps to midnight
// (SyncEngine::clockRate, the day the matching counts with).
Time clockDay(const MediaAsset& asset);
// A time moved by whole days to lie nearest `near` (halfway between two, the later).
Time nearestByDays(const Time& time, const Time& near, const Time& day);
// Where a recording starts on its picture's time axis: its own start, moved by whole days of
// its clock to lie nearest the picture's start, so that sound rolled before midnight stays
// with a picture rolled after it and the reverse. A picture without a start timecode leaves
// the recording's own start.
Time soundStartUnderPicture(const SyncGroup& group, const MediaAsset& audio, double fps);
// The lengths of a split recording's parts that the next part follows: each such part lasts,
// exactly, until the next part starts (never past its own last sample), so that the parts join
// without a gap or an overlap; the other recordings have no entry. One entry per audio match.
std::vector<std::optional<Time>> joinedPartLengths(const SyncGroup& group);
// For each recording of a split recording, the part it continues (the part whose end it
// follows, as joinedPartLengths joins them); none for the first part, for parts that run side
// by side and for the recordings of any other group.
std::vector<std::optional<size_t>> continuedParts(const SyncGroup& group);
// A recording's length to the sample, from its duration and sample rate.
std::optional<Time> exactLength(const MediaAsset& audio);
// How long a recording is declared and its clips last: the whole frames of the grid it holds,
// or, for a file shorter than one frame (a recorder's false start), its exact length: never
// past its last sample, and never a clip of no length. None when the length is unknown.
std::optional<Time> recordingClipLength(const MediaAsset& audio, double fps);
// The same, or 1000 frames when the length is unknown.
Time recordingClipLengthOrThousandFrames(const MediaAsset& audio, double fps);
// The span of a synchronized clip on its picture's time axis, by trim mode: the picture
// (`videoDuration`), the whole frames that picture and sound share (`commonDuration`), or the
// frames either covers (`noTrim`). A clip without sound, or whose sound shares no frame with
// the picture, keeps the picture's span.
struct ClipSpan {
    Time start;
    Time duration;
};
ClipSpan trimmedSpan(const SyncGroup& group, const ExportSettings& settings, double fps,
                     const Time& videoStart, const Time& videoDuration, bool carriesSound);

}  // namespace korvel::exporting

// The export's entry: which group and which wild track goes where, the warnings, the counts,
// the events, library and root, and the document text.
#include "core/services/export/fcpxml_exporter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <set>
#include <string_view>

#include "core/services/export/fcpxml_dtd_fixer.h"
#include "core/platform/timecode.h"
#include "core/services/sync/sync_engine.h"
#include "core/services/sync/take_recordings.h"
#include "core/utilities/group_naming.h"
#include "core/utilities/match_results.h"
#include "core/utilities/timecode_utils.h"
#include "export_internal.h"
#include "zephrane/document/fcpxml.h"
#include "zephrane/model/library/library.h"
#include "zephrane/model/resources/resources.h"

namespace korvel {

using namespace zephrane;
using namespace exporting;

std::optional<std::string> FCPXMLExporter::reasonLeftOut(const SyncGroup& group) {
    const MediaAsset& video = group.video;
    if (group.isExcludedFromExport) return std::string("excluded from export");
    if (group.matchStatus.kind == MatchStatus::Case::unmatched && group.audioMatches.empty()) {
        if (!video.startTimecode && !video.durationSeconds)
            return std::string("no recording matched: it has no start timecode and no length");
        if (!video.startTimecode)
            return std::string("no recording matched: it has no start timecode");
        if (!SyncEngine::tcRange(video))
            return std::string("no recording matched: it has no length");
        return std::string("no recording matched: no recording's timecode overlaps it");
    }
    if (group.matchStatus.kind == MatchStatus::Case::ambiguous && !group.audioMatches.empty())
        return std::string("several recordings overlap it and none was chosen");
    if (!group.audioMatches.empty() && !group.matchStatus.isOK())
        return "its match is \"" + group.matchStatus.label() + "\"";
    return std::nullopt;
}

namespace {

// The scene of a group for its scene event: the ALE "Scene" column, else the recording's
// iXML scene; trimmed; none when empty.
std::optional<std::string> bucketScene(const SyncGroup& group) {
    std::optional<std::string> scene;
    if (group.aleMetadata) {
        const auto it = group.aleMetadata->find("Scene");
        if (it != group.aleMetadata->end() && !it->second.empty()) scene = it->second;
    }
    if (!scene && !group.audioMatches.empty()) {
        const auto& ixml = group.audioMatches.front().audio.ixmlData;
        if (ixml && ixml->scene && !ixml->scene->empty()) scene = ixml->scene;
    }
    if (!scene) return std::nullopt;
    std::string trimmed = GroupNaming::trimSpacesAndTabs(*scene);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

// Every editable metadata value is declared as text: "editable=\"1\"" gains " type=\"string\""
// (one pass over the document, however many there are).
std::string withEditableTextType(std::string text) {
    static constexpr std::string_view editable = "editable=\"1\"";
    static constexpr std::string_view typed = " type=\"string\"";
    size_t at = text.find(editable);
    if (at == std::string::npos) return text;
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    size_t from = 0;
    for (; at != std::string::npos; at = text.find(editable, from)) {
        const size_t end = at + editable.size();
        out.append(text, from, end - from).append(typed);
        from = end;
    }
    out.append(text, from);
    return out;
}

// Whether the scan read anything of a camera file. One of zero bytes, or one of which nothing
// could be read (both named by the scan), holds no media an editor could use, and is left out
// of the source media rather than declared with a length it does not have.
bool anythingRead(const MediaAsset& video) {
    return video.durationSeconds || video.startTimecode || video.frameRate || video.width ||
           video.height;
}

// Why an unmatched clip met no recording, where a recording covers its timecode but not its
// date (MatchResults::otherDayNotes); else the reason it is left out.
std::string unmatchedReason(const SyncGroup& group, const std::map<Uuid, std::string>& otherDays) {
    if (const auto day = otherDays.find(group.id); day != otherDays.end())
        return "no recording matched: " + day->second;
    return FCPXMLExporter::reasonLeftOut(group).value_or("");
}

// The text of the error when no camera clip is left: every clip and why, the first few by name.
std::string nothingLeftReason(const std::vector<SyncGroup>& groups, const std::map<Uuid, std::string>& otherDays) {
    if (groups.empty()) return "no camera clips were given";
    constexpr size_t named = 5;
    std::string text;
    for (size_t i = 0; i < groups.size() && i < named; ++i) {
        if (i) text += "; ";
        text += groups[i].video.filename() + " (" + unmatchedReason(groups[i], otherDays) + ")";
    }
    if (groups.size() > named) text += "; and " + std::to_string(groups.size() - named) + " more";
    return text;
}

AssetClip standaloneAudioClip(const std::string& assetID, std::optional<int64_t> lane,
                              std::string name, const Time& duration,
                              const ExportSettings& settings) {
    AssetClip clip;
    clip.ref = IDREF<Asset>(assetID);
    clip.lane = lane;
    clip.offset = Time();
    clip.name = std::move(name);
    clip.start = Time();
    clip.duration = duration;
    clip.enabled = true;
    clip.srcEnable = AssetClipSrcEnable::all;
    clip.audioRole = AudioRole(settings.atmoAudioRole);
    clip.videoRole = VideoRole::video();
    return clip;
}

}  // namespace

ExportResult FCPXMLExporter::exportDocument(const std::vector<SyncGroup>& groups,
                                            const std::vector<WildTrack>& wildTracks,
                                            const ExportSettings& settings,
                                            const UserDefaults& store) {
    ExportResult result;
    // Text: written straight from the model, every element put into the format's child order
    // as it is written, pretty-printed. Only the text of elements already written is held, never
    // the whole tree; the model is dropped once its text is made.
    std::string text = documentModel(groups, wildTracks, settings, store, result)
                           .toXMLString(std::nullopt, [](XMLNode& element) {
                               FCPXMLDTDFixer::fixChildren(element);
                           });
    result.fcpxmlString = withEditableTextType(std::move(text));
    return result;
}

FCPXML FCPXMLExporter::documentModel(const std::vector<SyncGroup>& groups,
                                     const std::vector<WildTrack>& wildTracks,
                                     const ExportSettings& settings, const UserDefaults& store,
                                     ExportResult& result) {
    // 1. Selection (the groups themselves unless some are left out). Camera clips that match
    // no recording come along: they are named in the warnings and listed with the source media,
    // and when no clip is left at all the error says why.
    std::vector<SyncGroup> selected;
    const bool allExported = std::none_of(groups.begin(), groups.end(), [](const SyncGroup& group) {
        return group.isExcludedFromExport;
    });
    if (!allExported)
        std::copy_if(groups.begin(), groups.end(), std::back_inserter(selected),
                     [](const SyncGroup& group) { return !group.isExcludedFromExport; });
    const std::vector<SyncGroup>& exportable = allExported ? groups : selected;
    const std::map<Uuid, std::string> otherDays = MatchResults::otherDayNotes(groups, wildTracks);
    if (std::all_of(groups.begin(), groups.end(),
                    [](const SyncGroup& group) { return reasonLeftOut(group).has_value(); }))
        throw ExportError(ExportError::Code::noGroups, nothingLeftReason(groups, otherDays));

    // 2. Clip names.
    const std::map<Uuid, std::string> clipNames = exportClipNames(groups, settings);
    const auto nameOf = [&](const SyncGroup& group) {
        const auto it = clipNames.find(group.id);
        return it != clipNames.end() ? it->second : group.clipName;
    };

    // 3. Scene buckets.
    std::map<Uuid, std::string> sceneBucketByGroupID;
    if (settings.splitEventsByScene) {
        for (const SyncGroup& group : exportable)
            if (auto scene = bucketScene(group))
                sceneBucketByGroupID[group.id] = GroupNaming::resolveEventName(
                    settings.eventNamePattern, *scene, settings.eventName);
    }

    std::vector<EventItem> mainItems;
    std::vector<std::optional<std::string>> bucketKeyByIndex;
    const auto addEventItem = [&](EventItem item, std::optional<Uuid> groupID) {
        mainItems.push_back(std::move(item));
        if (!settings.splitEventsByScene) return;
        std::optional<std::string> key;
        if (groupID) {
            const auto it = sceneBucketByGroupID.find(*groupID);
            if (it != sceneBucketByGroupID.end()) key = it->second;
        }
        bucketKeyByIndex.push_back(key);
    };

    // 4. The fixed formats.
    ResourceList resources;
    {
        size_t recordings = 0;
        for (const SyncGroup& group : exportable) recordings += group.audioMatches.size();
        // Two formats, and per group a format and an asset, its recordings and a multicam.
        resources.items.reserve(2 + 3 * exportable.size() + recordings + wildTracks.size() + 1);
    }
    mainItems.reserve(exportable.size() + wildTracks.size() + 1);
    const std::string altFormatID = resources.counter.next();
    const std::string audioFormatID = resources.counter.next();
    {
        Format project;
        project.id = ID(altFormatID);
        project.frameDuration = frameDurationTime(settings.frameRate);
        const bool alternate = settings.videoResolution == VideoResolutionMode::useAlternateFrameSize;
        project.width = static_cast<double>(alternate ? settings.alternateWidth : settings.outputWidth);
        project.height =
            static_cast<double>(alternate ? settings.alternateHeight : settings.outputHeight);
        project.colorSpace = VideoColorSpace::rec709();
        resources.items.emplace_back(project);
        Format audioOnly;
        audioOnly.id = ID(audioFormatID);
        audioOnly.name = VideoFormat::FFVideoFormatRateUndefined;
        resources.items.emplace_back(audioOnly);
    }

    // 5. Group pass.
    std::map<Uuid, std::string> videoAssetIDByGroup, nativeFormatIDByGroup;
    std::map<Uuid, std::vector<std::string>> audioAssetIDsByGroup;
    std::vector<MulticamPair> syncPairs;
    for (const SyncGroup& group : exportable) {
        const MediaAsset& video = group.video;
        if (group.matchStatus.isOK()) {
            const auto a = video.projectFrameRate;
            const double b = settings.projectFrameRate;
            if (a && *a > 0 && b > 0 && std::fabs(std::max(*a, b) / std::min(*a, b) - 1) > 0.02)
                result.warnings.push_back("Project rate mismatch: " + video.filename() + " is " +
                                          GroupNaming::exactRateText(*a) + " fps, project is " +
                                          GroupNaming::exactRateText(b) +
                                          " fps");
        }
        if (group.matchStatus.kind == MatchStatus::Case::unmatched && group.audioMatches.empty()) {
            std::string reason = unmatchedReason(group, otherDays);
            if (!otherDays.contains(group.id))
                if (const auto note = MatchResults::rateMismatchNote(video, wildTracks)) reason += "; " + *note;
            result.warnings.push_back("Skipped (not matched): " + video.filename() + " \u2014 " +
                                      reason);
            continue;
        }
        if (group.audioMatches.empty()) {
            std::optional<SyncClip> wrapper;
            if (settings.wrapMOSInSyncClip) {
                std::string name = nameOf(group);
                if (auto tag = GroupNaming::offspeedTag(group)) name += " " + *tag;
                wrapper = buildMOSSyncClipWrapper(group, resources, altFormatID, name, settings, store);
            }
            if (wrapper) {
                addEventItem(EventItem(std::move(*wrapper)), group.id);
                ++result.syncClipCount;
            } else {
                result.warnings.push_back("MOS (no audio): " + video.filename());
            }
            continue;
        }
        if (!group.matchStatus.isOK()) {
            result.warnings.push_back("Skipped (not matched): " + video.filename() + " \u2014 " +
                                      *reasonLeftOut(group));
            continue;
        }
        // A recording placed nowhere under its picture exports as a silent clip: say so.
        for (const std::string& note : MatchResults::recordingsOffThePicture(group))
            result.warnings.push_back("No overlap: " + video.filename() + " \u2014 " + note);
        if (group.matchStatus.isSplitRecording()) {
            const TakeRecordings take = TakeRecordings::of(group, settings.defaultAudioTracks);
            for (const auto& missing : take.missingFiles)
                result.warnings.push_back("Missing file: " + video.filename() + " \u2014 " +
                                          missing.message);
        }
        const double cameraRate = video.frameRate.value_or(settings.frameRate);
        const std::string videoID = resources.counter.next();
        const std::string nativeID = resources.counter.next();
        std::vector<std::string> audioIDs;
        for (size_t i = 0; i < group.audioMatches.size(); ++i)
            audioIDs.push_back(resources.counter.next());
        addCameraResources(resources, videoID, nativeID, video, cameraRate,
                           timecodeToTime(video.startTimecode, cameraRate),
                           durationTime(video.durationSeconds, cameraRate), settings);
        // A split recording's part that the next part follows is declared to its last sample,
        // as its clip lasts until the next part starts.
        const std::vector<std::optional<Time>> joined = joinedPartLengths(group);
        for (size_t i = 0; i < group.audioMatches.size(); ++i) {
            const MediaAsset& audio = group.audioMatches[i].audio;
            const auto length = joined[i] ? exactLength(audio) : recordingClipLength(audio, settings.frameRate);
            resources.items.emplace_back(recordingAsset(audioIDs[i], audio, length, settings));
        }
        videoAssetIDByGroup[group.id] = videoID;
        nativeFormatIDByGroup[group.id] = nativeID;
        audioAssetIDsByGroup[group.id] = audioIDs;

        std::string fcpName = nameOf(group);
        if (auto tag = GroupNaming::offspeedTag(group)) fcpName += " " + *tag;
        const ClipResources ids{videoID, audioIDs, altFormatID, nativeID, audioFormatID};
        auto clip = buildSyncClip(group, ids, fcpName, settings, store);
        if (!clip) continue;
        if (settings.generateSyncClips) {
            addEventItem(EventItem(*clip), group.id);  // its multicam angle shares its elements
            ++result.syncClipCount;
        }
        syncPairs.push_back({&group, std::move(*clip)});
    }

    // 6. Multicam pass.
    if (settings.generateMulticam && syncPairs.size() >= 2) {
        std::vector<const SyncGroup*> pairGroups;
        std::map<Uuid, size_t> pairIndexByID;  // each group's first pair
        pairGroups.reserve(syncPairs.size());
        for (size_t i = 0; i < syncPairs.size(); ++i) {
            pairGroups.push_back(syncPairs[i].group);
            pairIndexByID.try_emplace(syncPairs[i].group->id, i);
        }
        for (const auto& cluster : findMulticamGroups(pairGroups)) {
            std::vector<MulticamPair> clips;
            for (const Uuid& id : cluster) {
                const auto it = pairIndexByID.find(id);
                if (it != pairIndexByID.end()) clips.push_back(syncPairs[it->second]);
            }
            if (clips.size() < 2) continue;
            auto multicam = buildMulticam(clips, altFormatID, clipNames, settings, resources);
            if (!multicam) continue;
            resources.items.push_back(std::move(multicam->media));
            std::vector<SyncGroup> angles;
            if (settings.splitEventsByScene)
                for (const MulticamPair& pair : clips) angles.push_back(*pair.group);
            const auto bucket = multicamBucketGroupID(angles, sceneBucketByGroupID,
                                                      settings.splitEventsByScene, result.warnings);
            addEventItem(EventItem(std::move(multicam->clip)), bucket);
            ++result.multicamCount;
        }
    }

    // 7. Room tone.
    if (settings.atmoFileURL) {
        const std::string id = resources.counter.next();
        MediaAsset atmo(Uuid::random(), *settings.atmoFileURL, AssetKind::audio);
        const auto samples = static_cast<int64_t>(std::trunc(settings.atmoDurationSeconds * 48000.0));
        Asset asset;
        asset.id = ID(id);
        asset.name = baseName(atmo);
        asset.start = Time();
        asset.duration = Time(samples, 48000);
        asset.hasVideo = false;
        asset.hasAudio = true;
        asset.audioSources = 1;
        asset.audioChannels = 1;
        asset.audioRate = Hertz{48000};
        asset.mediaReps = std::vector<MediaRep>{originalMedia(*settings.atmoFileURL)};
        resources.items.emplace_back(asset);
        Time duration;
        if (auto d = durationTime(settings.atmoDurationSeconds, settings.frameRate)) {
            duration = *d;
        } else {
            const long long rate = std::max<long long>(std::llround(settings.frameRate), 1);
            duration = Time(static_cast<int64_t>(std::trunc(settings.frameRate *
                                                            settings.atmoDurationSeconds)),
                            rate);
        }
        addEventItem(EventItem(standaloneAudioClip(id, -10, baseName(atmo), duration, settings)),
                     std::nullopt);
    }

    // 8. Approved wild tracks.
    for (const WildTrack& track : wildTracks) {
        if (!track.isApproved) continue;
        const std::string id = resources.counter.next();
        const MediaAsset& audio = track.audio();
        const Time duration = recordingClipLength(audio, settings.frameRate).value_or(Time());
        Asset asset;
        asset.id = ID(id);
        asset.name = track.customName;
        asset.start = Time();
        asset.duration = duration;
        asset.hasVideo = false;
        asset.hasAudio = true;
        asset.audioChannels = audio.channelCount.value_or(1);
        asset.audioRate = assetAudioRate(audio);
        asset.mediaReps = std::vector<MediaRep>{originalMedia(audio.url())};
        resources.items.emplace_back(asset);
        addEventItem(EventItem(standaloneAudioClip(id, std::nullopt, track.customName, duration, settings)),
                     std::nullopt);
    }

    // 9. Raw source media.
    std::vector<EventItem> rawItems;
    if (settings.generateRawMediaEvent) {
        const auto reusable = rawMediaReusableAudioAssetIDs(exportable, audioAssetIDsByGroup);
        for (const SyncGroup& group : groups)
            if (anythingRead(group.video))
                rawItems.emplace_back(rawVideoAssetClip(group, videoAssetIDByGroup, resources, settings));
        std::set<Uuid> seen;
        const auto addAudio = [&](const MediaAsset& audio) {
            if (!seen.insert(audio.id()).second) return;
            rawItems.emplace_back(rawAudioAssetClip(audio, reusable, resources, settings));
        };
        for (const SyncGroup& group : groups)
            for (const AudioMatch& match : group.audioMatches) addAudio(match.audio);
        for (const WildTrack& track : wildTracks) addAudio(track.audio());
    }

    // 10 and 11. Native MOS and project-rate clips of offspeed groups.
    std::vector<EventItem> nativeItems, projectRateItems;
    for (const SyncGroup& group : exportable) {
        if (!group.video.isOffspeed()) continue;
        if (!(group.generateNativeMOSClip || settings.generateNativeMOSForOffspeed)) continue;
        const auto videoID = videoAssetIDByGroup.find(group.id);
        if (videoID == videoAssetIDByGroup.end()) continue;
        AssetClip native = buildNativeMOSClip(group, videoID->second, nameOf(group), settings);
        std::optional<EventItem> item;
        if (settings.wrapNativeMOSInSyncClip) {
            SyncClip wrapper;
            wrapper.offset = native.offset.get();
            wrapper.name = native.name.get();
            wrapper.start = native.start.get();
            wrapper.duration = native.duration.get().value_or(Time());
            wrapper.enabled = true;
            wrapper.format = IDREF<Format>(altFormatID);
            wrapper.tcFormat = native.tcFormat.get();
            wrapper.item = SyncClipItem(native);
            item = EventItem(std::move(wrapper));
        } else {
            item = EventItem(std::move(native));
        }
        if (settings.splitEventsByScene && !settings.separateEventForNativeMOS)
            addEventItem(std::move(*item), group.id);
        else
            nativeItems.push_back(std::move(*item));
    }
    for (const SyncGroup& group : exportable) {
        if (!group.video.isOffspeed()) continue;
        if (!(group.shouldGenerateProjectRateClip() || settings.generateProjectRateForOffspeed))
            continue;
        const auto videoID = videoAssetIDByGroup.find(group.id);
        if (videoID == videoAssetIDByGroup.end()) continue;
        const ClipResources ids{videoID->second, audioAssetIDsByGroup[group.id], altFormatID,
                                nativeFormatIDByGroup[group.id], audioFormatID};
        auto clip = buildProjectRateSyncClip(group, ids, nameOf(group), settings, store);
        if (!clip) continue;
        if (settings.splitEventsByScene && !settings.separateEventForProjectRate)
            addEventItem(EventItem(std::move(*clip)), group.id);
        else
            projectRateItems.emplace_back(std::move(*clip));
    }

    // 12. Events.
    std::vector<Event> events;
    if (settings.splitEventsByScene) {
        events = assembleSceneEvents(mainItems, bucketKeyByIndex, settings.eventName);
    } else {
        std::vector<EventItem> items = std::move(mainItems);
        if (!settings.separateEventForNativeMOS)
            items.insert(items.end(), nativeItems.begin(), nativeItems.end());
        if (!settings.separateEventForProjectRate)
            items.insert(items.end(), projectRateItems.begin(), projectRateItems.end());
        events.emplace_back(settings.eventName, std::nullopt, std::move(items));
    }
    if (settings.separateEventForNativeMOS && !nativeItems.empty())
        events.emplace_back(settings.nativeMOSEventName, std::nullopt, std::move(nativeItems));
    if (settings.separateEventForProjectRate && !projectRateItems.empty())
        events.emplace_back(settings.projectRateEventName, std::nullopt,
                            std::move(projectRateItems));
    if (!rawItems.empty())
        events.emplace_back(settings.rawMediaEventName, std::nullopt, std::move(rawItems));

    // 13. Library and root.
    std::vector<LibraryItem> libraryItems;
    for (Event& event : events) libraryItems.emplace_back(std::move(event));
    Library library(std::nullopt, std::nullopt, std::move(libraryItems));
    return FCPXML(settings.fcpxmlVersion, std::nullopt, Resources(std::move(resources.items)),
                  std::vector<FCPXMLItem>{FCPXMLItem(std::move(library))});
}

}  // namespace korvel

// The production sound under a synchronized clip's picture: lanes, roles, Smart Audio
// adjustments, offsets and the optional volume keyframes.
#include <cmath>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>
#include <map>
#include <set>

#include "core/services/sync/file_name_order.h"
#include "core/services/sync/take_recordings.h"
#include "export_internal.h"
#include "zephrane/model/adjust/audio/adjust_enhancements.h"
#include "zephrane/model/adjust/audio/adjust_voice_isolation.h"
#include "zephrane/model/adjust/audio/adjust_volume.h"
#include "zephrane/model/clips/audio.h"
#include "zephrane/model/clips/clip.h"
#include "zephrane/model/filters/keyframe_animation.h"
#include "zephrane/model/filters/param.h"

namespace korvel {

using namespace zephrane;

namespace {

Audio channelAudio(const std::string& assetID, std::optional<int64_t> lane, const Time& start,
                   const Time& duration, const std::string& role, int64_t channel) {
    Audio audio;
    audio.ref = IDREF<AudioResource>(assetID);
    audio.lane = lane;
    audio.offset = start;
    audio.start = start;
    audio.duration = duration;
    audio.enabled = true;
    audio.srcID = 1;
    audio.role = AudioRole(role);
    audio.srcCh = std::vector<int64_t>{channel};
    return audio;
}

std::string decibelText(double gain) {
    const double db = gain > 0.0000158 ? 20 * std::log10(gain) : -96.0;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2fdB", std::max(db, -96.0));
    return buffer;
}

// The level of the keyframes at `time`, straight between the keyframes around it.
double levelAt(const std::vector<VolumeKeyframe>& keyframes, double time) {
    const auto after = std::find_if(keyframes.begin(), keyframes.end(),
                                    [&](const VolumeKeyframe& k) { return k.time > time; });
    if (after == keyframes.begin()) return after->value;
    const VolumeKeyframe& before = *(after - 1);
    if (after == keyframes.end() || !(after->time > before.time)) return before.value;
    return before.value +
           (after->value - before.value) * (time - before.time) / (after->time - before.time);
}

// The keyframes of the take's time line that fall on one file, [from, to] of the take, on the
// file's own time (from its first sample): a file that starts or ends inside the take starts
// or ends at the level the take has there.
std::vector<VolumeKeyframe> keyframesOfFile(const std::vector<VolumeKeyframe>& take, double from,
                                            double to) {
    std::vector<VolumeKeyframe> own;
    if (take.empty()) return own;
    if (take.front().time < from) own.push_back({0, levelAt(take, from), "linear"});
    for (const VolumeKeyframe& k : take)
        if (k.time >= from && k.time <= to) own.push_back({k.time - from, k.value, k.interp});
    if (take.back().time > to && (own.empty() || own.back().time < to - from))
        own.push_back({to - from, levelAt(take, to), "linear"});
    return own;
}

// The routing of one take track as a volume automation of one file's channel, on the audio
// element's own time axis (the element's start is the file's first sample), in decibels. The
// file lies from `fileStart` to `fileEnd` on the take's time line, in seconds.
std::optional<AdjustVolume> volumeKeyframes(const SmartAudioResult& result, int64_t track,
                                            const Time& elementStart, double fileStart,
                                            double fileEnd) {
    std::vector<VolumeKeyframe> keyframes;
    if (!result.blocks.empty())
        keyframes = FCPXMLExporter::keyframesFromBlocks(result.blocks, track, 0.25);
    else if (!result.windowedBestTracks.empty())
        keyframes = FCPXMLExporter::keyframesFromLegacySegments(result.windowedBestTracks, track, 0.1);
    keyframes = keyframesOfFile(keyframes, fileStart, fileEnd);
    if (keyframes.empty()) return std::nullopt;
    std::vector<Keyframe> frames;
    for (const VolumeKeyframe& k : keyframes) {
        const auto millis = static_cast<int64_t>(std::trunc(std::max(k.time, 0.0) * 1000));
        InterpolationType interp = InterpolationType::linear;
        if (k.interp == "easeIn") interp = InterpolationType::easeIn;
        if (k.interp == "easeOut") interp = InterpolationType::easeOut;
        frames.emplace_back(elementStart + Time(millis, 1000), decibelText(k.value), std::nullopt,
                            interp, CurveType::smooth);
    }
    Param amount("amount", std::nullopt, std::nullopt, std::nullopt, true, std::nullopt,
                 std::nullopt, KeyframeAnimation(std::move(frames)), {});
    return AdjustVolume(Decibels{0}, {amount});
}

// One role per channel of the clip, in the order of the channels' global indexes (the first
// recording's channels, then each further recording's): the role the recorder's track name or
// the settings give it. An editor switches channels by role, so no two channels share one
// (roles compare without regard to case): a channel the recorder named keeps its name when it
// is the first to carry it, and every other channel whose role is taken gets the first free
// " (2)", " (3)", … after it. A channel the recorder left unnamed takes the settings' role of
// its place among the take's tracks, `places` (its channel; for a take written one mono file
// per track, the take track it carries), so it is named as in the take's polyphonic file.
std::vector<std::string> clipRoles(const std::vector<std::pair<const MediaAsset*, int64_t>>& channels,
                                   const std::vector<int64_t>& places,
                                   const ExportSettings& settings) {
    std::vector<std::string> roles;
    roles.reserve(channels.size());
    std::vector<bool> named(channels.size());
    std::set<std::string> taken;
    const auto key = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    };
    for (size_t i = 0; i < channels.size(); ++i) {
        const auto& [audio, track] = channels[i];
        const bool unnamed = !FCPXMLExporter::recorderTrackName(track, *audio) &&
                             !FCPXMLExporter::carriesTimecode(track, *audio, settings);
        roles.push_back(FCPXMLExporter::audioRoleName(track, *audio, settings));
        if (unnamed && places[i] != track) {
            const auto subrole = settings.subroleMap.find(places[i]);
            roles.back() = settings.audioBaseRole + "." +
                           (subrole != settings.subroleMap.end()
                                ? subrole->second
                                : FCPXMLExporter::defaultSubrole(places[i]));
        }
        named[i] = FCPXMLExporter::recorderTrackName(track, *audio) &&
                   taken.insert(key(roles.back())).second;
    }
    for (size_t i = 0; i < channels.size(); ++i) {
        if (named[i]) continue;
        std::string role = roles[i];
        for (int64_t n = 2; !taken.insert(key(role)).second; ++n)
            role = roles[i] + " (" + std::to_string(n) + ")";
        roles[i] = std::move(role);
    }
    return roles;
}

// The roles of a take its recorder split into parts (files one after the other): a part carries
// the tracks of the part it continues on, so each of its tracks takes the role that part's same
// track has, and an editor hears the take as one. `recordingOf` gives each channel's recording
// and `continued` each recording's part it continues (continuedParts). Every other channel, a
// track the earlier part lacks included, gets a role of its own as clipRoles gives it.
std::vector<std::string> partRoles(const std::vector<std::pair<const MediaAsset*, int64_t>>& channels,
                                   const std::vector<int64_t>& places,
                                   const std::vector<size_t>& recordingOf,
                                   const std::vector<std::optional<size_t>>& continued,
                                   const ExportSettings& settings) {
    // The channel of the earlier part that each channel continues, if any.
    std::vector<std::optional<size_t>> from(channels.size());
    for (size_t i = 0; i < channels.size(); ++i) {
        const auto previous = continued[recordingOf[i]];
        for (size_t k = 0; previous && k < channels.size() && !from[i]; ++k)
            if (recordingOf[k] == *previous && channels[k].second == channels[i].second) from[i] = k;
    }
    // The channels that start a track have roles of their own; the rest take their track's.
    std::vector<size_t> ownIndex(channels.size());
    std::vector<std::pair<const MediaAsset*, int64_t>> own;
    std::vector<int64_t> ownPlaces;
    for (size_t i = 0; i < channels.size(); ++i) {
        if (from[i]) continue;
        ownIndex[i] = own.size();
        own.push_back(channels[i]);
        ownPlaces.push_back(places[i]);
    }
    const std::vector<std::string> ownRoles = clipRoles(own, ownPlaces, settings);
    std::vector<std::string> roles;
    roles.reserve(channels.size());
    for (size_t i = 0; i < channels.size(); ++i) {
        size_t first = i;
        // Each step goes to a part that starts earlier, so the walk ends.
        for (size_t steps = 0; from[first] && steps < channels.size(); ++steps) first = *from[first];
        roles.push_back(ownRoles[ownIndex[first]]);
    }
    return roles;
}

// An amount of the analysis (0 to 1) on the editing application's own scale for audio
// enhancements, 0 to 100, to two decimals: 0.875 is written 87.5.
double enhancementAmount(double fraction) { return exporting::roundTo2(fraction * 100); }

}  // namespace

double FCPXMLExporter::effectiveGlobalAudioOffset(const SyncGroup& group,
                                                  const ExportSettings& settings, double fps) {
    const double offset = settings.globalAudioOffsetSeconds;
    if (!(std::fabs(offset) > 0.0001)) return 0;
    if (const auto& from = settings.globalAudioOffsetStartingFromFilename; from && !from->empty()) {
        if (compareFileNames(group.video.filename(), *from) < 0) return 0;
    }
    if (const auto& fromTC = settings.globalAudioOffsetStartingFromTC; fromTC && !fromTC->empty()) {
        if (const auto threshold = timecodeToTime(*fromTC, fps)) {
            const auto start = timecodeToTime(group.video.startTimecode, fps);
            if (start && *start < *threshold) return 0;
        }
    }
    return offset;
}

void FCPXMLExporter::setMasterGainAdjustment(Embedded<AdjustAudioVideo>& set,
                                             const SyncGroup& group) {
    if (std::fabs(group.masterGainDB) > 0.01)
        set->volume = AdjustVolume(Decibels{exporting::roundTo2(group.masterGainDB)}, {});
}

FCPXMLExporter::AudioChain FCPXMLExporter::buildAudioChain(
    const SyncGroup& group, const std::vector<std::string>& audioAssetIDs,
    const std::string& audioFormatID, double fps, const ExportSettings& settings) {
    AudioChain chain;
    if (group.audioMatches.empty() || audioAssetIDs.empty()) return chain;
    const auto resultIt = settings.smartAudioResults.find(group.id);
    const SmartAudioResult* result =
        resultIt == settings.smartAudioResults.end() ? nullptr : &resultIt->second;
    const bool keyframes = settings.experimentalVolumeKeyframes && result;

    // Every recording moves with the first: the manual and global offsets shift the whole
    // take, so split recordings stay in step with each other.
    const Time shift = exporting::soundShift(group, settings, fps);

    std::vector<std::pair<int64_t, std::string>> channels;  // global index, role
    channels.reserve(group.audioMatches.size() * 4);
    const MediaAsset& first = group.audioMatches.front().audio;
    const std::string& firstID = audioAssetIDs.front();
    const Time t0 = audioStartTime(first).value_or(Time());
    // The parts of a split recording that the next part follows last until it starts.
    const std::vector<std::optional<Time>> joined = exporting::joinedPartLengths(group);
    const Time d0 = joined.front().value_or(exporting::recordingClipLengthOrThousandFrames(first, fps));
    const int64_t n = first.channelCount.value_or(settings.defaultAudioTracks);
    const size_t recordings = std::min(group.audioMatches.size(), audioAssetIDs.size());
    const auto channelCount = [&](size_t i) {
        return i == 0 ? std::max<int64_t>(n, 1)
                      : std::max<int64_t>(
                            group.audioMatches[i].audio.channelCount.value_or(settings.defaultAudioTracks), 1);
    };
    std::vector<std::pair<const MediaAsset*, int64_t>> recorderChannels;
    std::vector<size_t> recordingOf;  // of each channel
    // Channels of a recording that repeats another of the clip: kept, but not heard unless
    // chosen, as the tracks they repeat are.
    std::vector<bool> repeatedTracks;
    for (size_t i = 0; i < recordings; ++i) {
        const MediaAsset& audio = group.audioMatches[i].audio;
        bool repeated = false;
        for (size_t k = 0; k < recordings && !repeated; ++k)
            repeated = k != i && TakeRecordings::repeats(audio, i, group.audioMatches[k].audio, k, channelCount(i),
                                         channelCount(k));
        for (int64_t t = 1; t <= channelCount(i); ++t) {
            recorderChannels.emplace_back(&audio, t);
            recordingOf.push_back(i);
            repeatedTracks.push_back(repeated);
        }
    }
    // The routing runs on the take's time line and names each take track by its global index:
    // each file's channels follow the tracks they carry, over the span the file covers.
    const TakeRecordings take = TakeRecordings::of(group, settings.defaultAudioTracks);
    const std::vector<std::optional<int64_t>> trackOf = take.trackOfGlobalIndex();
    // A take written one mono file per track numbers its tracks as its polyphonic file would.
    bool monoFiles = recordings > 1;
    for (size_t i = 0; i < recordings; ++i) monoFiles = monoFiles && channelCount(i) == 1;
    std::vector<int64_t> places;
    places.reserve(recorderChannels.size());
    for (size_t g = 0; g < recorderChannels.size(); ++g) {
        int64_t place = recorderChannels[g].second;
        if (monoFiles && g < trackOf.size() && trackOf[g])
            place = std::lower_bound(take.tracks.begin(), take.tracks.end(), *trackOf[g]) -
                    take.tracks.begin() + 1;
        places.push_back(place);
    }
    const std::vector<std::string> roles =
        group.matchStatus.isSplitRecording()
            ? partRoles(recorderChannels, places, recordingOf, exporting::continuedParts(group),
                        settings)
            : clipRoles(recorderChannels, places, settings);
    // A timecode track is never heard unless the user chose it: its signal is a loud buzz.
    std::vector<bool> timecodeTracks;
    timecodeTracks.reserve(recorderChannels.size());
    for (const auto& [audio, track] : recorderChannels)
        timecodeTracks.push_back(carriesTimecode(track, *audio, settings));
    const auto isTimecode = [&](int64_t index) {
        return index >= 1 && index <= static_cast<int64_t>(timecodeTracks.size()) &&
               timecodeTracks[static_cast<size_t>(index - 1)];
    };

    const auto routedTrack = [&](int64_t index) {
        return index >= 1 && index <= static_cast<int64_t>(trackOf.size()) &&
                       trackOf[static_cast<size_t>(index - 1)]
                   ? *trackOf[static_cast<size_t>(index - 1)]
                   : index;
    };
    const auto fileKeyframes = [&](size_t recording, int64_t index, const Time& elementStart,
                                   const std::optional<Time>& joinedLength) {
        const double from = take.fileStartSeconds(recording).value_or(0);
        const auto& length = group.audioMatches[recording].audio.durationSeconds;
        const double to = joinedLength ? from + joinedLength->toDouble()
                                       : from + length.value_or(std::numeric_limits<double>::infinity());
        return volumeKeyframes(*result, routedTrack(index), elementStart, from, to);
    };

    channels.emplace_back(1, roles.front());
    std::vector<AnchorItem> laneItems;
    laneItems.reserve(static_cast<size_t>(std::max<int64_t>(n - 1, 0)));
    for (int64_t t = 2; t <= n; ++t) {
        const std::string& role = roles[static_cast<size_t>(t - 1)];
        Audio audio = channelAudio(firstID, -(t - 1), t0, d0, role, t);
        if (keyframes) audio.adjustVolume = fileKeyframes(0, t, t0, joined.front());
        laneItems.emplace_back(std::move(audio));
        channels.emplace_back(t, role);
    }
    Audio channel1 = channelAudio(firstID, std::nullopt, t0, d0, channels.front().second, 1);
    if (keyframes) channel1.adjustVolume = fileKeyframes(0, 1, t0, joined.front());
    channel1.anchored = std::move(laneItems);

    Clip wrapper;
    wrapper.lane = -1;
    wrapper.offset = exporting::soundStartUnderPicture(group, first, fps) + shift;
    wrapper.name = first.filename();
    wrapper.start = t0;
    wrapper.duration = d0;
    wrapper.enabled = true;
    wrapper.format = IDREF<Format>(audioFormatID);
    // The recording's clip counts as its recorder's timecode does.
    wrapper.tcFormat = exporting::tcFormatFor(fps, first.startTimecode);
    wrapper.item = ClipItem(channel1);
    chain.anchored.reserve(group.audioMatches.size());
    chain.anchored.emplace_back(std::move(wrapper));

    int64_t lastIndex = std::max<int64_t>(n, 1);
    for (size_t i = 1; i < recordings; ++i) {
        const MediaAsset& audio = group.audioMatches[i].audio;
        const Time ti = audioStartTime(audio).value_or(Time());
        const Time di = joined[i].value_or(exporting::recordingClipLengthOrThousandFrames(audio, fps));
        const int64_t m = channelCount(i);
        std::optional<Audio> head;
        std::vector<AnchorItem> rest;
        rest.reserve(static_cast<size_t>(m - 1));
        for (int64_t t = 1; t <= m; ++t) {
            const int64_t g = ++lastIndex;
            const std::string& role = roles[static_cast<size_t>(g - 1)];
            Audio channel = channelAudio(audioAssetIDs[i], -(g - 1), ti, di, role, t);
            // Every recording of the take follows the routing, on its own time.
            if (keyframes) channel.adjustVolume = fileKeyframes(i, g, ti, joined[i]);
            channels.emplace_back(g, role);
            if (t == 1)
                head = channel;
            else
                rest.emplace_back(std::move(channel));
        }
        head->offset = exporting::soundStartUnderPicture(group, audio, fps) + shift;
        head->anchored = std::move(rest);
        chain.anchored.emplace_back(std::move(*head));
    }

    std::map<std::string, AdjustAudioEnhanced> adjustments;
    if (result) {
        for (const TrackAdjustment& track : result->tracks) {
            if (!track.voiceIsolationAmount && !track.loudnessAmount &&
                !track.humReductionFrequency && !track.volumeGainDB)
                continue;
            AdjustAudioEnhanced enhanced;
            if (track.voiceIsolationAmount)
                enhanced.voiceIsolation =
                    AdjustVoiceIsolation(enhancementAmount(*track.voiceIsolationAmount));
            if (track.loudnessAmount)
                enhanced.loudness =
                    AdjustLoudness(enhancementAmount(*track.loudnessAmount),
                                   enhancementAmount(track.loudnessUniformity.value_or(0)));
            // Tracks count the clip's channels as their global indexes do.
            const bool known = track.trackIndex >= 1 &&
                               track.trackIndex <= static_cast<int64_t>(roles.size());
            adjustments.insert_or_assign(
                known ? roles[static_cast<size_t>(track.trackIndex - 1)]
                      : audioRoleName(track.trackIndex, first, settings),
                enhanced);
        }
    }
    chain.audioRoleSources.reserve(channels.size());
    std::set<std::string> listed;
    for (const auto& [index, role] : channels) {
        // A role the parts of a split take share is listed once, by the first part's track.
        if (!listed.insert(role).second) continue;
        bool active = true;
        if (!group.manualActiveTracks.empty())
            active = group.manualActiveTracks.count(index) > 0;
        else if (isTimecode(index))
            active = false;
        else if (result && result->bestTrackIndex && !isTimecode(*result->bestTrackIndex))
            active = index == *result->bestTrackIndex;
        else
            active = !repeatedTracks[static_cast<size_t>(index - 1)];
        AudioRoleSource& source = chain.audioRoleSources.emplace_back();
        source.role = AudioRole(role);
        source.enabled = true;
        source.active = active;
        if (const auto adjust = adjustments.find(role); adjust != adjustments.end())
            source.adjust = adjust->second;
    }
    return chain;
}

std::vector<VolumeKeyframe> FCPXMLExporter::keyframesFromBlocks(
    const std::vector<BlockDecision>& blocks, int64_t trackIndex, double rampSeconds) {
    std::vector<VolumeKeyframe> keyframes;
    if (blocks.empty()) return keyframes;
    const auto level = [&](const BlockDecision& block) {
        return block.activeTrack == trackIndex ? block.gainMultiplier : 0.0;
    };
    keyframes.push_back({0, level(blocks.front()), "easeOut"});
    for (size_t i = 1; i < blocks.size(); ++i) {
        const double before = level(blocks[i - 1]), after = level(blocks[i]);
        if (std::fabs(after - before) < 1e-6) continue;
        keyframes.push_back({std::max(blocks[i].startSeconds - rampSeconds / 2, 0.0), before, "easeOut"});
        keyframes.push_back({blocks[i].startSeconds + rampSeconds / 2, after, "easeIn"});
    }
    if (blocks.back().endSeconds > keyframes.back().time + 0.001)
        keyframes.push_back({blocks.back().endSeconds, level(blocks.back()), "easeOut"});
    return keyframes;
}

std::vector<VolumeKeyframe> FCPXMLExporter::keyframesFromLegacySegments(
    const std::vector<WindowedBestSegment>& segments, int64_t trackIndex, double rampSeconds) {
    std::vector<VolumeKeyframe> keyframes;
    double state = 0, previousEnd = 0;
    for (const WindowedBestSegment& segment : segments) {
        const double next = segment.bestTrackIndex == trackIndex ? 1 : 0;
        if (next != state) {
            keyframes.push_back({std::max(segment.startSeconds - rampSeconds / 2, previousEnd), state, "linear"});
            keyframes.push_back({segment.startSeconds + rampSeconds / 2, next, "linear"});
            state = next;
        }
        previousEnd = segment.endSeconds;
    }
    if (keyframes.empty()) return {{0, 0, "linear"}};
    if (keyframes.front().time > 0) {
        const double first = segments.front().bestTrackIndex == trackIndex ? 1 : 0;
        keyframes.insert(keyframes.begin(), {0, first, "linear"});
    }
    return keyframes;
}

}  // namespace korvel

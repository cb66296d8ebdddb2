#include "core/services/sync/take_recordings.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/services/export/fcpxml_exporter.h"
#include "core/services/sync/file_name_order.h"
#include "core/services/sync/split_recording_detector.h"
#include "core/services/sync/sync_engine.h"

namespace korvel {
namespace {

struct Span {
    double start = 0, end = 0;
};

// Each recording's span on the first recording's clock, where its start and length are known:
// a part its recorder began after midnight follows one begun before it.
std::vector<std::optional<Span>> spansOf(const SyncGroup& group) {
    std::vector<std::optional<Span>> spans;
    std::optional<double> first;
    for (const AudioMatch& match : group.audioMatches) {
        auto range = SyncEngine::tcRange(match.audio);
        if (range && first)
            range = SyncEngine::onDayNearest(*range, *first,
                                             SyncEngine::timecodeDaySeconds(match.audio));
        if (range && !first) first = range->startSeconds;
        spans.push_back(range ? std::optional<Span>(Span{range->startSeconds, range->endSeconds})
                              : std::nullopt);
    }
    return spans;
}

// Whether two files carry the same tracks as far as their recorder tells: as many channels, and
// the same names on them (or none on either).
bool sameTracks(const MediaAsset& a, const MediaAsset& b) {
    if (a.channelCount != b.channelCount) return false;
    const auto named = [](const MediaAsset& audio) {
        std::vector<IXMLTrack> tracks;
        if (audio.ixmlData) tracks = audio.ixmlData->tracks;
        std::stable_sort(tracks.begin(), tracks.end(), [](const IXMLTrack& x, const IXMLTrack& y) {
            return x.channelIndex < y.channelIndex;
        });
        return tracks;
    };
    return named(a) == named(b);
}

}  // namespace

bool TakeRecordings::repeats(const MediaAsset& copy, size_t copyIndex, const MediaAsset& kept,
                             size_t keptIndex, int64_t copyTracks, int64_t keptTracks) {
    if (copyTracks > keptTracks || (copyTracks == keptTracks && copyIndex < keptIndex)) return false;
    const uint64_t reference = copy.bextTimeReference.value_or(0);
    const bool sameStart =
        reference != 0 ? reference == kept.bextTimeReference.value_or(0)
                       : kept.bextTimeReference.value_or(0) == 0 && copy.startTimecode &&
                             kept.startTimecode && copy.startTimecode->text == kept.startTimecode->text;
    if (!sameStart || copy.sampleRate != kept.sampleRate || !copy.durationSeconds ||
        !kept.durationSeconds || std::fabs(*copy.durationSeconds - *kept.durationSeconds) > 0.001)
        return false;
    const auto family = [](const MediaAsset& audio) {
        return audio.ixmlData ? audio.ixmlData->familyUID : std::nullopt;
    };
    if (family(copy) && family(kept) && *family(copy) != *family(kept)) return false;
    if (copyTracks == keptTracks && copy.filename() == kept.filename()) return true;
    std::set<std::string> keptNames;
    for (int64_t t = 1; t <= keptTracks; ++t)
        if (const auto name = FCPXMLExporter::recorderTrackName(t, kept)) keptNames.insert(*name);
    for (int64_t t = 1; t <= copyTracks; ++t) {
        const auto name = FCPXMLExporter::recorderTrackName(t, copy);
        if (!name || keptNames.count(*name) == 0) return false;
    }
    return true;
}

std::vector<std::optional<size_t>> TakeRecordings::continuedRecordings(const SyncGroup& group) {
    const auto& matches = group.audioMatches;
    std::vector<std::optional<size_t>> continued(matches.size());
    if (!group.matchStatus.isSplitRecording()) return continued;
    const auto spans = spansOf(group);
    std::vector<size_t> placed;
    for (size_t i = 0; i < matches.size(); ++i)
        if (spans[i]) placed.push_back(i);
    std::stable_sort(placed.begin(), placed.end(),
                     [&](size_t a, size_t b) { return spans[a]->start < spans[b]->start; });
    // The parts in start order, each the files that start together in file-name order.
    std::vector<std::vector<size_t>> parts;
    for (const size_t i : placed) {
        if (parts.empty() || !(std::fabs(spans[i]->start - spans[parts.back().front()]->start) <=
                               SplitRecordingDetector::sideBySideToleranceSeconds))
            parts.emplace_back();
        parts.back().push_back(i);
    }
    for (auto& part : parts)
        std::stable_sort(part.begin(), part.end(), [&](size_t a, size_t b) {
            return compareFileNames(matches[a].audio.filename(), matches[b].audio.filename()) < 0;
        });
    // Each file of a part carries on a file of the part before that ends where it starts: first
    // every file that carries the same tracks as one, then every file with as many channels as
    // one left, then any file left; each in file-name order, so that a file of the part before
    // that is missing leaves its track's next file on a track of its own.
    for (size_t p = 1; p < parts.size(); ++p) {
        std::vector<bool> taken(parts[p - 1].size());
        for (int pass = 0; pass < 3; ++pass) {
            for (const size_t next : parts[p]) {
                if (continued[next]) continue;
                for (size_t k = 0; k < parts[p - 1].size(); ++k) {
                    const size_t earlier = parts[p - 1][k];
                    if (taken[k] || std::fabs(spans[next]->start - spans[earlier]->end) >
                                        SplitRecordingDetector::contiguityToleranceSeconds)
                        continue;
                    const MediaAsset& a = matches[earlier].audio;
                    const MediaAsset& b = matches[next].audio;
                    if ((pass == 0 && !sameTracks(a, b)) ||
                        (pass == 1 && a.channelCount != b.channelCount))
                        continue;
                    taken[k] = true;
                    continued[next] = earlier;
                    break;
                }
            }
        }
    }
    return continued;
}

TakeRecordings TakeRecordings::of(const SyncGroup& group, int64_t defaultChannels) {
    TakeRecordings take;
    const auto& matches = group.audioMatches;
    if (matches.empty()) return take;
    const auto channelsOf = [&](size_t i) {
        return std::max<int64_t>(matches[i].audio.channelCount.value_or(defaultChannels), 1);
    };
    take.sampleRate = matches.front().audio.sampleRate.value_or(SyncEngine::defaultSampleRate);
    std::vector<bool> heard(matches.size(), true);
    for (size_t i = 0; i < matches.size(); ++i) {
        const auto rate = matches[i].audio.sampleRate;
        if (rate && std::fabs(*rate - take.sampleRate) > 1e-6) heard[i] = false;
        for (size_t k = 0; k < matches.size() && heard[i]; ++k)
            if (k != i && repeats(matches[i].audio, i, matches[k].audio, k, channelsOf(i),
                                  channelsOf(k)))
                heard[i] = false;
    }
    const auto spans = spansOf(group);
    const auto continued = continuedRecordings(group);
    std::optional<double> origin;
    for (size_t i = 0; i < matches.size(); ++i)
        if (heard[i] && spans[i] && (!origin || spans[i]->start < *origin)) origin = spans[i]->start;

    // Each recording's first global index, and the track of each of its channels: its own
    // global index, or the track of the same channel of the part it continues. A part starts
    // after the part it continues, so the parts are walked in start order.
    std::vector<int64_t> firstIndex(matches.size());
    for (size_t i = 0, next = 1; i < matches.size(); ++i) {
        firstIndex[i] = static_cast<int64_t>(next);
        next += static_cast<size_t>(channelsOf(i));
    }
    std::vector<size_t> order(matches.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return spans[a] && spans[b] ? spans[a]->start < spans[b]->start : spans[a].has_value();
    });
    std::vector<std::vector<std::optional<int64_t>>> tracksOf(matches.size());
    for (const size_t i : order) {
        tracksOf[i].resize(static_cast<size_t>(channelsOf(i)));
        if (!heard[i]) continue;
        for (int64_t c = 0; c < channelsOf(i); ++c) {
            int64_t track = firstIndex[i] + c;
            if (const auto from = continued[i]; from && heard[*from] && c < channelsOf(*from)) {
                const auto& earlier = tracksOf[*from][static_cast<size_t>(c)];
                if (earlier) track = std::min(track, *earlier);
            }
            tracksOf[i][static_cast<size_t>(c)] = track;
        }
    }
    std::set<int64_t> tracks;
    for (size_t i = 0; i < matches.size(); ++i) {
        if (!heard[i]) continue;
        File file;
        file.matchIndex = i;
        file.url = matches[i].audio.url();
        file.firstGlobalIndex = firstIndex[i];
        if (spans[i] && origin)
            file.startFrame = std::llround((spans[i]->start - *origin) * take.sampleRate);
        file.tracks = tracksOf[i];
        for (const auto& track : file.tracks)
            if (track) tracks.insert(*track);
        take.files.push_back(std::move(file));
    }
    take.tracks.assign(tracks.begin(), tracks.end());
    for (const int64_t track : take.tracks) {
        std::optional<std::string> name;
        for (const File& file : take.files) {
            for (size_t c = 0; c < file.tracks.size() && !name; ++c)
                if (file.tracks[c] == track)
                    name = FCPXMLExporter::recorderTrackName(static_cast<int64_t>(c) + 1,
                                                             matches[file.matchIndex].audio);
        }
        take.trackNames.push_back(std::move(name));
    }
    return take;
}

std::vector<std::optional<int64_t>> TakeRecordings::trackOfGlobalIndex() const {
    std::vector<std::optional<int64_t>> global;
    for (const File& file : files) {
        const auto last = file.firstGlobalIndex + static_cast<int64_t>(file.tracks.size()) - 1;
        if (global.size() < static_cast<size_t>(last)) global.resize(static_cast<size_t>(last));
        for (size_t c = 0; c < file.tracks.size(); ++c)
            global[static_cast<size_t>(file.firstGlobalIndex - 1) + c] = file.tracks[c];
    }
    return global;
}

std::optional<double> TakeRecordings::fileStartSeconds(size_t matchIndex) const {
    for (const File& file : files)
        if (file.matchIndex == matchIndex)
            return static_cast<double>(file.startFrame) / sampleRate;
    return std::nullopt;
}

}  // namespace korvel

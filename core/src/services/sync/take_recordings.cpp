#include "core/services/sync/take_recordings.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "core/services/export/fcpxml_exporter.h"
#include "core/services/sync/file_name_order.h"
#include "core/services/sync/split_recording_detector.h"
#include "core/services/sync/sync_engine.h"
#include "core/utilities/group_naming.h"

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

// A file name cut into runs of digits and runs of other characters: the other runs, with an
// empty run standing for each run of digits, make its form; the digit runs its numbers.
struct NameRuns {
    std::vector<std::string> form;
    std::vector<long long> numbers;
};

NameRuns runsOf(const std::string& name) {
    NameRuns runs;
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    for (size_t at = 0; at < name.size();) {
        size_t end = at;
        const bool digits = isDigit(name[at]);
        while (end < name.size() && isDigit(name[end]) == digits) ++end;
        if (digits) {
            runs.form.emplace_back();
            // A run too long for a track number is part of the form.
            if (end - at > 6) return {{name}, {}};
            runs.numbers.push_back(std::stoll(name.substr(at, end - at)));
        } else {
            runs.form.push_back(name.substr(at, end - at));
        }
        at = end;
    }
    return runs;
}

// Of files of one form in one part, the one number that tells them apart; none when no number
// or more than one differs among them, or there are fewer than two.
std::optional<size_t> varyingNumber(const std::vector<const NameRuns*>& files) {
    if (files.size() < 2) return std::nullopt;
    std::optional<size_t> varying;
    for (size_t n = 0; n < files.front()->numbers.size(); ++n) {
        const bool differs = std::any_of(files.begin(), files.end(), [&](const NameRuns* f) {
            return f->numbers[n] != files.front()->numbers[n];
        });
        if (!differs) continue;
        if (varying) return std::nullopt;
        varying = n;
    }
    return varying;
}

// The parts of a split recording and what tells each file's track beyond the order of the files.
struct Split {
    // The parts in start order, each the files that start together, in file-name order.
    std::vector<std::vector<size_t>> parts;
    std::vector<std::optional<size_t>> continued;
    // Of each file, the number its name gives it among the files of its part, when the names of
    // the files of one form in one part (or in the part before or after it) differ in one
    // number alone, such as a recorder's "T07_Tr3_002.WAV".
    std::vector<std::optional<long long>> nameNumber;
};

// The file-name numbers of the files of two neighbouring parts, into `numbers`: a form's
// number is the one that differs among its files in the earlier part, else in the later.
void numberFiles(const SyncGroup& group, const std::vector<size_t>& earlier,
                 const std::vector<size_t>& later, std::vector<std::optional<long long>>& numbers) {
    std::map<size_t, NameRuns> runs;
    for (const auto* part : {&earlier, &later})
        for (const size_t i : *part) runs.emplace(i, runsOf(group.audioMatches[i].audio.filename()));
    auto ofForm = [&](const std::vector<size_t>& part, const std::vector<std::string>& form) {
        std::vector<const NameRuns*> files;
        for (const size_t i : part)
            if (runs.at(i).form == form) files.push_back(&runs.at(i));
        return files;
    };
    for (const auto* part : {&earlier, &later}) {
        for (const size_t i : *part) {
            const NameRuns& name = runs.at(i);
            if (name.numbers.empty()) continue;
            auto position = varyingNumber(ofForm(earlier, name.form));
            if (!position) position = varyingNumber(ofForm(later, name.form));
            if (position) numbers[i] = name.numbers[*position];
        }
    }
}

// The file-set family of a file, where it is the file's own in its part (a recorder that gives
// each track's files a family of their own) rather than the part's.
std::optional<std::string> ownFamily(const SyncGroup& group, const std::vector<size_t>& part,
                                     size_t i) {
    const auto family = [&](size_t k) {
        const auto& ixml = group.audioMatches[k].audio.ixmlData;
        return ixml ? ixml->familyUID : std::nullopt;
    };
    const auto mine = family(i);
    if (!mine) return std::nullopt;
    for (const size_t k : part)
        if (k != i && family(k) == mine) return std::nullopt;
    return mine;
}

bool namedTracks(const MediaAsset& audio) {
    return audio.ixmlData && !audio.ixmlData->tracks.empty();
}

Split splitOf(const SyncGroup& group) {
    const auto& matches = group.audioMatches;
    Split split;
    split.continued.resize(matches.size());
    split.nameNumber.resize(matches.size());
    if (!group.matchStatus.isSplitRecording()) return split;
    const auto spans = spansOf(group);
    std::vector<size_t> placed;
    for (size_t i = 0; i < matches.size(); ++i)
        if (spans[i]) placed.push_back(i);
    std::stable_sort(placed.begin(), placed.end(),
                     [&](size_t a, size_t b) { return spans[a]->start < spans[b]->start; });
    auto& parts = split.parts;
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
    for (size_t p = 0; p < parts.size(); ++p)
        numberFiles(group, parts[p], p + 1 < parts.size() ? parts[p + 1] : parts[p],
                    split.nameNumber);

    // Each file of a part carries on a file of the part before that ends where it starts: first
    // by what tells the file's tracks, the recorder's names for them, a file-set family of
    // their own or the number in their file names; then every file that carries the same tracks
    // as one (no names on either), then every file with as many channels as one left, then any
    // file left; each in file-name order. Two files whose families or file-name numbers differ
    // never carry on one another: a file missing from one part leaves its track's file of the
    // next part on a track of its own, not on the next track's.
    for (size_t p = 1; p < parts.size(); ++p) {
        std::vector<bool> taken(parts[p - 1].size());
        for (int pass = 0; pass < 6; ++pass) {
            for (const size_t next : parts[p]) {
                if (split.continued[next]) continue;
                for (size_t k = 0; k < parts[p - 1].size(); ++k) {
                    const size_t earlier = parts[p - 1][k];
                    if (taken[k] || std::fabs(spans[next]->start - spans[earlier]->end) >
                                        SplitRecordingDetector::contiguityToleranceSeconds)
                        continue;
                    const MediaAsset& a = matches[earlier].audio;
                    const MediaAsset& b = matches[next].audio;
                    const auto familyA = ownFamily(group, parts[p - 1], earlier);
                    const auto familyB = ownFamily(group, parts[p], next);
                    const auto& numberA = split.nameNumber[earlier];
                    const auto& numberB = split.nameNumber[next];
                    if ((familyA && familyB && familyA != familyB) ||
                        (numberA && numberB && numberA != numberB))
                        continue;
                    const bool named = namedTracks(a) && namedTracks(b);
                    const bool sameCount = a.channelCount == b.channelCount;
                    if ((pass == 0 && !(named && sameTracks(a, b))) ||
                        (pass == 1 && !(familyA && familyB && sameCount && !named)) ||
                        (pass == 2 && !(numberA && numberB && sameCount && !named)) ||
                        (pass == 3 && !sameTracks(a, b)) || (pass == 4 && !sameCount))
                        continue;
                    taken[k] = true;
                    split.continued[next] = earlier;
                    break;
                }
            }
        }
    }
    return split;
}

// The take's tracks that a part of a split recording has no file for.
std::vector<TakeRecordings::MissingFile> missingFilesOf(const SyncGroup& group, const Split& split,
                                                        const TakeRecordings& take) {
    std::vector<TakeRecordings::MissingFile> missing;
    if (split.parts.size() < 2) return missing;
    std::string name;
    if (const auto sceneTake = GroupNaming::sceneTakeName(group, "-")) {
        name = "take " + *sceneTake;
    } else {
        name = "recording " + group.audioMatches[split.parts.front().front()].audio.filename();
    }
    // Each take track's label: the number its files' names give it, else its place.
    std::vector<std::string> labels;
    for (size_t t = 0; t < take.tracks.size(); ++t) {
        std::optional<long long> number;
        for (const TakeRecordings::File& file : take.files)
            for (const auto& track : file.tracks)
                if (track == take.tracks[t] && split.nameNumber[file.matchIndex] &&
                    file.tracks.size() == 1)
                    number = split.nameNumber[file.matchIndex];
        std::string label = "track " + std::to_string(number ? *number : static_cast<long long>(t) + 1);
        if (take.trackNames[t]) label += " (" + *take.trackNames[t] + ")";
        labels.push_back(std::move(label));
    }
    for (size_t p = 0; p < split.parts.size(); ++p) {
        std::set<int64_t> carried;
        for (const TakeRecordings::File& file : take.files) {
            if (std::find(split.parts[p].begin(), split.parts[p].end(), file.matchIndex) ==
                split.parts[p].end())
                continue;
            for (const auto& track : file.tracks)
                if (track) carried.insert(*track);
        }
        // A part the take does not hear at all (another sample rate) is not one of its parts.
        if (carried.empty()) continue;
        for (size_t t = 0; t < take.tracks.size(); ++t) {
            if (carried.contains(take.tracks[t])) continue;
            missing.push_back({group.audioMatches[split.parts[p].front()].audio.url(),
                               name + ": part " + std::to_string(p + 1) + " has no file for " +
                                   labels[t]});
        }
    }
    return missing;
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
    return splitOf(group).continued;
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
    const Split split = splitOf(group);
    const auto& continued = split.continued;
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
    take.missingFiles = missingFilesOf(group, split, take);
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

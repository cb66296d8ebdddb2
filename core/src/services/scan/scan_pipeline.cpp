#include "core/services/scan/scan_pipeline.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>

#include "core/services/probe/media_probe_service.h"
#include "core/services/scan/scan_threads.h"
#include "core/services/sync/sync_engine.h"
#include "core/services/sync/take_recordings.h"
#include "core/utilities/app_storage_helper.h"
#include "core/utilities/match_results.h"

namespace fs = std::filesystem;

namespace korvel {
namespace {

template <typename Callback, typename... Args>
void tell(const Callback& callback, Args&&... args) {
    if (callback) callback(std::forward<Args>(args)...);
}

// Adds the paths found below `folder` in their lexically normal form, each once: one walk
// never lists a path twice, so `seen` is kept only when several folders are walked. Below a
// folder already in normal form (other than "."), every found path is normal as it stands.
void appendOnce(std::vector<fs::path>& into, std::vector<fs::path>&& found, const fs::path& folder,
                std::unordered_set<std::string>* seen) {
    const bool normal =
        folder.native() != "." && folder.lexically_normal().native() == folder.native();
    into.reserve(into.size() + found.size());
    for (fs::path& path : found) {
        fs::path standard = normal ? std::move(path) : path.lexically_normal();
        if (seen == nullptr || seen->insert(standard.native()).second)
            into.push_back(std::move(standard));
    }
}

// The order of std::filesystem::path (component by component) for lexically normal paths, at
// the cost of one pass over their bytes: with both absolute or both relative, it is the order
// of the bytes with a separator counted below every other byte.
bool discoveredPathLess(const fs::path& a, const fs::path& b) {
    const std::string& x = a.native();
    const std::string& y = b.native();
    const bool absoluteX = !x.empty() && x.front() == '/';
    const bool absoluteY = !y.empty() && y.front() == '/';
    if (absoluteX != absoluteY) return a < b;
    const size_t common = std::min(x.size(), y.size());
    // The first byte that differs, eight bytes at a time: paths below one folder share long
    // beginnings.
    size_t at = 0;
    while (at + 8 <= common) {
        uint64_t wordX = 0;
        uint64_t wordY = 0;
        std::memcpy(&wordX, x.data() + at, 8);
        std::memcpy(&wordY, y.data() + at, 8);
        if (wordX != wordY) break;
        at += 8;
    }
    while (at < common && x[at] == y[at]) ++at;
    if (at == common) return x.size() < y.size();
    const auto rank = [](char c) {
        return c == '/' ? 0u : static_cast<unsigned>(static_cast<unsigned char>(c)) + 1u;
    };
    return rank(x[at]) < rank(y[at]);
}

// A file of which the probe could read nothing at all is most likely not media.
bool nothingRead(const MediaAsset& asset) {
    return !asset.durationSeconds && !asset.sampleRate && !asset.width;
}

}  // namespace

DiscoveryResult ScanPipeline::discover(const std::vector<fs::path>& folders,
                                       FolderListings* listed) {
    const FileDiscoveryService discovery(listed);
    DiscoveryResult joined;
    std::unordered_set<std::string> seenVideos, seenAudios;
    const bool several = folders.size() > 1;
    for (const fs::path& folder : folders) {
        DiscoveryResult found = discovery.discover(folder);
        appendOnce(joined.videoURLs, std::move(found.videoURLs), folder,
                   several ? &seenVideos : nullptr);
        appendOnce(joined.audioURLs, std::move(found.audioURLs), folder,
                   several ? &seenAudios : nullptr);
        joined.unreadableFolders.insert(joined.unreadableFolders.end(),
                                        found.unreadableFolders.begin(),
                                        found.unreadableFolders.end());
    }
    // The walk's order is the file system's; sorted, a scan reads the same on every machine.
    std::sort(joined.videoURLs.begin(), joined.videoURLs.end(), discoveredPathLess);
    std::sort(joined.audioURLs.begin(), joined.audioURLs.end(), discoveredPathLess);
    return joined;
}

std::vector<WildTrack> ScanPipeline::wildTracks(const std::vector<SyncGroup>& groups,
                                                const SharedAssetList& audios,
                                                const std::vector<WildTrack>& earlier,
                                                const std::set<Uuid>& unusable) {
    std::set<Uuid> claimed;
    for (const SyncGroup& group : groups) {
        for (const AudioMatch& match : group.audioMatches) claimed.insert(match.audio.id());
    }
    std::map<Uuid, const WildTrack*> earlierById;  // the first wild track of each identifier
    for (const WildTrack& track : earlier) earlierById.try_emplace(track.id(), &track);
    // Each unclaimed recording becomes a track sharing it with the list: no record is copied.
    std::vector<WildTrack> tracks;
    tracks.reserve(audios.size());
    for (size_t i = 0; i < audios.size(); ++i) {
        const Uuid& id = audios[i].id();
        if (claimed.count(id) || unusable.count(id)) continue;
        const auto before = earlierById.find(id);
        if (before == earlierById.end()) {
            tracks.emplace_back(audios.share(i));
        } else {
            tracks.emplace_back(audios.share(i), before->second->customName).isApproved =
                before->second->isApproved;
        }
    }
    return tracks;
}

ScanOutcome ScanPipeline::run(const std::vector<fs::path>& videoFolders,
                              const std::vector<fs::path>& audioFolders,
                              const std::vector<WildTrack>& earlierWildTracks,
                              const Observer& observer) const {
    const auto start = std::chrono::steady_clock::now();
    ScanOutcome outcome;
    tell(observer.stateChanged, ScanState::discovering);
    tell(observer.progressChanged, ScanProgress::idle);

    std::vector<fs::path> folders = videoFolders;
    folders.insert(folders.end(), audioFolders.begin(), audioFolders.end());
    {
        // The probe cache is read while the folders are walked: both stand before the first
        // probe, and neither needs the other. A read under way already (the command line
        // starts one as it starts) is not started again: each thread costs its start. The read
        // runs on the program's pool where it keeps one.
        ProbeCache& cache = probe_.cache();
        const auto read = [&cache] {
            try {
                cache.load();
            } catch (const std::exception&) {
                // Read again, on the calling thread, by the first lookup.
            }
        };
        std::jthread cacheReader;
        std::optional<ScanThreadPool::Job> pooledRead;
        if (!cache.loadStarted()) {
            if (ScanThreadPool* threads = sharedScanThreadPool()) {
                pooledRead.emplace(threads->run(1, read));
            } else {
                cacheReader = std::jthread(read);
            }
        }
        outcome.discovery = discover(folders, listed_);
    }
    // What is passed over besides media files is named, and the result carries it too.
    const auto passOver = [&](const fs::path& path, std::string message) {
        outcome.result.passedOver.push_back({Uuid::random(), path, message});
        outcome.warnings.push_back({path, std::move(message)});
    };
    for (const FolderWalkProblem& problem : outcome.discovery.unreadableFolders) {
        passOver(problem.folder, "folder passed over: " + problem.reason);
    }
    tell(observer.discovered, outcome.discovery);
    if (observer.answered && observer.answered(outcome.discovery)) {
        tell(observer.stateChanged, ScanState::done);
        return outcome;
    }
    // A damaged cache file, set aside when it was read, is named once; so is one passed over
    // unread, and a caches folder that others could write.
    const auto nameSetAsideCache = [&] {
        if (const auto aside = probe_.cache().takeSetAsideFile()) {
            passOver(probe_.cache().file(), "damaged probe cache set aside as '" +
                                                aside->string() + "'; its files are probed again");
        }
        if (const auto reason = probe_.cache().takePassedOverReason()) {
            passOver(probe_.cache().file(),
                     "probe cache passed over: " + *reason + "; its files are probed again");
        }
        if (const auto refused = AppStorageHelper::takeUntrustedCachesWarning())
            passOver(refused->folder, refused->message);
    };
    if (outcome.discovery.isEmpty()) {
        nameSetAsideCache();
        tell(observer.stateChanged, ScanState::done);
        tell(observer.probed, outcome.result);
        return outcome;
    }

    tell(observer.stateChanged, ScanState::probing);
    const auto total = static_cast<int64_t>(outcome.discovery.totalCount());
    int64_t videosDone = 0;
    std::vector<std::optional<std::string>> videoProblems, audioProblems;
    auto videos = probe_.probeAll(
        outcome.discovery.videoURLs, AssetKind::video,
        [&](int64_t done, int64_t) {
            videosDone = done;
            tell(observer.progressChanged, ScanProgress{probingVideoPhase, done, total});
        },
        &videoProblems);
    auto audios = probe_.probeAll(
        outcome.discovery.audioURLs, AssetKind::audio,
        [&](int64_t done, int64_t) {
            tell(observer.progressChanged,
                 ScanProgress{probingAudioPhase, videosDone + done, total});
        },
        &audioProblems);
    nameSetAsideCache();
    // A file the probe found a problem with is named with it (a damaged recording with the
    // part that can be used); any other file nothing could be read from, or recording whose
    // length could not be read, as such. The result carries the same files, for whoever holds
    // only the result. A recording without a length (nothing could be read from it, or its
    // sound cannot be used or measured) makes no wild track.
    std::set<Uuid> unusable;
    for (const auto& [assets, problems] :
         {std::pair{&videos, &videoProblems}, std::pair{&audios, &audioProblems}}) {
        for (size_t i = 0; i < assets->size(); ++i) {
            const MediaAsset& asset = (*assets)[i];
            std::optional<std::string> problem;
            if (i < problems->size() && (*problems)[i]) {
                problem = std::move((*problems)[i]);
            } else if (nothingRead(asset)) {
                problem = "nothing could be read";
            } else if (asset.kind() == AssetKind::audio && !asset.durationSeconds) {
                problem = "its length could not be read";
            } else if (asset.kind() == AssetKind::audio) {
                // A recording with nothing to place it by, whose timecode the settings leave
                // unread, says so rather than turning up as a wild track without a word.
                problem = probe_.unreadTimecodeNote(asset);
            }
            if (!problem) continue;
            if (!asset.durationSeconds) unusable.insert(asset.id());
            outcome.result.errors.push_back({Uuid::random(), asset.url(), *problem});
            outcome.warnings.push_back({asset.url(), std::move(*problem)});
        }
    }
    outcome.result.videoAssets = std::move(videos);
    outcome.result.audioAssets = std::move(audios);
    outcome.result.scanDuration =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    tell(observer.probed, outcome.result);

    tell(observer.stateChanged, ScanState::matching);
    tell(observer.progressChanged, ScanProgress{matchingPhase, 0, 0});
    ScanMatches matches;
    matches.groups = SyncEngine().match(outcome.result.videoAssets, outcome.result.audioAssets);
    matches.wildTracks =
        wildTracks(matches.groups, outcome.result.audioAssets, earlierWildTracks, unusable);
    // A clip left unmatched only because its date is not the recorder's is named with that, so
    // that the dates are looked at, not the timecode.
    const std::map<Uuid, std::string> otherDays = MatchResults::otherDayNotes(matches.groups, matches.wildTracks);
    for (const SyncGroup& group : matches.groups)
        if (const auto day = otherDays.find(group.id); day != otherDays.end())
            outcome.warnings.push_back({group.video.url(), "no recording matched: " + day->second});
    // A split recording with a file missing from one of its parts is heard without that track
    // there.
    for (const SyncGroup& group : matches.groups) {
        if (!group.matchStatus.isSplitRecording()) continue;
        TakeRecordings take = TakeRecordings::of(group, 1);
        for (auto& missing : take.missingFiles)
            outcome.warnings.push_back({std::move(missing.file), std::move(missing.message)});
    }
    outcome.matches = std::move(matches);
    tell(observer.stateChanged, ScanState::done);
    tell(observer.progressChanged, ScanProgress::idle);
    return outcome;
}

}  // namespace korvel

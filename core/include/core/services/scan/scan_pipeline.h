#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/models/scan_records.h"
#include "core/models/sync_group.h"
#include "core/models/wild_track.h"
#include "core/services/probe/file_discovery_service.h"

namespace korvel {

class MediaProbeService;

// Where a running scan stands.
enum class ScanState { idle, discovering, probing, matching, done };

// Something the scan passed over and went on: a folder it could not read, a file nothing could
// be read from, an empty file or one that cannot be opened, a recording cut short or never
// finished (with the part that can be used), a recording whose only timecode is on an LTC channel
// while reading LTC is off. `path` is the folder or file; `message` says why, in English.
struct ScanWarning {
    std::filesystem::path path;
    std::string message;
};

// The groups and wild tracks of a scan that found media.
struct ScanMatches {
    std::vector<SyncGroup> groups;
    std::vector<WildTrack> wildTracks;
};

// What one scan produced.
struct ScanOutcome {
    DiscoveryResult discovery;  // the files found, each once
    // Probed assets; seconds for discovery and probing; as errors, the files of `warnings`, and
    // as passed over, its folders and probe cache, each in the same order.
    ScanResult result;
    // None when no media file was found: the caller keeps its earlier groups and wild tracks.
    std::optional<ScanMatches> matches;
    std::vector<ScanWarning> warnings;
};

// The scan behind "Scan & Match", without a user interface: the folder scan of the video
// folders and then the audio folders (each folder contributes both kinds of file), the lists
// joined and freed of duplicates, every video and then every audio file probed (unchanged files
// from the probe cache), the clips matched to the recordings by timecode, and a wild track made
// of every recording no clip claimed (but for files nothing could be read from and recordings
// whose sound cannot be used or whose length cannot be read, which are only named). A wild track of an unchanged file keeps the
// name and approval of the earlier wild track with its identifier. The command line and the
// session controller both run it; it never throws for what it finds on disk.
class ScanPipeline {
  public:
    // Hears the scan's steps on the calling thread, in order; any of them may be empty.
    struct Observer {
        std::function<void(ScanState)> stateChanged;
        // idle; ("Probing video files", videos so far, total); ("Probing audio files", all
        // videos + audios so far, total); ("Matching by timecode", 0, 0); idle.
        std::function<void(const ScanProgress&)> progressChanged;
        std::function<void(const DiscoveryResult&)> discovered;
        // Asked after `discovered`, before any file is probed: true when the caller has the
        // scan's answer already (a result an earlier scan of the same unchanged files left),
        // and the scan ends there with only its discovery and the folders it passed over.
        std::function<bool(const DiscoveryResult&)> answered;
        std::function<void(const ScanResult&)> probed;  // before matching starts
    };

    static constexpr const char* probingVideoPhase = "Probing video files";
    static constexpr const char* probingAudioPhase = "Probing audio files";
    static constexpr const char* matchingPhase = "Matching by timecode";

    // A pipeline probing through `probe`, which must outlive it.
    explicit ScanPipeline(const MediaProbeService& probe) : probe_(probe) {}
    // One that walks the folders taking the listings kept in `listed` (which must outlive it)
    // where there are some, instead of reading those folders again.
    ScanPipeline(const MediaProbeService& probe, FolderListings* listed)
        : probe_(probe), listed_(listed) {}

    ScanOutcome run(const std::vector<std::filesystem::path>& videoFolders,
                    const std::vector<std::filesystem::path>& audioFolders,
                    const std::vector<WildTrack>& earlierWildTracks = {},
                    const Observer& observer = {}) const;

    // The files of every folder, each location ("." and ".." resolved) once, sorted by path;
    // the folders whose listings `listed` keeps are not read again.
    static DiscoveryResult discover(const std::vector<std::filesystem::path>& folders,
                                    FolderListings* listed = nullptr);

    // A wild track for every recording that no group claims and that is not `unusable`, in the
    // order of `audios`, with the name and approval of the earlier wild track of the same
    // identifier. Each track shares its recording with `audios` (a plain list given is copied
    // once, into a list the tracks share).
    static std::vector<WildTrack> wildTracks(const std::vector<SyncGroup>& groups,
                                             const SharedAssetList& audios,
                                             const std::vector<WildTrack>& earlier,
                                             const std::set<Uuid>& unusable = {});

  private:
    const MediaProbeService& probe_;
    FolderListings* listed_ = nullptr;
};

}  // namespace korvel

// korvelsync: the main job without a user interface. `scan` finds the camera and sound files of
// the given folders, probes them (answering unchanged files from the probe cache), matches clips
// to recordings by timecode and prints one JSON object with the probed assets, the sync groups
// and the wild tracks. `export` does the same, runs the Smart Audio analysis and writes one
// FCPXML document. Progress and warnings go to standard error.

#include <dirent.h>
#include <malloc.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "command_line.h"
#include "core/controllers/executor.h"
#include "core/controllers/import_controller.h"
#include "core/controllers/smart_audio_runs.h"
#include "core/korvel_sync_core.h"
#include "core/models/asset_kind.h"
#include "core/models/korvelsync_project.h"
#include "core/platform/file_access.h"
#include "core/platform/folder_walk.h"
#include "core/platform/json_file.h"
#include "core/platform/standard_descriptors.h"
#include "core/platform/user_defaults.h"
#include "core/services/export/export_settings.h"
#include "core/services/export/fcpxml_exporter.h"
#include "core/services/metadata/metadata_merger.h"
#include "core/services/probe/media_probe_service.h"
#include "core/services/probe/probe_cache.h"
#include "core/services/room_tone/scene_room_tone.h"
#include "core/services/scan/scan_pipeline.h"
#include "core/services/scan/scan_result_store.h"
#include "core/services/scan/scan_result_writer.h"
#include "core/services/scan/scan_settings.h"
#include "core/services/scan/scan_threads.h"
#include "core/services/smart_audio/smart_audio_diagnostics.h"
#include "core/utilities/app_storage_helper.h"
#include "terminal_text.h"

namespace fs = std::filesystem;
using namespace korvel;

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Writes the parts to standard error, whole, in one call. The C library's stream is used, not
// the C++ one: a program that uses the C++ standard streams sets them up, and the locale's some
// thirty facets, before `main` on every start (16 page faults, half a millisecond on a virtual
// machine), though a run prints a few lines at most.
template <typename... Parts>
void printError(const Parts&... parts) {
    std::string text;
    (text.append(std::string_view(parts)), ...);
    std::fwrite(text.data(), 1, text.size(), stderr);
}

// Every warning printed in this run, for the export's summary.
size_t warningCount = 0;

void warn(const std::string& message) {
    ++warningCount;
    printError("korvelsync: warning: ", terminal::printable(message), "\n");
}

void warn(const fs::path& path, const std::string& message) {
    warn(path.string() + ": " + message);
}

// An absolute, normalised path, so that runs from other working folders share cache entries.
fs::path absolutePath(const fs::path& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    return (ec ? path : absolute).lexically_normal();
}

// The absolute folders; throws with the first that cannot be read.
std::vector<fs::path> checkedFolders(const std::vector<fs::path>& folders) {
    std::vector<fs::path> checked;
    for (const fs::path& folder : folders) {
        fs::path absolute = absolutePath(folder);
        if (const std::string problem = folderReadProblem(absolute); !problem.empty()) {
            throw std::runtime_error("cannot read folder '" + folder.string() + "': " + problem);
        }
        checked.push_back(std::move(absolute));
    }
    return checked;
}

// A terminal sees every step on one line; a log gets one line per finished phase.
class ProgressLine {
  public:
    ProgressLine() : interactive_(::isatty(STDERR_FILENO) != 0) {}

    void show(const ScanProgress& progress) {
        if (progress.phase != last_.phase) finishLine();
        last_ = progress;
        if (interactive_ && progress.isActive()) {
            printError("\r", progress.phase, ": ", std::to_string(progress.current), "/",
                       std::to_string(progress.total));
        }
    }
    void finishLine() {
        if (last_.phase.empty()) return;
        if (!interactive_ && last_.isActive()) {
            printError(last_.phase, ": ", std::to_string(last_.current), "/",
                       std::to_string(last_.total));
        } else if (!last_.isActive()) {
            printError(last_.phase);
        }
        printError("\n");
        last_ = ScanProgress::idle;
    }

  private:
    bool interactive_;
    ScanProgress last_ = ScanProgress::idle;
};

void announceFound(const DiscoveryResult& found) {
    printError("Found ", std::to_string(found.videoCount()), " video and ",
               std::to_string(found.audioCount()), " audio files\n");
}

// A run that found no camera clip: the folders it could not read are the likely reason, so
// the error names each with why.
[[noreturn]] void throwNoCameraClips(const std::vector<FolderWalkProblem>& unreadable) {
    std::string message = "No sync groups to export: no camera clips were found";
    for (const FolderWalkProblem& problem : unreadable)
        message += "; cannot read folder '" + problem.folder.string() + "': " + problem.reason;
    throw std::runtime_error(message);
}

// Merges the metadata file into the groups and prints the merge report.
void mergeAndReport(const ALEFile& metadata, std::vector<SyncGroup>& groups,
                    const UserDefaults& defaults) {
    const ALEMatchStrategy strategy = ALEMatchStrategy::fromDefaults(defaults);
    const auto result = MetadataMerger().merge(metadata, groups, strategy);
    printError(
        terminal::printable(MetadataMerger::statusMessage(result, strategy, metadata.encoding)),
        "\n");
}

// ---- Inputs and outputs ---------------------------------------------------------------------

// A file the run reads, by role, for the check that no output replaces it.
struct InputFile {
    fs::path path;
    std::string role;
};

// The files and folders a run reads, known before anything is scanned.
struct RunInputs {
    std::vector<InputFile> files;
    std::vector<fs::path> folders;
};

RunInputs inputsOf(const cli::Options& options) {
    RunInputs inputs;
    for (const auto* list : {&options.videoFolders, &options.audioFolders, &options.folders})
        for (const fs::path& folder : *list) inputs.folders.push_back(folder);
    if (options.metadataFile) inputs.files.push_back({*options.metadataFile, "metadata file"});
    if (options.settings) inputs.files.push_back({*options.settings, "settings file"});
    if (options.project) inputs.files.push_back({*options.project, "project file"});
    inputs.files.push_back({UserDefaults::standardFile(), "stored settings"});
    return inputs;
}

// Whether `path` lies inside `folder` (both with links resolved).
bool liesInside(const fs::path& path, const fs::path& folder) {
    std::error_code error;
    const fs::path real = fs::canonical(folder, error);
    if (error) return false;
    const auto [end, ignored] = std::mismatch(real.begin(), real.end(), path.begin(), path.end());
    return end == real.end();
}

// Refuses an output path that cannot take a regular file, whose folder cannot take one, or that
// is one of the run's inputs (also through a link), before anything is scanned or written.
void refuseUnsafeOutput(const fs::path& out, const RunInputs& inputs) {
    if (const std::optional<std::string> problem = outputProblem(out))
        throw std::runtime_error("cannot write '" + out.string() + "': " + *problem);
    if (const std::optional<std::string> problem = cli::outputFolderProblem(out))
        throw std::runtime_error("cannot write '" + out.string() + "': " + *problem);
    for (const InputFile& input : inputs.files) {
        if (isSameFile(out, input.path))
            throw std::runtime_error("cannot write '" + out.string() + "': it is the " +
                                     input.role + " '" + input.path.string() +
                                     "' of this run, which is not replaced");
    }
    std::error_code error;
    const fs::path real = fs::canonical(out, error);
    if (error || !assetKindFromUrl(real)) return;  // a new path, or no media file
    for (const fs::path& folder : inputs.folders) {
        if (liesInside(real, folder))
            throw std::runtime_error("cannot write '" + out.string() +
                                     "': it is a media file in the folder '" + folder.string() +
                                     "' that this run scans, which is not replaced");
    }
}

// Refuses an output that is one of the scanned media files, also under another name (a hard
// link outside the scanned folders).
void refuseScannedFile(const fs::path& out, const std::vector<const MediaAsset*>& assets) {
    struct stat info {};
    if (::stat(out.c_str(), &info) != 0) return;
    for (const MediaAsset* asset : assets) {
        if (isSameFile(out, asset->url()))
            throw std::runtime_error("cannot write '" + out.string() + "': it is the media file '" +
                                     asset->url().string() + "' of this run, which is not replaced");
    }
}

std::vector<const MediaAsset*> assetsOf(const std::vector<SyncGroup>& groups,
                                        const std::vector<WildTrack>& wildTracks) {
    std::vector<const MediaAsset*> assets;
    for (const SyncGroup& group : groups) {
        assets.push_back(&group.video);
        for (const AudioMatch& match : group.audioMatches) assets.push_back(&match.audio);
    }
    for (const WildTrack& track : wildTracks) assets.push_back(&track.audio());
    return assets;
}

// Settings copies of earlier versions, made in the temporary folder as "korvelsync-XXXXXX"
// and left there when a run was killed, may hold the metadata service's client secret. This
// version keeps a run's settings in memory only, so every such folder of this user is a
// leftover.
void removeOldSettingsCopies() {
    std::error_code error;
    const fs::path temporary = fs::temp_directory_path(error);
    if (error) return;
    for (fs::directory_iterator it(temporary, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        struct stat info {};
        if (name.size() != 17 || !name.starts_with("korvelsync-") ||
            ::lstat(it->path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_uid != ::getuid())
            continue;
        bool onlySettings = true;
        std::error_code listing;
        for (fs::directory_iterator entry(it->path(), listing), last; !listing && entry != last;
             entry.increment(listing)) {
            const std::string inner = entry->path().filename().string();
            onlySettings = onlySettings && (inner == "defaults.json" ||
                                            inner.starts_with(".defaults.json.tmp-"));
        }
        if (onlySettings && !listing) fs::remove_all(it->path(), listing);
    }
}

// ---- Settings -------------------------------------------------------------------------------

// The settings of one run: the stored settings with the --settings file's keys laid over them,
// in a store in memory so that nothing is written back and no copy (with a secret it may hold)
// lands on disk. Every problem of either file is named; values with a problem are left out.
class RunSettings {
  public:
    explicit RunSettings(const std::optional<fs::path>& overrides) {
        // Read as they are: a damaged file stays in place for the application to set aside and
        // tell of when it starts.
        const std::unique_ptr<UserDefaults> storedSettings = UserDefaults::readOnlyStandard();
        const UserDefaults& stored = *storedSettings;
        // Without a home folder the settings live in the temporary folder: one another user could
        // change is not used, and that is said.
        if (const auto refused = AppStorageHelper::takeUntrustedTemporaryWarning()) warn(refused->message);
        for (const ScanWarning& warning : checkSettings(stored))
            warn(warning.path, warning.message);
        nlohmann::json values = nlohmann::json::object();
        for (const std::string& key : stored.storedKeys())
            if (auto value = stored.object(key)) values[key] = std::move(*value);
        values = usableSettings(values);
        if (overrides) {
            nlohmann::json given;
            try {
                given = readJsonFile(*overrides, kSettingsFileMaxBytes);
            } catch (const JsonFileError& error) {
                throw std::runtime_error(error.what());
            }
            if (!given.is_object())
                throw std::runtime_error("settings '" + overrides->string() +
                                         "' must hold one JSON object of settings keys and values");
            for (const auto& [key, value] : given.items())
                if (auto problem = settingProblem(key, value)) warn(*overrides, *problem);
            const nlohmann::json usable = usableSettings(given);
            for (const auto& [key, value] : usable.items()) values[key] = value;
        }
        text_ = values.dump();
        store_ = UserDefaults::inMemory(stored.file(), std::move(values));
    }

    UserDefaults& defaults() const { return *store_; }
    // Every value of the run, as one text.
    const std::string& text() const { return text_; }

  private:
    std::unique_ptr<UserDefaults> store_;
    std::string text_;
};

// ---- Results kept between scans -------------------------------------------------------------

// A rescan of files that are all unchanged since a scan before, under the same settings, by the
// same program and with the same probe cache file, prints the result that scan printed: it is
// kept in the caches with everything it follows from (ScanResultStore), and nothing is probed,
// matched or formatted again. A scan that answered every file from the probe cache as it read
// it keeps its result so; a first scan of new files keeps nothing (it would pay the copy for a
// rescan that may never come).
class KeptResults {
  public:
    KeptResults(const std::vector<fs::path>& videoFolders,
                const std::vector<fs::path>& audioFolders, const std::string& settings) {
        // Without a caches folder only this user can write, nothing is kept.
        if (const std::optional<fs::path> folder = ScanResultStore::standardFolder())
            store_.emplace(*folder);
        ScanResultKey folders;
        folders.addPaths(videoFolders);
        folders.addPaths(audioFolders);
        name_ = ScanResultStore::nameFor(folders.bytes());
        prefix_.addProgram(kCoreVersion);
        prefix_.addLocalTimeZone();
        prefix_.addText(settings);
        prefix_.addBytes(folders.bytes());
    }

    // Whether a result kept before answers the scan that found these files.
    bool answers(const DiscoveryResult& found) {
        // A first scan (no probe cache yet) has nothing to answer with and keeps nothing.
        const std::optional<FileState> cacheFile = fileStateOf(ProbeCache::shared().file());
        if (found.isEmpty() || !cacheFile || !store_) return false;
        rescan_ = true;
        // The states of the files the result's answers were checked against, for a result of
        // this scan to be kept under.
        ProbeCache::shared().keepAnsweredStates();
        ScanResultKey discovery;
        discovery.addPaths(found.videoURLs);
        discovery.addPaths(found.audioURLs);
        discovery.addNumber(found.unreadableFolders.size());
        for (const FolderWalkProblem& problem : found.unreadableFolders) {
            discovery.addText(problem.folder.native());
            discovery.addText(problem.reason);
        }
        discovery_ = discovery.bytes();
        // The files' states last, and only for a result kept with all else the same.
        if (std::optional<StoredScanResult> stored =
                store_->find(name_, headWith(*cacheFile),
                             [&found] {
                                 return FileStatesReading({found.videoURLs, found.audioURLs}).take();
                             }))
            found_.emplace(std::move(*stored));
        for (const ScanWarning& warning : store_->takePassedOver()) warn(warning.path, warning.message);
        return found_.has_value();
    }

    const std::optional<StoredScanResult>& found() const { return found_; }
    void record(const ScanProgress& step) { replay_.record(step); }

    // Where this scan's result is kept as it is printed; none when it is not kept: not a rescan,
    // or not every file answered from the probe cache as it was read.
    std::optional<ScanResultStore::Writer> writerFor(const ScanOutcome& outcome) {
        if (!rescan_ || found_ || !store_) return std::nullopt;
        // Nothing stored or dropped (else the next run reads another cache file), and every file
        // answered from an entry (a file that cannot be probed is probed again by every scan).
        const ProbeCache& cache = ProbeCache::shared();
        const std::optional<FileState> cacheFile = cache.loadedFileState();
        if (!cacheFile) return std::nullopt;
        ScanResultKey key;
        key.addBytes(headWith(*cacheFile));
        for (const auto* files : {&outcome.discovery.videoURLs, &outcome.discovery.audioURLs}) {
            const std::optional<std::vector<FileState>> states = cache.answeredStates(*files);
            if (!states) return std::nullopt;
            for (const FileState& state : *states) key.addState(state);
        }
        replay_.warnings = outcome.warnings;
        return std::optional<ScanResultStore::Writer>(store_->write(name_, key.bytes(), replay_));
    }

  private:
    // The key but for the files' states, with the probe cache file the files were answered from.
    std::string headWith(const FileState& cacheFile) const {
        ScanResultKey key = prefix_;
        key.addBytes(discovery_);
        key.addState(cacheFile);
        return key.bytes();
    }

    std::optional<ScanResultStore> store_;
    std::string name_;
    ScanResultKey prefix_;  // the program, the time zone, the settings and the folders
    std::string discovery_;
    bool rescan_ = false;
    std::optional<StoredScanResult> found_;
    ScanReplay replay_;
};

// Scans, probes and matches the folders of the command line with the given settings.
// The folders whose listings `listed` keeps are not read again.
// With `kept`, a scan without a metadata file may be answered by a result kept before (and its
// own result kept), as KeptResults says.
ScanOutcome scanFolders(const cli::Options& options, const UserDefaults& defaults,
                        FolderListings* listed = nullptr,
                        std::optional<KeptResults>* kept = nullptr,
                        const std::string& settingsText = {}) {
    const std::vector<fs::path> videoFolders = checkedFolders(options.videoFolders);
    std::vector<fs::path> audioFolders = checkedFolders(options.audioFolders);
    for (fs::path& folder : checkedFolders(options.folders)) audioFolders.push_back(folder);

    // The metadata file is read before the scan, so that a file that cannot be read costs no
    // scan.
    std::optional<ALEFile> metadata;
    if (options.metadataFile) {
        try {
            metadata = ALEParser().parse(*options.metadataFile);
        } catch (const ALEParserError& error) {
            throw std::runtime_error("cannot read metadata file '" +
                                     options.metadataFile->string() + "': " + error.what());
        }
    }

    const MediaProbeService probe(ProbeCache::shared(), defaults);
    ProgressLine progress;
    ScanPipeline::Observer observer;
    observer.discovered = announceFound;
    observer.progressChanged = [&](const ScanProgress& step) { progress.show(step); };
    KeptResults* results = nullptr;
    if (kept != nullptr && !metadata) {
        results = &kept->emplace(videoFolders, audioFolders, settingsText);
        observer.progressChanged = [&](const ScanProgress& step) {
            results->record(step);
            progress.show(step);
        };
        observer.answered = [results](const DiscoveryResult& found) {
            return results->answers(found);
        };
    }
    ScanOutcome outcome =
        ScanPipeline(probe, listed).run(videoFolders, audioFolders, {}, observer);
    // A kept result tells the steps and warnings its scan told.
    const bool answered = results != nullptr && results->found();
    if (answered)
        for (const ScanProgress& step : results->found()->replay().progress) progress.show(step);
    progress.finishLine();
    for (const ScanWarning& warning :
         answered ? results->found()->replay().warnings : outcome.warnings)
        warn(warning.path, warning.message);
    if (metadata) {
        // Merged as the session controller merges a loaded file after every scan.
        std::vector<SyncGroup> noGroups;
        mergeAndReport(*metadata, outcome.matches ? outcome.matches->groups : noGroups, defaults);
    }
    return outcome;
}

// Writes the project of a scan: its folders (one folder holding both kinds is both), its
// metadata file and every group's state.
void saveProject(const cli::Options& options, const ScanOutcome& outcome) {
    std::optional<fs::path> video, audio;
    if (!options.folders.empty()) video = audio = absolutePath(options.folders.front());
    if (!options.videoFolders.empty()) video = absolutePath(options.videoFolders.front());
    if (!options.audioFolders.empty()) audio = absolutePath(options.audioFolders.front());
    std::optional<fs::path> metadata;
    if (options.metadataFile) metadata = absolutePath(*options.metadataFile);
    const std::vector<SyncGroup> noGroups;
    const std::vector<WildTrack> noTracks;
    const auto& groups = outcome.matches ? outcome.matches->groups : noGroups;
    std::vector<const MediaAsset*> assets =
        assetsOf(groups, outcome.matches ? outcome.matches->wildTracks : noTracks);
    for (const std::vector<MediaAsset>* list :
         {&outcome.result.videoAssets, &outcome.result.audioAssets.list()})
        for (const MediaAsset& asset : *list) assets.push_back(&asset);
    refuseScannedFile(*options.saveProject, assets);
    const ProjectService service;
    try {
        service.save(service.snapshot(video, audio, metadata, groups), *options.saveProject);
    } catch (const std::exception& error) {
        // The writer's message names the file already ("Cannot write <file>: <reason>").
        throw std::runtime_error("cannot write project '" + options.saveProject->string() +
                                 "': " + cannotWriteReason(error.what(), *options.saveProject));
    }
}

// A scan's result is many small records, and handing them back to the allocator one by one
// costs a warm rescan a tenth of its time. Once the result is out and the probe cache is
// written, the process ends without tearing them down. Builds that look for leaks free
// everything as usual.
void endScanRun() {
#if defined(__SANITIZE_ADDRESS__)
    return;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
    return;
#endif
#endif
    ProbeCache::shared().close();
    std::fflush(nullptr);
    std::_Exit(0);
}

// A scan keeps what it allocates to its end, and then ends at once (endScanRun). Memory the
// allocator hands back to the system along the way (large blocks unmapped when freed, the top
// of a heap trimmed) is memory the next allocation faults in afresh, and on a virtual machine
// every unmapping and every fault is costly: a rescan of a thousand files spent as long on that
// as on its work. So large blocks come from the heaps too, heaps grow in large steps and are
// never trimmed.
void keepMemoryForTheRun() {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TOP_PAD, 16 << 20);
    mallopt(M_TRIM_THRESHOLD, -1);
}

// Whether a sanitizer watches this build: its runs keep to the plain path.
constexpr bool kSanitizedBuild =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer) || \
    __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
constexpr uintptr_t kChunkOverhead = 64;

// Takes the addresses of the heap from `at` (the top its next block comes from) up to `first`
// with a block never touched nor freed (one page of memory), so that what the thread allocates
// next comes from `first` on.
void allocateFrom(uintptr_t at, uintptr_t first) {
    if (at + kChunkOverhead < first) {
        [[maybe_unused]] void* volatile before = std::malloc(first - at - kChunkOverhead);
    }
}

// The same up to the first whole huge page after `at` (less than 2 MiB of addresses).
void allocateFromNextHugePage(uintptr_t at) {
    allocateFrom(at, (at + kChunkOverhead + kHugePage - 1) & ~(kHugePage - 1));
}

// Where the main thread's heap began when mainHeapOnHugePages grew it.
uintptr_t mainHeapBegin = 0;

// The heap of a scan's worker thread on transparent huge pages, as the main thread's is
// (mainHeapOnHugePages): the records a warm rescan decodes, the probes of a first scan and the
// result's text are made on the workers, each in its allocator's arena (a heap of its own), and
// filling their fresh pages cost a rescan of a thousand files some 550 of its 750 page faults
// (a first scan 1,550 of 1,900). Each arena is laid out once, by the first thread that gets it
// (a thread that ends hands its arena on to the next one started).
void threadHeapOnHugePages() {
    // The C library's arena heaps: 64 MiB of addresses (twice the largest mapping threshold),
    // each starting at a multiple of its size.
    constexpr uintptr_t kArenaHeap = uintptr_t(64) << 20;
    void* const mark = std::malloc(16);
    if (mark == nullptr) return;
    const auto at = reinterpret_cast<uintptr_t>(mark);
    std::free(mark);
    // A thread the allocator gave the main heap (every arena taken) has it laid out already.
    if (at >= mainHeapBegin && at < reinterpret_cast<uintptr_t>(::sbrk(0))) return;
    const uintptr_t heap = at & ~(kArenaHeap - 1);
    static std::mutex mutex;
    static std::vector<uintptr_t> laidOut;
    {
        std::lock_guard lock(mutex);
        if (std::find(laidOut.begin(), laidOut.end(), heap) != laidOut.end()) return;
        laidOut.push_back(heap);
    }
    if (::madvise(reinterpret_cast<void*>(heap), kArenaHeap, MADV_HUGEPAGE) != 0) return;
    allocateFromNextHugePage(at);
}

// The main thread's heap on transparent huge pages, where the system gives them on request: it
// makes the list of recordings, the folder walk's paths and the result, and on a virtual
// machine each 4 KiB page it touches first costs tens of microseconds, a 2 MiB page a few
// hundred. The heap is grown once by the allocator's padding (keepMemoryForTheRun), never
// trimmed, and the whole 2 MiB pages inside it asked for as huge pages. A large scan starts
// itself again with the allocator asking for them everywhere (restartWithHugePages); this is
// for the smaller ones, whose records the main thread makes. Where the main heap gets huge
// pages, the scan's worker threads lay theirs out as they start (threadHeapOnHugePages).
void mainHeapOnHugePages() {
    if (kSanitizedBuild) return;
    // Started again with the allocator asking for them: its heap is laid out already.
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (tunables != nullptr && std::strstr(tunables, "glibc.malloc.hugetlb") != nullptr) return;
    const auto begin = reinterpret_cast<uintptr_t>(::sbrk(0));
    // Below the mapping threshold: the heap grows by it and the padding, and keeps both.
    void* volatile grown = std::malloc(kHugePage / 2);  // not left out by the compiler
    std::free(grown);
    const auto end = reinterpret_cast<uintptr_t>(::sbrk(0));
    mainHeapBegin = begin;
    // Growing the heap wrote the header of its new top past the block, the one page of it
    // touched: a 2 MiB stretch holding a page already is never made a huge page on a fault.
    const uintptr_t first =
        (begin + kHugePage / 2 + kChunkOverhead + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t last = end & ~(kHugePage - 1);
    if (last <= first) return;
    // Not given: the run goes on with small pages, as it would have.
    if (::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE) != 0) return;
    setScanThreadStart(threadHeapOnHugePages);
    // What the run allocates from here on comes from the top of the heap, which starts below
    // the first whole huge page: the part before it is taken by a block never touched nor
    // freed (at most 3 MiB of addresses, one page of memory), so that the records land on
    // huge pages.
    void* const mark = std::malloc(16);
    allocateFrom(reinterpret_cast<uintptr_t>(mark), first);
}

// Below this many files a second start costs a scan more than the page faults it saves (about
// 25 microseconds a file on a rescan, 50 on a first scan, against 30 ms for the start).
constexpr size_t kFilesWorthARestart = 2000;

// Whether the folders of the command line hold at least `count` files, hidden ones aside; the
// walk stops listing folders as soon as it can tell. The folders it lists are kept in `listed`
// for the scan's walk, which then reads none of them again; they are walked by the paths the
// scan walks them by.
bool holdsAtLeast(const cli::Options& options, size_t count, FolderListings& listed) {
    size_t found = 0;
    for (const auto* list : {&options.videoFolders, &options.audioFolders, &options.folders}) {
        for (const fs::path& folder : *list) {
            walkFolderKeeping(
                absolutePath(folder),
                [&](const FolderItem& item) {
                    if (found >= count || item.listedName().front() == '.') return false;
                    if (item.type == FolderItem::Type::folder) return true;
                    ++found;
                    return false;
                },
                listed);
            if (found >= count) return true;
        }
    }
    return false;
}

// Memory a process touches for the first time costs it a page fault for every 4 KiB page, and
// on a virtual machine each one costs tens of microseconds: a rescan of 10,000 files spent more
// time faulting in the memory of its records than on the records, and a cold scan nearly as
// much. The C library's allocator asks for transparent huge pages (one fault for 2 MiB) when
// the process starts with its "glibc.malloc.hugetlb" setting, which it reads only at the start;
// so a scan of many files started without it starts itself once more with it, where the system
// offers huge pages on request. Nothing changes when the setting is given already (also when the
// C library does not know it, so there is never a second restart) or when the restart fails.
void restartWithHugePages(const cli::Options& options, char** argv, FolderListings& listed) {
    if (kSanitizedBuild) return;
    const char* given = std::getenv("GLIBC_TUNABLES");
    const std::string tunables = given != nullptr ? given : "";
    if (tunables.find("glibc.malloc.hugetlb") != std::string::npos) return;
    {
        std::FILE* mode = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "re");
        if (mode == nullptr) return;
        char line[128] = {};
        const bool read = std::fgets(line, sizeof line, mode) != nullptr;
        std::fclose(mode);
        // "always [madvise] never": the selected mode stands between brackets.
        if (!read || std::strstr(line, "[never]") != nullptr) return;
    }
    if (!holdsAtLeast(options, kFilesWorthARestart, listed)) return;
    const std::string value =
        (tunables.empty() ? std::string() : tunables + ":") + "glibc.malloc.hugetlb=1";
    // Started again by its own file's name, which the system shows for the process.
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error || ::setenv("GLIBC_TUNABLES", value.c_str(), 1) != 0) return;
    ::execv(program.c_str(), argv);
    // Not restarted: go on as started.
    if (given != nullptr) {
        ::setenv("GLIBC_TUNABLES", tunables.c_str(), 1);
    } else {
        ::unsetenv("GLIBC_TUNABLES");
    }
}

// Whether the temporary folder lies in one of the folders of the command line (or cannot be
// told): a walk of it would meet the settings copies being removed.
bool walksTemporaryFolder(const cli::Options& options) {
    std::error_code error;
    const fs::path temporary = fs::temp_directory_path(error);
    if (error) return true;
    const fs::path real = fs::canonical(temporary, error);
    if (error) return true;
    for (const auto* list : {&options.videoFolders, &options.audioFolders, &options.folders})
        for (const fs::path& folder : *list)
            if (liesInside(real, folder)) return true;
    return false;
}

// The threads a rescan of a thousand files shares its lookups among (with the calling thread),
// and formats its result on.
constexpr size_t kScanThreadsAhead = 3;

int runScan(const cli::Options& options, char** argv) {
    keepMemoryForTheRun();
    mainHeapOnHugePages();
    // The threads of the scan's side-by-side work are started once, here, and kept from one job
    // to the next: the cache's read and the removal of the settings copies, then the probe's
    // lookups and the result's formatting. Each thread started costs the thread that starts it a
    // few hundred microseconds, and on this kind of system a thread started while its starter
    // is busy may wait a millisecond for a core; one woken for a job waits a tenth of that.
    ScanThreadPool scanThreads;
    setScanThreadPool(&scanThreads);
    struct PoolGone {
        ~PoolGone() { setScanThreadPool(nullptr); }
    } poolGone;
    // The probe cache is read, and the settings copies of earlier versions removed, while the
    // files are counted, the settings read and the folders walked: a rescan answered from the
    // cache waits for the cache before anything else, and for the copies not at all. A scan of a
    // folder that holds the temporary folder removes them first, so that its walk finds what
    // stays. A scan started again on huge pages ends the read under way with this process.
    std::atomic<bool> leftoversRemoved{false};
    const auto removeLeftovers = [&leftoversRemoved] {
        leftoversRemoved = true;
        try {
            removeOldSettingsCopies();
        } catch (const std::exception&) {
            // Left for the next run.
        }
    };
    std::optional<ScanThreadPool::Job> cacheRead;
    try {
        cacheRead.emplace(scanThreads.run(1, [] {
            try {
                ProbeCache::shared().load();
            } catch (const std::exception&) {
                // Read again, on the scan's own thread, by the first lookup.
            }
        }));
        scanThreads.reserve(kScanThreadsAhead);
    } catch (const std::system_error&) {
        // No thread to spare: the scan reads the cache itself.
    }
    FolderListings listed;
    restartWithHugePages(options, argv, listed);
    std::optional<ScanThreadPool::Job> leftovers;
    if (walksTemporaryFolder(options)) {
        removeLeftovers();
        listed = FolderListings();  // listed before the copies went
    } else {
        try {
            leftovers.emplace(scanThreads.run(1, removeLeftovers));
        } catch (const std::system_error&) {
            removeLeftovers();
        }
    }
    if (options.saveProject) refuseUnsafeOutput(*options.saveProject, inputsOf(options));
    const RunSettings settings(std::nullopt);
    // A run that writes a project takes every asset of its scan: its scan is made whole.
    std::optional<KeptResults> kept;
    const ScanOutcome outcome = scanFolders(options, settings.defaults(), &listed,
                                            options.saveProject ? nullptr : &kept, settings.text());
    if (kept && kept->found()) {
        std::fflush(stdout);
        kept->found()->copyResultTo(STDOUT_FILENO);
    } else {
        if (options.saveProject) saveProject(options, outcome);
        std::optional<ScanResultStore::Writer> keeping =
            kept ? kept->writerFor(outcome) : std::nullopt;
        // Written record by record as it is formatted (and kept as it is written).
        const auto print = [&keeping](std::string_view piece) {
            writeResult(piece);
            if (keeping) keeping->append(piece);
        };
        writeScanResult(outcome, [&print](std::string_view piece) {
            if (terminal::jsonHoldsControls(piece)) {
                print(terminal::jsonWithoutControls(piece));
            } else {
                print(piece);
            }
        });
        if (keeping) keeping->commit();
    }
    if (leftovers) leftovers->finish();
    // A job no thread took in time is done here.
    if (!leftoversRemoved) removeLeftovers();
    endScanRun();
    return 0;
}

// A session controller on a run loop of its own, for the export.
struct Session {
    RunLoopExecutor loop;
    ImportController controller;
    // The command line plays nothing, so its Smart Audio runs render no playback mixdown.
    explicit Session(UserDefaults& defaults)
        : controller(loop, {.defaults = &defaults,
                            .probeCache = &ProbeCache::shared(),
                            .rendersPlaybackMixdowns = false}) {}
};

// Builds each scene's room tone beside the document and lists it as an approved wild track;
// a scene without quiet stretches is named on standard error. A room tone that could not be
// written fails the run: the user asked for it.
void addSceneRoomTones(const std::vector<SyncGroup>& groups, const fs::path& document,
                       std::vector<WildTrack>& wildTracks) {
    printError("Building room tone\n");
    const fs::path folder = absolutePath(document).parent_path();
    for (const SceneRoomTone::SceneBuild& build :
         SceneRoomTone::buildSceneRoomTones(groups, folder)) {
        if (build.result) {
            SceneRoomTone::replaceRoomToneWildTrack(wildTracks, *build.result);
            printError("Room tone of scene ", terminal::printable(build.scene), ": ",
                       terminal::printable(build.result->audioURL.string()), "\n");
        } else if (build.failedFile && !build.failedReading) {
            throw std::runtime_error("cannot write the room tone of scene " + build.scene +
                                     " to '" + build.failedFile->string() + "': " + build.reason);
        } else if (build.failedFile) {
            throw std::runtime_error("cannot build the room tone of scene " + build.scene +
                                     ": cannot read '" + build.failedFile->string() +
                                     "': " + build.reason);
        } else if (build.notWritten) {
            throw std::runtime_error("cannot build the room tone of scene " + build.scene +
                                     ": " + build.error);
        } else {
            warn("no room tone for scene " + build.scene +
                 ": its recordings have no quiet stretch long enough");
        }
    }
}

// FCPXML readers refuse attribute values of ten million bytes and more; metadata values from
// a file end in such attributes, so the longest are cut (at a character's start) with a
// warning. No real scene, take or note comes near this.
constexpr size_t kMaxMetadataValueBytes = 1 << 20;

void cutText(std::string& text, const std::string& what) {
    if (text.size() <= kMaxMetadataValueBytes) return;
    size_t end = kMaxMetadataValueBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    warn(what + " is " + std::to_string(text.size()) + " bytes long and is cut to " +
         std::to_string(end) + " bytes");
    text.resize(end);
}

void boundLongTexts(std::vector<SyncGroup>& groups) {
    for (SyncGroup& group : groups) {
        const std::string clip = group.video.url().filename().string();
        cutText(group.clipName, "the name of clip " + clip);
        if (group.manualClipName) cutText(*group.manualClipName, "the name of clip " + clip);
        for (auto* metadata : {&group.aleMetadata, &group.lockitMetadata}) {
            if (!*metadata) continue;
            for (auto& [key, value] : **metadata)
                cutText(value, "the metadata value '" + key.substr(0, 80) + "' of clip " + clip);
        }
    }
}

// Exports the controller's session as the desktop application does after a scan: the Smart
// Audio run of every placed group (unless smartAudioMode is off or unset) has written its
// routing into the groups, and the controller's export takes the placed groups and every wild
// track.
int exportSession(Session& session, const UserDefaults& defaults, const fs::path& out,
                  bool roomTone) {
    ImportController& controller = session.controller;
    {
        std::vector<SyncGroup> bounded = *controller.syncGroups;
        boundLongTexts(bounded);
        controller.syncGroups.set(std::move(bounded));
    }
    refuseScannedFile(out, assetsOf(*controller.syncGroups, *controller.wildTracks));
    std::vector<SyncGroup> groups;
    for (const SyncGroup& group : *controller.syncGroups)
        if (group.matchStatus.isOK()) groups.push_back(group);

    if (roomTone) {
        std::vector<WildTrack> wildTracks = *controller.wildTracks;
        addSceneRoomTones(groups, out, wildTracks);
        controller.wildTracks.set(std::move(wildTracks));
    }

    ExportSettings::DefaultsInput input;
    input.eventName = defaults.stringValue("eventName", "Synced");
    if (!groups.empty()) input.sourceVideo = groups.front().video;
    input.generateMulticam = defaults.boolValue("generateMulticam", true);
    input.groups = groups;
    input.smartAudioResults = *controller.smartAudio.results;
    const ExportSettings exportSettings = ExportSettings::fromUserDefaults(defaults, input);

    ExportResult result;
    try {
        result = controller.exportFCPXML(exportSettings);
    } catch (const ExportError& error) {
        throw std::runtime_error(error.what());
    }
    try {
        writeFileAtomically(out, result.fcpxmlString);
    } catch (const std::exception& error) {
        // The writer's message names the file already ("Cannot write <file>: <reason>").
        std::string reason = error.what();
        const std::string named = "Cannot write " + out.string() + ": ";
        if (reason.starts_with(named)) reason.erase(0, named.size());
        throw std::runtime_error("cannot write '" + out.string() + "': " + reason);
    }
    for (const std::string& warning : result.warnings) warn(warning);
    // The analysis keeps its routing report in the data folder: one another user could write is
    // not used, and that is said.
    if (const auto refused = AppStorageHelper::takeUntrustedDataWarning()) warn(refused->message);
    if (const auto refused = AppStorageHelper::takeUntrustedTemporaryWarning()) warn(refused->message);
    if (const auto problem = routing::takeReportProblem()) warn(*problem);
    const auto counted = [](auto count, const char* one, const char* many) {
        return std::to_string(count) + " " + (count == 1 ? one : many);
    };
    writeResult("Wrote " + terminal::printable(out.string()) + ": " +
                counted(result.syncClipCount, "synchronized clip", "synchronized clips") + ", " +
                counted(result.multicamCount, "multicam clip", "multicam clips") + ", " +
                counted(warningCount, "warning", "warnings") + "\n");
    return 0;
}

void announceAnalysis(const UserDefaults& defaults) {
    if (const auto mode = SmartAudioRuns::afterScanMode(defaults))
        printError("Analysing audio (", rawValue(*mode), ")\n");
}

// Opens the project as the desktop application does (its folders scanned again, its metadata
// file merged, its clip edits laid over, the Smart Audio run after the scan) and exports it.
int exportProject(Session& session, const UserDefaults& defaults, const cli::Options& options,
                  RunInputs inputs) {
    ImportController& controller = session.controller;
    const auto open = [&](const auto& step) {
        try {
            return step();
        } catch (const std::exception& error) {
            throw std::runtime_error("cannot open project '" + options.project->string() +
                                     "': " + error.what());
        }
    };
    // The project names more inputs: its folders and its metadata file.
    const KorvelSyncProject record = open([&] { return ProjectService().load(*options.project); });
    for (const auto& folder : {record.videoFolderPath, record.audioFolderPath})
        if (folder) inputs.folders.emplace_back(*folder);
    if (record.aleFilePath) inputs.files.push_back({*record.aleFilePath, "metadata file"});
    refuseUnsafeOutput(options.out, inputs);
    // The project's scan reports as the scan of a plain export does: the files found, the
    // progress, and the merge of the metadata file (counted on a copy of the merged groups).
    ProgressLine progress;
    const Subscription scanReport =
        controller.objectDidChange().subscribe([&](std::string_view field) {
            if (field == "discoveryResult" && *controller.discoveryResult) {
                announceFound(**controller.discoveryResult);
                for (const FolderWalkProblem& problem :
                     (*controller.discoveryResult)->unreadableFolders)
                    warn(problem.folder, "folder passed over: " + problem.reason);
            } else if (field == "progress") {
                progress.show(*controller.progress);
            } else if (field == "scanState" && *controller.scanState == ScanState::done) {
                progress.finishLine();
                std::vector<SyncGroup> merged = *controller.syncGroups;
                if (*controller.aleFile) mergeAndReport(**controller.aleFile, merged, defaults);
                announceAnalysis(defaults);
            }
        });
    try {
        controller.loadProject(*options.project);
    } catch (const std::exception& error) {
        throw std::runtime_error("cannot open project '" + options.project->string() +
                                 "': " + error.what());
    }
    if (*controller.aleImportError) warn("metadata file not merged: " + **controller.aleImportError);
    session.loop.runUntilIdle();  // the scan, then the analysis it starts
    if (controller.syncGroups->empty()) {
        const auto& found = *controller.discoveryResult;
        throwNoCameraClips(found ? found->unreadableFolders : std::vector<FolderWalkProblem>{});
    }
    return exportSession(session, defaults, options.out, options.roomTone);
}

int runExport(const cli::Options& options) {
    const RunInputs inputs = inputsOf(options);
    if (!options.project) refuseUnsafeOutput(options.out, inputs);
    const RunSettings settings(options.settings);
    UserDefaults& defaults = settings.defaults();
    Session session(defaults);
    if (options.project) return exportProject(session, defaults, options, inputs);

    ScanOutcome outcome = scanFolders(options, defaults);
    if (!outcome.matches || outcome.matches->groups.empty())
        throwNoCameraClips(outcome.discovery.unreadableFolders);
    ImportController& controller = session.controller;
    controller.syncGroups.set(std::move(outcome.matches->groups));
    controller.wildTracks.set(std::move(outcome.matches->wildTracks));
    if (const auto mode = SmartAudioRuns::afterScanMode(defaults)) {
        announceAnalysis(defaults);
        controller.runSmartAudioAnalysis(*mode, false);
        session.loop.runUntilIdle();
    }
    return exportSession(session, defaults, options.out, options.roomTone);
}

}  // namespace

int main(int argc, char** argv) {
    // Started with a standard descriptor closed: the first file opened (the probe cache's lock)
    // would take its number, and the result would be written into it.
    if (!takeClosedStandardDescriptors()) return kExitFailure;
    // A closed pipe is a write error with a message, not a silent end.
    ::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    try {
        const cli::Options options = cli::parseArguments(args);
        switch (options.action) {
            case cli::Options::Action::help:
                writeResult(cli::usage());
                return 0;
            case cli::Options::Action::version:
                writeResult("korvelsync " + std::string(kCoreVersion) + "\n");
                return 0;
            case cli::Options::Action::scan:
                return runScan(options, argv);
            case cli::Options::Action::exportDocument:
                removeOldSettingsCopies();
                return runExport(options);
        }
    } catch (const cli::UsageError& error) {
        printError("korvelsync: ", terminal::printable(error.what()), "\n\n", cli::usage());
        return kExitUsage;
    } catch (const std::exception& error) {
        printError("korvelsync: ", terminal::printable(error.what()), "\n");
        return kExitFailure;
    }
    return kExitFailure;
}

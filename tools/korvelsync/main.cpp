// korvelsync: the main job without a user interface. `scan` finds the camera and sound files of
// the given folders, probes them (answering unchanged files from the probe cache), matches clips
// to recordings by timecode and prints one JSON object with the probed assets, the sync groups
// and the wild tracks. `export` does the same, runs the Smart Audio analysis and writes one
// FCPXML document. Progress and warnings go to standard error.

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "command_line.h"
#include "core/controllers/executor.h"
#include "core/controllers/import_controller.h"
#include "core/controllers/smart_audio_runs.h"
#include "core/korvel_sync_core.h"
#include "core/models/korvelsync_project.h"
#include "core/platform/json_file.h"
#include "core/platform/user_defaults.h"
#include "core/services/metadata/metadata_merger.h"
#include "core/services/probe/media_probe_service.h"
#include "core/services/scan/scan_pipeline.h"
#include "core/services/scan/scan_result_writer.h"
#include "core/services/export/export_settings.h"
#include "core/services/export/fcpxml_exporter.h"
#include "core/services/probe/probe_cache.h"
#include "core/services/room_tone/scene_room_tone.h"
#include "core/services/scan/scan_settings.h"
#include "terminal_text.h"

namespace fs = std::filesystem;
using namespace korvel;

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

void warn(const fs::path& path, const std::string& message) {
    std::cerr << "korvelsync: warning: " << terminal::printable(path.string()) << ": "
              << terminal::printable(message) << '\n';
}

// An absolute, normalised path, so that runs from other working folders share cache entries.
fs::path absolutePath(const fs::path& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    return (ec ? path : absolute).lexically_normal();
}

// Empty when the folder can be listed; otherwise why not.
std::string folderProblem(const fs::path& folder) {
    std::error_code ec;
    if (!fs::exists(folder, ec)) return ec ? ec.message() : "No such file or directory";
    if (!fs::is_directory(folder, ec)) return "Not a folder";
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return std::strerror(errno);
    ::closedir(dir);
    return {};
}

// The absolute folders; throws with the first that cannot be read.
std::vector<fs::path> checkedFolders(const std::vector<fs::path>& folders) {
    std::vector<fs::path> checked;
    for (const fs::path& folder : folders) {
        fs::path absolute = absolutePath(folder);
        if (const std::string problem = folderProblem(absolute); !problem.empty()) {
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
            std::cerr << '\r' << progress.phase << ": " << progress.current << '/' << progress.total
                      << std::flush;
        }
    }
    void finishLine() {
        if (last_.phase.empty()) return;
        if (!interactive_ && last_.isActive()) {
            std::cerr << last_.phase << ": " << last_.current << '/' << last_.total;
        } else if (!last_.isActive()) {
            std::cerr << last_.phase;
        }
        std::cerr << '\n';
        last_ = ScanProgress::idle;
    }

  private:
    bool interactive_;
    ScanProgress last_ = ScanProgress::idle;
};

// Writes the whole text to standard output and makes sure it arrived.
void writeResult(const std::string& text) {
    std::cout.flush();
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
                         std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (!written) {
        const int cause = errno;
        throw std::runtime_error(std::string("cannot write the result: ") +
                                 (cause != 0 ? std::strerror(cause) : "output error"));
    }
}

void announceFound(const DiscoveryResult& found) {
    std::cerr << "Found " << found.videoCount() << " video and " << found.audioCount()
              << " audio files\n";
}

// Merges the metadata file into the groups and prints the merge report.
void mergeAndReport(const ALEFile& metadata, std::vector<SyncGroup>& groups,
                    const UserDefaults& defaults) {
    const ALEMatchStrategy strategy = ALEMatchStrategy::fromDefaults(defaults);
    const auto result = MetadataMerger().merge(metadata, groups, strategy);
    std::cerr << terminal::printable(
                     MetadataMerger::statusMessage(result, strategy, metadata.encoding))
              << '\n';
}

// Scans, probes and matches the folders of the command line with the given settings.
ScanOutcome scanFolders(const cli::Options& options, const UserDefaults& defaults) {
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
    ScanOutcome outcome = ScanPipeline(probe).run(videoFolders, audioFolders, {}, observer);
    progress.finishLine();
    for (const ScanWarning& warning : outcome.warnings) warn(warning.path, warning.message);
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
    const ProjectService service;
    try {
        service.save(service.snapshot(video, audio, metadata,
                                      outcome.matches ? outcome.matches->groups : noGroups),
                     *options.saveProject);
    } catch (const std::exception& error) {
        throw std::runtime_error("cannot write project '" + options.saveProject->string() +
                                 "': " + error.what());
    }
}

int runScan(const cli::Options& options) {
    for (const ScanWarning& warning : checkScanSettings(UserDefaults::standard()))
        warn(warning.path, warning.message);
    const ScanOutcome outcome = scanFolders(options, UserDefaults::standard());
    if (options.saveProject) saveProject(options, outcome);
    // Written record by record as it is formatted.
    writeScanResult(outcome, [](std::string_view piece) {
        writeResult(terminal::jsonWithoutControls(piece));
    });
    return 0;
}

// The settings of one export run: the stored settings with the --settings file's keys laid
// over them, in a store of its own so that nothing is written back.
class RunSettings {
  public:
    explicit RunSettings(const std::optional<fs::path>& overrides) {
        if (!overrides) return;
        nlohmann::json values;
        try {
            values = readJsonFile(*overrides);
        } catch (const std::exception& error) {
            throw std::runtime_error("cannot read settings '" + overrides->string() +
                                     "': " + error.what());
        }
        if (!values.is_object())
            throw std::runtime_error("settings '" + overrides->string() +
                                     "' must hold one JSON object of settings keys and values");
        std::string pattern = (fs::temp_directory_path() / "korvelsync-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary folder for the settings");
        folder_ = pattern;
        const fs::path stored = UserDefaults::standard().file();
        std::error_code ec;
        if (fs::exists(stored, ec)) fs::copy_file(stored, folder_ / "defaults.json", ec);
        store_ = std::make_unique<UserDefaults>(folder_ / "defaults.json");
        for (const auto& [key, value] : values.items()) store_->set(key, value);
    }
    ~RunSettings() {
        std::error_code ec;
        if (!folder_.empty()) fs::remove_all(folder_, ec);
    }
    RunSettings(const RunSettings&) = delete;
    RunSettings& operator=(const RunSettings&) = delete;

    UserDefaults& defaults() const { return store_ ? *store_ : UserDefaults::standard(); }

  private:
    fs::path folder_;
    std::unique_ptr<UserDefaults> store_;
};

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
// a scene without quiet stretches is named on standard error.
void addSceneRoomTones(const std::vector<SyncGroup>& groups, const fs::path& document,
                       std::vector<WildTrack>& wildTracks) {
    std::cerr << "Building room tone\n";
    const fs::path folder = absolutePath(document).parent_path();
    for (const SceneRoomTone::SceneBuild& build :
         SceneRoomTone::buildSceneRoomTones(groups, folder)) {
        if (build.result) {
            SceneRoomTone::replaceRoomToneWildTrack(wildTracks, *build.result);
            std::cerr << "Room tone of scene " << terminal::printable(build.scene) << ": "
                      << terminal::printable(build.result->audioURL.string()) << '\n';
        } else {
            std::cerr << "korvelsync: warning: no room tone for scene "
                      << terminal::printable(build.scene) << ": "
                      << terminal::printable(build.error) << '\n';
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
    input.generateMulticam = defaults.boolValue("generateMulticam", false);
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
        throw std::runtime_error("cannot write '" + out.string() + "': " + error.what());
    }
    for (const std::string& warning : result.warnings)
        std::cerr << "korvelsync: warning: " << terminal::printable(warning) << '\n';
    writeResult("Wrote " + terminal::printable(out.string()) + ": " +
                std::to_string(result.syncClipCount) + " synchronized clips, " +
                std::to_string(result.multicamCount) + " multicam clips, " +
                std::to_string(result.warnings.size()) + " warnings\n");
    return 0;
}

void announceAnalysis(const UserDefaults& defaults) {
    if (const auto mode = SmartAudioRuns::afterScanMode(defaults))
        std::cerr << "Analysing audio (" << rawValue(*mode) << ")\n";
}

// Opens the project as the desktop application does (its folders scanned again, its metadata
// file merged, its clip edits laid over, the Smart Audio run after the scan) and exports it.
int exportProject(Session& session, const UserDefaults& defaults, const cli::Options& options) {
    ImportController& controller = session.controller;
    // The project's scan reports as the scan of a plain export does: the files found, the
    // progress, and the merge of the metadata file (counted on a copy of the merged groups).
    ProgressLine progress;
    const Subscription scanReport =
        controller.objectDidChange().subscribe([&](std::string_view field) {
            if (field == "discoveryResult" && *controller.discoveryResult) {
                announceFound(**controller.discoveryResult);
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
    if (*controller.aleImportError)
        std::cerr << "korvelsync: warning: " << terminal::printable(**controller.aleImportError)
                  << '\n';
    session.loop.runUntilIdle();  // the scan, then the analysis it starts
    if (controller.syncGroups->empty())
        throw std::runtime_error("No sync groups to export: no camera clips were found");
    return exportSession(session, defaults, options.out, options.roomTone);
}

int runExport(const cli::Options& options) {
    const RunSettings settings(options.settings);
    UserDefaults& defaults = settings.defaults();
    Session session(defaults);
    if (options.project) return exportProject(session, defaults, options);

    ScanOutcome outcome = scanFolders(options, defaults);
    if (!outcome.matches || outcome.matches->groups.empty())
        throw std::runtime_error("No sync groups to export: no camera clips were found");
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
                return runScan(options);
            case cli::Options::Action::exportDocument:
                return runExport(options);
        }
    } catch (const cli::UsageError& error) {
        std::cerr << "korvelsync: " << terminal::printable(error.what()) << "\n\n" << cli::usage();
        return kExitUsage;
    } catch (const std::exception& error) {
        std::cerr << "korvelsync: " << terminal::printable(error.what()) << '\n';
        return kExitFailure;
    }
    return kExitFailure;
}

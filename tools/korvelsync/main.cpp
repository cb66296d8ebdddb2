// korvelsync: the scan pipeline without a user interface. Finds the camera and sound files of
// the given folders, probes them (answering unchanged files from the probe cache), matches clips
// to recordings by timecode and prints one JSON object with the probed assets, the sync groups
// and the wild tracks. Progress goes to standard error.

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "core/models/sync_group.h"
#include "core/models/wild_track.h"
#include "core/platform/json_file.h"
#include "core/services/probe/file_discovery_service.h"
#include "core/services/probe/media_probe_service.h"
#include "core/services/sync/sync_engine.h"

namespace fs = std::filesystem;
using namespace korvel;

namespace {

constexpr std::string_view kUsage =
    "Usage: korvelsync scan [--video DIR] [--audio DIR] [FOLDER]\n"
    "       korvelsync --help\n"
    "\n"
    "Scans a camera folder and a sound folder (or one FOLDER holding both), probes every\n"
    "media file, matches camera clips to recordings by timecode and prints one JSON object\n"
    "with the members \"videos\", \"audios\", \"groups\" and \"wildTracks\". Progress is\n"
    "written to standard error.\n"
    "\n"
    "Options:\n"
    "  --video DIR   folder of camera files (mov, mxf, mp4, m4v)\n"
    "  --audio DIR   folder of sound files (wav, bwf, aif, aiff)\n"
    "  -h, --help    show this help\n";

struct Options {
    std::vector<fs::path> folders;  // in scan order: video folder, audio folder, others
};

class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

Options parseArguments(const std::vector<std::string_view>& args) {
    if (args.empty() || args.front() != "scan") throw UsageError("expected the command 'scan'");
    std::optional<fs::path> video, audio, folder;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--video" || arg == "--audio") {
            if (i + 1 >= args.size()) throw UsageError(std::string(arg) + " needs a folder");
            (arg == "--video" ? video : audio) = fs::path(args[++i]);
        } else if (!arg.empty() && arg.front() == '-') {
            throw UsageError("unknown option '" + std::string(arg) + "'");
        } else if (folder) {
            throw UsageError("more than one FOLDER given");
        } else {
            folder = fs::path(arg);
        }
    }
    Options options;
    for (const auto& f : {video, audio, folder}) {
        if (f) options.folders.push_back(*f);
    }
    if (options.folders.empty()) throw UsageError("no folder given");
    return options;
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

void appendUnique(std::vector<fs::path>& into, const std::vector<fs::path>& found,
                  std::unordered_set<std::string>& seen) {
    for (const fs::path& path : found) {
        if (seen.insert(path.string()).second) into.push_back(path);
    }
}

class ProgressLine {
  public:
    ProgressLine() : interactive_(::isatty(STDERR_FILENO) != 0) {}

    // A terminal sees every step on one line; a log gets one line per finished phase.
    void update(const std::string& phase, int64_t current, int64_t total, bool phaseDone) {
        if (interactive_) {
            std::cerr << '\r' << phase << ": " << current << '/' << total << std::flush;
            if (phaseDone) std::cerr << '\n';
        } else if (phaseDone) {
            std::cerr << phase << ": " << current << '/' << total << '\n';
        }
    }
    void note(const std::string& text) { std::cerr << text << '\n'; }

  private:
    bool interactive_;
};

// Probes one list of files, reporting progress counted on from `before` of `total`.
std::vector<MediaAsset> probePhase(const MediaProbeService& probe,
                                   const std::vector<fs::path>& files, AssetKind kind,
                                   const std::string& phase, int64_t before, int64_t total,
                                   ProgressLine& progress) {
    auto assets = probe.probeAll(files, kind, [&](int64_t done, int64_t count) {
        progress.update(phase, before + done, total, done == count);
    });
    for (const MediaAsset& asset : assets) {
        if (!asset.durationSeconds && !asset.sampleRate && !asset.width)
            progress.note("warning: nothing could be read from '" + asset.url().string() + "'");
    }
    return assets;
}

int runScan(const Options& options) {
    std::vector<fs::path> folders;
    for (const fs::path& folder : options.folders) {
        const fs::path absolute = absolutePath(folder);
        if (const std::string problem = folderProblem(absolute); !problem.empty()) {
            std::cerr << "korvelsync: cannot read folder '" << folder.string() << "': " << problem
                      << '\n';
            return 1;
        }
        if (std::find(folders.begin(), folders.end(), absolute) == folders.end())
            folders.push_back(absolute);
    }

    const FileDiscoveryService discovery;
    std::vector<fs::path> videoFiles, audioFiles;
    std::unordered_set<std::string> seen;
    for (const fs::path& folder : folders) {
        const DiscoveryResult found = discovery.discover(folder);
        appendUnique(videoFiles, found.videoURLs, seen);
        appendUnique(audioFiles, found.audioURLs, seen);
    }

    ProgressLine progress;
    const int64_t total = static_cast<int64_t>(videoFiles.size() + audioFiles.size());
    progress.note("Found " + std::to_string(videoFiles.size()) + " video and " +
                  std::to_string(audioFiles.size()) + " audio files");

    const MediaProbeService probe;
    const int64_t videoCount = static_cast<int64_t>(videoFiles.size());
    const auto videos =
        probePhase(probe, videoFiles, AssetKind::video, "Probing video files", 0, total, progress);
    const auto audios = probePhase(probe, audioFiles, AssetKind::audio, "Probing audio files",
                                   videoCount, total, progress);

    progress.note("Matching by timecode");
    const std::vector<SyncGroup> groups = SyncEngine().match(videos, audios);
    std::set<Uuid> claimed;
    for (const SyncGroup& group : groups) {
        for (const AudioMatch& match : group.audioMatches) claimed.insert(match.audio.id());
    }

    nlohmann::json out = nlohmann::json::object();
    out["videos"] = nlohmann::json::array();
    for (const MediaAsset& asset : videos) out["videos"].push_back(asset.toJson());
    out["audios"] = nlohmann::json::array();
    for (const MediaAsset& asset : audios) out["audios"].push_back(asset.toJson());
    out["groups"] = SyncGroup::listToJson(groups);
    out["wildTracks"] = nlohmann::json::array();
    for (const MediaAsset& asset : audios) {
        if (!claimed.count(asset.id())) out["wildTracks"].push_back(WildTrack(asset).toJson());
    }
    std::cout << formatJson(out, JsonStyle::pretty) << '\n';
    return std::cout.good() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (std::any_of(args.begin(), args.end(),
                    [](std::string_view a) { return a == "--help" || a == "-h"; })) {
        std::cout << kUsage;
        return 0;
    }
    try {
        return runScan(parseArguments(args));
    } catch (const UsageError& error) {
        std::cerr << "korvelsync: " << error.what() << "\n\n" << kUsage;
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "korvelsync: " << error.what() << '\n';
        return 1;
    }
}

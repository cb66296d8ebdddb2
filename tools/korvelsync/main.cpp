// korvelsync: the scan pipeline without a user interface. Finds the camera and sound files of
// the given folders, probes them (answering unchanged files from the probe cache), matches clips
// to recordings by timecode and prints one JSON object with the probed assets, the sync groups
// and the wild tracks. Progress and warnings go to standard error.

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "command_line.h"
#include "core/korvel_sync_core.h"
#include "core/platform/json_file.h"
#include "core/platform/user_defaults.h"
#include "core/services/probe/media_probe_service.h"
#include "core/services/scan/scan_pipeline.h"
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

nlohmann::json outcomeJson(const ScanOutcome& outcome) {
    nlohmann::json out = nlohmann::json::object();
    out["videos"] = nlohmann::json::array();
    for (const MediaAsset& asset : outcome.result.videoAssets)
        out["videos"].push_back(asset.toJson());
    out["audios"] = nlohmann::json::array();
    for (const MediaAsset& asset : outcome.result.audioAssets)
        out["audios"].push_back(asset.toJson());
    out["groups"] = nlohmann::json::array();
    out["wildTracks"] = nlohmann::json::array();
    if (outcome.matches) {
        out["groups"] = SyncGroup::listToJson(outcome.matches->groups);
        for (const WildTrack& track : outcome.matches->wildTracks)
            out["wildTracks"].push_back(track.toJson());
    }
    return out;
}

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

int runScan(const cli::Options& options) {
    const std::vector<fs::path> videoFolders = checkedFolders(options.videoFolders);
    std::vector<fs::path> audioFolders = checkedFolders(options.audioFolders);
    for (fs::path& folder : checkedFolders(options.folders)) audioFolders.push_back(folder);

    for (const ScanWarning& warning : checkScanSettings(UserDefaults::standard()))
        warn(warning.path, warning.message);

    const MediaProbeService probe;
    ProgressLine progress;
    ScanPipeline::Observer observer;
    observer.discovered = [](const DiscoveryResult& found) {
        std::cerr << "Found " << found.videoCount() << " video and " << found.audioCount()
                  << " audio files\n";
    };
    observer.progressChanged = [&](const ScanProgress& step) { progress.show(step); };
    const ScanOutcome outcome = ScanPipeline(probe).run(videoFolders, audioFolders, {}, observer);
    progress.finishLine();
    for (const ScanWarning& warning : outcome.warnings) warn(warning.path, warning.message);

    writeResult(terminal::jsonWithoutControls(formatJson(outcomeJson(outcome), JsonStyle::pretty)) +
                "\n");
    return 0;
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

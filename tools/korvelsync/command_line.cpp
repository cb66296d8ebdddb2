#include "command_line.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/services/scan/scan_settings.h"

namespace korvel::cli {

Options parseArguments(const std::vector<std::string_view>& args) {
    Options options;
    // An option anywhere on the line, but not a folder after "--" nor the file or folder an
    // option names: a folder called "-h" is scanned, not taken for a request for help.
    const auto given = [&](std::initializer_list<std::string_view> names) {
        static constexpr std::string_view valued[] = {"--out",   "--settings", "--project",
                                                      "--save-project", "--video", "--audio",
                                                      "--metadata"};
        for (size_t i = 0; i < args.size(); ++i) {
            if (args[i] == "--") return false;
            if (std::find(names.begin(), names.end(), args[i]) != names.end()) return true;
            if (std::find(std::begin(valued), std::end(valued), args[i]) != std::end(valued)) ++i;
        }
        return false;
    };
    if (given({"--help", "-h"})) {
        options.action = Options::Action::help;
        return options;
    }
    if (given({"--version"})) {
        options.action = Options::Action::version;
        return options;
    }
    if (args.empty() || (args.front() != "scan" && args.front() != "export"))
        throw UsageError("expected the command 'scan' or 'export'");
    const bool exporting = args.front() == "export";
    if (exporting) options.action = Options::Action::exportDocument;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // A file option names one file: given twice, which one was meant cannot be told.
        const auto once = [&](bool given) {
            if (i + 1 >= args.size()) throw UsageError(std::string(arg) + " needs a file");
            if (given) throw UsageError(std::string(arg) + " given more than once");
            return std::filesystem::path(args[++i]);
        };
        if (exporting && arg == "--out") {
            options.out = once(!options.out.empty());
        } else if (exporting && arg == "--settings") {
            options.settings = once(options.settings.has_value());
        } else if (arg == (exporting ? "--project" : "--save-project")) {
            auto& file = exporting ? options.project : options.saveProject;
            file = once(file.has_value());
        } else if (exporting && arg == "--room-tone") {
            options.roomTone = true;
        } else if (arg == "--video" || arg == "--audio") {
            if (i + 1 >= args.size()) throw UsageError(std::string(arg) + " needs a folder");
            (arg == "--video" ? options.videoFolders : options.audioFolders)
                .emplace_back(args[++i]);
        } else if (arg == "--metadata") {
            options.metadataFile = once(options.metadataFile.has_value());
        } else if (arg == "--") {
            options.folders.insert(options.folders.end(), args.begin() + i + 1, args.end());
            break;
        } else if (!arg.empty() && arg.front() == '-') {
            std::error_code error;
            if (std::filesystem::exists(std::filesystem::path(arg), error))
                throw UsageError("unknown option '" + std::string(arg) + "'; to scan the folder '" +
                                 std::string(arg) + "', name it after -- or as ./" +
                                 std::string(arg));
            throw UsageError("unknown option '" + std::string(arg) + "'");
        } else {
            options.folders.emplace_back(arg);
        }
    }
    const bool anyFolder =
        !options.videoFolders.empty() || !options.audioFolders.empty() || !options.folders.empty();
    if (options.project) {
        // The project names its folders and metadata file.
        if (anyFolder || options.metadataFile)
            throw UsageError("--project takes its folders and metadata file from the project");
    } else if (!anyFolder) {
        throw UsageError("no folder given");
    }
    // A project keeps one camera folder and one sound folder, or one folder holding both.
    if (options.saveProject) {
        const bool combined = options.folders.size() == 1 && options.videoFolders.empty() &&
                              options.audioFolders.empty();
        const bool separate = options.folders.empty() && options.videoFolders.size() <= 1 &&
                              options.audioFolders.size() <= 1;
        if (!combined && !separate)
            throw UsageError(
                "--save-project needs one --video and one --audio folder at most, or one FOLDER");
    }
    if (exporting && options.out.empty()) throw UsageError("export needs --out FILE.fcpxml");
    return options;
}

std::string usage() {
    std::string text =
        "Usage: korvelsync scan [--video DIR]... [--audio DIR]... [--metadata FILE]\n"
        "                       [FOLDER]... [--save-project FILE.korvelsync]\n"
        "       korvelsync export [--video DIR]... [--audio DIR]... [--metadata FILE]\n"
        "                         [FOLDER]... --out FILE.fcpxml [--settings FILE.json]\n"
        "                         [--room-tone]\n"
        "       korvelsync export --project FILE.korvelsync --out FILE.fcpxml\n"
        "                         [--settings FILE.json]\n"
        "       korvelsync --help | --version\n"
        "\n"
        "scan: scans camera folders and sound folders (or folders holding both), probes every\n"
        "media file, matches camera clips to recordings by timecode and prints one JSON object\n"
        "with the members \"videos\", \"audios\", \"groups\" and \"wildTracks\" on standard output.\n"
        "--save-project FILE.korvelsync also writes the project of the scan: its folders, its\n"
        "metadata file and the state of every clip (one camera folder and one sound folder, or\n"
        "one folder holding both).\n"
        "\n"
        "export: scans and matches the same way, runs the Smart Audio analysis unless the\n"
        "setting smartAudioMode is off or unset, and writes one FCPXML 1.14 document with the\n"
        "synchronized clips (and multicam clips unless generateMulticam is off) to FILE.fcpxml.\n"
        "It prints the counts of synchronized and multicam clips and every warning.\n"
        "With --project FILE.korvelsync it scans the folders the project names, lays the\n"
        "project's clip edits over the fresh clips and exports them the same way.\n"
        "--settings FILE.json holds a JSON object of settings keys and values applied over the\n"
        "stored settings for this run only (for example {\"generateMulticam\": false,\n"
        "\"smartAudioMode\": \"standard\", \"export.eventNamePattern\": \"{eventName} {scene:3}\"}).\n"
        "\n"
        "Progress and warnings go to standard error.\n"
        "\n"
        "Options:\n"
        "  --video DIR   a folder of camera files (mov, mxf, mp4, m4v); may be repeated\n"
        "  --audio DIR   a folder of sound files (wav, bwf, aif, aiff); may be repeated\n"
        "  --metadata FILE\n"
        "                an ALE, CSV or TSV file of production metadata, merged into the\n"
        "                clips as ale.matchField says; the merge report goes to\n"
        "                standard error\n"
        "  --room-tone   export: builds each scene's room tone from the quiet stretches of its\n"
        "                recordings (\"<scene>=Atmo.wav\" beside the document) and exports it\n"
        "                as an approved wild track; scenes without one are named on\n"
        "                standard error\n"
        "  -h, --help    show this help\n"
        "  --version     show the version\n"
        "\n"
        "Every folder is searched with its sub-folders for both kinds of file.\n"
        "\n"
        "Settings ($XDG_CONFIG_HOME/KorvelSync/defaults.json, else\n"
        "~/.config/KorvelSync/defaults.json; every setting of the desktop application is\n"
        "known, these are the main ones):\n";
    for (const KnownSetting& setting : knownSettings()) {
        if (setting.meaning.empty()) continue;
        text += "  " + setting.key +
                std::string(setting.key.size() < 18 ? 18 - setting.key.size() : 1, ' ') +
                setting.meaning + "\n";
    }
    text +=
        "\n"
        "--out and --save-project never replace an input of the run, a FIFO or a device, and\n"
        "an output whose folder is a file or cannot be written is refused before the scan.\n"
        "Each file option names one file and is given once.\n"
        "\n"
        "Exit status: 0 when the result was written, 1 when a folder or the metadata file\n"
        "cannot be read, there is nothing to export, an output is refused or the result (or a\n"
        "room tone) cannot be written, 2 for a command line that does not parse.\n";
    return text;
}

}  // namespace korvel::cli

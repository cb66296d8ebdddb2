#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/file_access.h"

// The arguments of korvelsync.
namespace korvel::cli {

// A command line that does not parse; the message says what is wrong.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Options {
    enum class Action { scan, exportDocument, help, version };

    Action action = Action::scan;
    std::vector<std::filesystem::path> videoFolders;  // every --video, in order
    std::vector<std::filesystem::path> audioFolders;  // every --audio, in order
    std::vector<std::filesystem::path> folders;       // folders holding both kinds
    std::optional<std::filesystem::path> metadataFile;  // --metadata: ALE, CSV or TSV
    std::filesystem::path out;                        // export: the document to write
    std::optional<std::filesystem::path> settings;    // export: settings applied for this run
    std::optional<std::filesystem::path> saveProject;  // scan: the project file to write
    std::optional<std::filesystem::path> project;      // export: the project file to export
    bool roomTone = false;  // export --room-tone: each scene's room tone beside the document
};

// Reads the arguments after the program name. "--help"/"-h" and "--version" anywhere win over
// everything else. Throws UsageError.
Options parseArguments(const std::vector<std::string_view>& args);

// Why no file can be written at `out`, before the run (core/platform/file_access.h).
using korvel::outputFolderProblem;

// The help text (ends with a line break).
std::string usage();

}  // namespace korvel::cli

#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct stat;

// Careful access to files named by the user: bounded reads of regular files only, checks of
// output paths, and the removal of what killed writers left behind.
namespace korvel {

// A file's identity and state as the system keeps them: its device and inode, its size, and
// when its contents and its record last changed, to the nanosecond. Two states are equal only
// for the very same file, unchanged in between (a file is never given an earlier change time).
struct FileState {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    int64_t changedSeconds = 0;
    int64_t changedNanoseconds = 0;

    friend bool operator==(const FileState&, const FileState&) = default;
};

// The state of the file at `path` (links followed), or of the open file `fd`; none when it
// cannot be read.
std::optional<FileState> fileStateOf(const std::filesystem::path& path);
std::optional<FileState> fileStateOf(int fd);
// The state in what `stat` read.
FileState fileStateOf(const struct ::stat& info);
// Reads the states of files one after the other, each by its name in the folder that holds it:
// for files of one folder in a row, the system resolves the folder's path once rather than for
// every file. What it reads is what fileStateOf reads.
class FolderStateReader {
  public:
    FolderStateReader() = default;
    FolderStateReader(const FolderStateReader&) = delete;
    FolderStateReader& operator=(const FolderStateReader&) = delete;
    ~FolderStateReader();

    std::optional<FileState> read(const std::filesystem::path& path);

  private:
    std::string folderPath_;
    int folder_ = -1;
    bool opened_ = false;
};

// A file that could not be read; the message names the file and the reason.
class FileReadError : public std::runtime_error {
  public:
    FileReadError(const std::filesystem::path& file, std::string reason)
        : std::runtime_error("Cannot read " + file.string() + ": " + reason),
          reason_(std::move(reason)) {}
    // Why, without the path: "No such file or directory", "it is a FIFO, not a regular file".
    const std::string& reason() const { return reason_; }

  private:
    std::string reason_;
};

// Size bounds of the files the system reads whole, by kind.
inline constexpr uint64_t kSettingsFileMaxBytes = 16ull << 20;   // settings, stored defaults
inline constexpr uint64_t kProjectFileMaxBytes = 256ull << 20;   // a project file
inline constexpr uint64_t kMetadataFileMaxBytes = 256ull << 20;  // an ALE or CSV/TSV file
inline constexpr uint64_t kStoredJsonMaxBytes = 1ull << 30;      // any other stored JSON file

// Reads a regular file whole. A FIFO, device, socket or folder is refused without waiting for
// a writer, and so is a file larger than `maxBytes`. Throws FileReadError
// ("Cannot read <path>: <reason>").
std::string readRegularFile(const std::filesystem::path& file, uint64_t maxBytes);

// Why a file cannot be written at `file` by replacing it: the path (or the file a link at it
// leads to) is a FIFO, device, socket or folder. None for a regular file or a new path.
std::optional<std::string> outputProblem(const std::filesystem::path& file);

// Why no file can be written at `out` in its folder, worked out before any work is done for it:
// the folder (or the nearest one there, when it is still to be made) is a file or takes no new
// file. A trial file is made and removed there, so a folder that refuses even the superuser
// (a read-only disk, a system folder such as /proc) is named too. A link is followed to the
// folder of the file it leads to. None when the file can be written.
std::optional<std::string> outputFolderProblem(const std::filesystem::path& out);

// Whether both paths name one existing file (the same device and inode, links followed).
bool isSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// Whether something exists at `path` (links followed), asked on a thread of its own and waited
// for at most `within` from when that thread asks: none when the file system has not answered by
// then, as a network share that stopped answering does not (nor when a thread cannot be run for
// seconds). While an earlier question about the same path is still
// unanswered the answer is none at once, so a silent share holds one thread, not one per look.
// How long a look from the interface thread waits for a folder's file system before taking it as
// silent, such as a network share gone away: short enough not to be felt.
inline constexpr std::chrono::milliseconds kInterfaceLookLimit{250};

std::optional<bool> existsWithin(const std::filesystem::path& path, std::chrono::milliseconds within);
// The type of what is at `path` (links followed; `not_found` when nothing is), asked as
// `existsWithin` asks: none when the file system has not answered within `within`.
std::optional<std::filesystem::file_type> typeWithin(const std::filesystem::path& path,
                                                     std::chrono::milliseconds within);

// Whether a process with this id runs (a process of another user counts as running).
bool processIsRunning(int64_t pid);

// Removes the entries of `folder` named "<prefix><pid><separator>…" whose process no longer
// runs: what writers that were killed left behind. Folders are removed with their contents;
// a running process's entries, this one's included, stay. Errors are ignored.
void removeLeftoversOfDeadProcesses(const std::filesystem::path& folder, std::string_view prefix,
                                    char separator = '-');

}  // namespace korvel

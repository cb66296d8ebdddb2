#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/scan_records.h"
#include "core/platform/file_access.h"
#include "core/services/scan/scan_pipeline.h"
#include "core/services/scan/scan_threads.h"

namespace korvel {

// Everything a scan's printed result follows from, as one text compared whole: a stored result
// answers a scan only when every byte is the same. Parts are added in a fixed order, each with
// its length, so that no two different sets of parts give the same text.
class ScanResultKey {
  public:
    void addText(std::string_view text);
    void addNumber(uint64_t value);
    void addPaths(std::span<const std::filesystem::path> paths);
    // The program: its version and the executable file itself (a new build is another program).
    void addProgram(std::string_view version);
    // The local time zone, which dates in clip names are written in: the TZ variable and the
    // system's zone file.
    void addLocalTimeZone();
    // A file's identity and state (FileState), or that it could not be read.
    void addState(const std::optional<FileState>& state);
    // Bytes made elsewhere (fileStates), as they are.
    void addBytes(std::string_view bytes);

    const std::string& bytes() const { return bytes_; }

  private:
    std::string bytes_;
};

// Each file's identity and state, list after list and in order, as ScanResultKey::addState adds
// them, read on the program's scan threads (where it keeps a pool) while the caller goes on.
class FileStatesReading {
  public:
    explicit FileStatesReading(std::span<const std::filesystem::path> files);
    explicit FileStatesReading(
        std::initializer_list<std::span<const std::filesystem::path>> lists);
    FileStatesReading(const FileStatesReading&) = delete;
    FileStatesReading& operator=(const FileStatesReading&) = delete;
    // Stops the reading where it stands (take() returns nothing then).
    ~FileStatesReading();

    // The states of all the files: this thread reads those no other has taken yet.
    std::string take();

  private:
    void work();
    // The files of each part, and its states once read.
    std::vector<std::span<const std::filesystem::path>> files_;
    std::vector<std::string> parts_;
    std::atomic<size_t> next_{0};
    std::optional<ScanThreadPool::Job> helpers_;
};

// What a scan told on its way besides its result, to be told again as it was: the last step of
// each phase in order, and the warnings.
struct ScanReplay {
    std::vector<ScanProgress> progress;
    std::vector<ScanWarning> warnings;

    // Keeps `step`, replacing the step before it when that one was of the same phase.
    void record(const ScanProgress& step);
};

// A result found stored: its replay, and its text in the file it was found in.
class StoredScanResult {
  public:
    StoredScanResult(StoredScanResult&& other) noexcept;
    StoredScanResult& operator=(StoredScanResult&&) = delete;
    StoredScanResult(const StoredScanResult&) = delete;
    ~StoredScanResult();

    const ScanReplay& replay() const { return replay_; }
    uint64_t resultBytes() const { return resultBytes_; }
    // Copies the result to the open file `output` (by the system, without reading it into this
    // process). Throws with the reason when it could not be copied whole.
    void copyResultTo(int output) const;

  private:
    friend class ScanResultStore;
    StoredScanResult(int fd, uint64_t offset, uint64_t bytes, ScanReplay replay)
        : fd_(fd), offset_(offset), resultBytes_(bytes), replay_(std::move(replay)) {}
    int fd_ = -1;
    uint64_t offset_ = 0;
    uint64_t resultBytes_ = 0;
    ScanReplay replay_;
};

// The results of the last scans of each set of folders, kept in a folder of the caches, one file
// a set (named by `name`) with the key it was made under, its replay and its text. A file is
// written beside its place and renamed into it once whole, so a reader finds a whole file or
// none; one that is damaged, cut short or of another format answers nothing. The most recent
// `kKept` files are kept.
class ScanResultStore {
  public:
    static constexpr size_t kKept = 8;

    explicit ScanResultStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // The folder in the caches ("ScanResults"); none where the caches folder is not one only
    // this user can write (AppStorageHelper::trustedCacheFolder).
    static std::optional<std::filesystem::path> standardFolder();
    // A file name for a scan of these folders (the key holds them whole; two sets sharing a name
    // only take each other's place).
    static std::string nameFor(std::string_view folders);

    // The result stored under `name` when it was made under exactly `key`.
    std::optional<StoredScanResult> find(std::string_view name, std::string_view key) const;
    // The same for the key `head` + `tail()`, where `tail` is asked only when a result stored
    // under `name` has a key that begins with `head` (the costly part of a key last).
    std::optional<StoredScanResult> find(std::string_view name, std::string_view head,
                                         const std::function<std::string()>& tail) const;

    // Writes a result as it is printed, on a thread of its own so that the printing does not
    // wait for the file; nothing is kept unless it is committed whole.
    class Writer {
      public:
        Writer(Writer&& other) noexcept;
        Writer& operator=(Writer&&) = delete;
        Writer(const Writer&) = delete;
        // Leaves nothing when not committed.
        ~Writer();

        void append(std::string_view piece);
        // Waits for the writes, then puts the file in its place; false when any step failed
        // (nothing is kept then).
        bool commit();

      private:
        friend class ScanResultStore;
        struct Work;
        explicit Writer(std::unique_ptr<Work> work);
        void handOver();  // the block gathered so far, to the writer's thread
        std::unique_ptr<Work> work_;
    };

    Writer write(std::string_view name, std::string_view key, const ScanReplay& replay) const;

    // What a find passed over unread (a FIFO, a link or a folder at a file's place), each once.
    std::vector<ScanWarning> takePassedOver();

  private:
    void prune() const;
    void passOver(const std::filesystem::path& file, std::string reason) const;
    std::filesystem::path folder_;
    mutable std::mutex passedOverMutex_;
    mutable std::vector<ScanWarning> passedOver_;
};

}  // namespace korvel

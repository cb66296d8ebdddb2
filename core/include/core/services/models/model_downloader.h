#pragma once

// Fetches one model file over HTTPS (certificates and host names verified) through libcurl,
// reporting progress, honouring a cancel from any thread, checking an optional SHA-256 digest
// and moving the file into place only when it is complete and accepted. The body is written
// to a hidden "model-download-<UUID>" file beside the destination, so the final rename never
// crosses file systems; an earlier file at the destination stays until that rename.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "core/services/models/model_storage.h"

namespace korvel {

class ModelDownloader {
  public:
    struct Options {
        // Plain HTTP to 127.0.0.1 only; for local test servers. Everything else needs HTTPS.
        bool allowLoopbackHTTP = false;
        long stallTimeoutSeconds = 60;    // longest wait for further data
        long totalTimeoutSeconds = 3600;  // longest time the whole transfer may take
        // The largest file accepted; a longer one fails as downloadFailed, nothing stored.
        uint64_t maxFileBytes = uint64_t{2} << 30;
    };
    using Progress = std::function<void(double fraction)>;

    ModelDownloader() = default;
    explicit ModelDownloader(Options options) : options_(options) {}
    ModelDownloader(const ModelDownloader&) = delete;
    ModelDownloader& operator=(const ModelDownloader&) = delete;

    // Blocks until the file is at `destination` and returns it, or throws ModelDownloadError:
    // invalidURL (not HTTPS), downloadFailed (network, time-out), invalidResponse (an HTTP
    // status outside 200–299), checksumMismatch, writeFailed, cancelled. Only one download
    // runs on a downloader at a time. `progress` runs on the downloading thread, with the
    // fraction transferred when the server announced a length.
    std::filesystem::path download(const std::string& url,
                                   const std::filesystem::path& destination,
                                   const std::optional<std::string>& expectedSHA256,
                                   const Progress& progress);

    // Stops the running download (from any thread); it then fails with `cancelled` at once,
    // nothing stored. A cancel before the downloader's first download starts stops that
    // download as it starts; one after a download has ended does nothing. A cancel and the
    // move into place exclude each other: the download either ends `cancelled` with nothing
    // stored or has already stored its file.
    void cancel();

    // Whether the address is one this downloader fetches (HTTPS, or loopback HTTP when allowed).
    bool acceptsURL(const std::string& url) const;

  private:
    // Fetches `url` into `partial`, the file that becomes `destination`; a write the disk
    // refuses is reported under `destination`'s name with the system's reason.
    void transfer(const std::string& url, const std::filesystem::path& partial,
                  const std::filesystem::path& destination, const Progress& progress);

    enum class Phase { unused, running, ended };

    Options options_;
    std::atomic<bool> cancelled_{false};
    std::mutex wakeMutex_;  // guards wake_, phase_ and the move into place
    void* wake_ = nullptr;  // the running transfer's libcurl multi handle
    Phase phase_ = Phase::unused;
};

}  // namespace korvel

#include "core/services/models/model_downloader.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <system_error>

#include "core/platform/file_writes.h"
#include "core/platform/http_client.h"
#include "core/platform/uuid.h"
#include "platform/curl_library.h"

namespace korvel {

namespace fs = std::filesystem;

namespace {

struct CurlGlobal {
    CurlGlobal() { lazy::http().curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// False when libcurl cannot be loaded (lazy::curl().problem() says why).
bool ensureCurl() {
    if (!lazy::curl().load()) return false;
    static const CurlGlobal global;
    return true;
}

struct TransferState {
    int fd = -1;
    int writeError = 0;  // errno of the write the disk refused
    const ModelDownloader::Progress* progress = nullptr;
    curl_off_t lastReported = -1;
    uint64_t maxBytes = 0;
    uint64_t written = 0;
    bool tooLarge = false;
};

size_t writeBody(char* data, size_t size, size_t count, void* user) {
    auto* state = static_cast<TransferState*>(user);
    const size_t bytes = size * count;
    if (bytes > state->maxBytes - state->written) {
        state->tooLarge = true;
        return 0;
    }
    state->written += bytes;
    if (!writeAllTo(state->fd, data, bytes)) {
        state->writeError = errno;
        return 0;  // makes libcurl stop with a write error
    }
    return bytes;
}

int reportProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* state = static_cast<TransferState*>(user);
    if (total >= 1 && now != state->lastReported && *state->progress) {
        state->lastReported = now;
        (*state->progress)(static_cast<double>(now) / static_cast<double>(total));
    }
    return 0;
}

// The partial file's descriptor, closed once.
struct PartialFile {
    int fd = -1;
    ~PartialFile() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

bool ModelDownloader::acceptsURL(const std::string& url) const {
    if (!ensureCurl()) {
        throw ModelDownloadError::downloadFailed("HTTP is not available: " + lazy::curl().problem());
    }
    const auto parts = parseURL(url);
    if (!parts || parts->host.empty()) return false;
    if (parts->scheme == "https") return true;
    return options_.allowLoopbackHTTP && parts->scheme == "http" && parts->host == "127.0.0.1";
}

void ModelDownloader::cancel() {
    std::lock_guard lock(wakeMutex_);
    // After a download has ended there is nothing to stop; before the first one starts the
    // cancel is kept, so a download asked for and cancelled at once never runs.
    if (phase_ == Phase::ended) return;
    cancelled_ = true;
    if (wake_ != nullptr) lazy::http().curl_multi_wakeup(static_cast<CURLM*>(wake_));
}

void ModelDownloader::transfer(const std::string& url, const fs::path& partial,
                               const fs::path& destination, const Progress& progress) {
    PartialFile file{::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
    if (file.fd < 0)
        throw ModelDownloadError::writeFailed("cannot write " + destination.string() + ": " +
                                              systemReason(errno));
    TransferState state{file.fd, 0, &progress, -1, options_.maxFileBytes};
    if (!ensureCurl()) {
        throw ModelDownloadError::downloadFailed("HTTP is not available: " + lazy::curl().problem());
    }

    const lazy::CurlFunctions& curl = lazy::http();
    std::unique_ptr<CURL, decltype(curl.curl_easy_cleanup)> easy(curl.curl_easy_init(),
                                                                 curl.curl_easy_cleanup);
    std::unique_ptr<CURLM, decltype(curl.curl_multi_cleanup)> multi(curl.curl_multi_init(),
                                                                    curl.curl_multi_cleanup);
    if (!easy || !multi) throw ModelDownloadError::downloadFailed("cannot start the transfer");
    char errorText[CURL_ERROR_SIZE] = {};
    const char* protocols = options_.allowLoopbackHTTP ? "https,http" : "https";
    CURL* e = easy.get();
    lazy::http().curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    lazy::http().curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, protocols);
    lazy::http().curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    lazy::http().curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    lazy::http().curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    lazy::http().curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    lazy::http().curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    lazy::http().curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    lazy::http().curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, options_.stallTimeoutSeconds);
    lazy::http().curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, options_.stallTimeoutSeconds);
    lazy::http().curl_easy_setopt(e, CURLOPT_TIMEOUT, options_.totalTimeoutSeconds);
    // An announced length over the bound is refused before the body is read.
    lazy::http().curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE,
                                  static_cast<curl_off_t>(options_.maxFileBytes));
    lazy::http().curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, writeBody);
    lazy::http().curl_easy_setopt(e, CURLOPT_WRITEDATA, &state);
    lazy::http().curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    lazy::http().curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, reportProgress);
    lazy::http().curl_easy_setopt(e, CURLOPT_XFERINFODATA, &state);
    lazy::http().curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorText);
    lazy::http().curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    lazy::http().curl_multi_add_handle(multi.get(), e);
    {
        std::lock_guard lock(wakeMutex_);
        wake_ = multi.get();
    }
    struct Detach {
        ModelDownloader* self;
        CURLM* multi;
        CURL* easy;
        ~Detach() {
            std::lock_guard lock(self->wakeMutex_);
            self->wake_ = nullptr;
            lazy::http().curl_multi_remove_handle(multi, easy);
        }
    } detach{this, multi.get(), e};

    int running = 1;
    CURLcode result = CURLE_OK;
    while (running > 0) {
        if (cancelled_) throw ModelDownloadError::cancelled();
        if (lazy::http().curl_multi_perform(multi.get(), &running) != CURLM_OK) break;
        if (running > 0) lazy::http().curl_multi_poll(multi.get(), nullptr, 0, 100, nullptr);
    }
    if (cancelled_) throw ModelDownloadError::cancelled();
    int left = 0;
    while (CURLMsg* message = lazy::http().curl_multi_info_read(multi.get(), &left)) {
        if (message->msg == CURLMSG_DONE) result = message->data.result;
    }
    if (state.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        throw ModelDownloadError::downloadFailed("the file is larger than the " +
                                                 std::to_string(options_.maxFileBytes) +
                                                 " bytes this model can be");
    }
    if (state.writeError != 0) {
        throw ModelDownloadError::writeFailed("cannot write " + destination.string() + ": " +
                                              systemReason(state.writeError));
    }
    // A file system that writes on close (a network share) may refuse the data only now.
    const int closed = ::close(file.fd);
    file.fd = -1;
    if (closed != 0) {
        throw ModelDownloadError::writeFailed("cannot write " + destination.string() + ": " +
                                              systemReason(errno));
    }
    if (result != CURLE_OK) {
        // After a redirect the server that failed is the one last asked.
        const char* last = nullptr;
        lazy::http().curl_easy_getinfo(e, CURLINFO_EFFECTIVE_URL, &last);
        throw ModelDownloadError::downloadFailed(
            transportFailureMessage(result, last != nullptr ? std::string_view(last) : std::string_view(url), errorText));
    }
    long status = 0;
    lazy::http().curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) throw ModelDownloadError::invalidResponse(status);
}

fs::path ModelDownloader::download(const std::string& url, const fs::path& destination,
                                   const std::optional<std::string>& expectedSHA256,
                                   const Progress& progress) {
    {
        std::lock_guard lock(wakeMutex_);
        // A cancel kept from before the first download stops it; one that stopped an earlier
        // download is spent.
        if (phase_ == Phase::ended) cancelled_ = false;
        phase_ = Phase::running;
    }
    struct EndPhase {
        ModelDownloader* self;
        ~EndPhase() {
            std::lock_guard lock(self->wakeMutex_);
            self->phase_ = Phase::ended;
        }
    } endPhase{this};
    if (cancelled_) throw ModelDownloadError::cancelled();
    if (!acceptsURL(url)) throw ModelDownloadError::invalidURL();
    std::error_code error;
    fs::create_directories(destination.parent_path(), error);
    const fs::path partial =
        destination.parent_path() / (".model-download-" + Uuid::random().toString());
    struct RemovePartial {
        const fs::path& path;
        ~RemovePartial() {
            std::error_code ignored;
            fs::remove(path, ignored);
        }
    } cleanup{partial};

    transfer(url, partial, destination, progress);
    if (expectedSHA256 && !expectedSHA256->empty() &&
        !ModelStorage::verifySHA256(partial, *expectedSHA256)) {
        throw ModelDownloadError::checksumMismatch();
    }
    // The cancel and the move into place exclude each other: a cancel that comes first stores
    // nothing, and one that comes after finds the download ended.
    std::lock_guard lock(wakeMutex_);
    if (cancelled_) throw ModelDownloadError::cancelled();
    // A rename replaces an earlier file in one step: readers see the old model or the new.
    fs::rename(partial, destination, error);
    if (error) throw ModelDownloadError::writeFailed(error.message());
    phase_ = Phase::ended;
    return destination;
}

}  // namespace korvel

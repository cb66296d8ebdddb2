#include "core/services/scan/scan_result_store.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "core/services/scan/scan_threads.h"
#include "core/utilities/app_storage_helper.h"

namespace fs = std::filesystem;

namespace korvel {
namespace {

// The file: this line, then the format's version and the sizes of the key, the replay and the
// result as numbers of eight bytes, then those three parts.
constexpr std::string_view kMagic = "KorvelSync scan result\n";
constexpr uint64_t kFormatVersion = 1;
constexpr uint64_t kHeaderBytes = kMagic.size() + 4 * sizeof(uint64_t);
constexpr uint64_t kResultBytesAt = kMagic.size() + 3 * sizeof(uint64_t);
constexpr std::string_view kSuffix = ".scan";
constexpr std::string_view kTemporaryPrefix = ".writing-";
// A file being written that was left by a run that ended on the way.
constexpr auto kLeftoverAge = std::chrono::hours(1);

void appendNumber(std::string& out, uint64_t value) {
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    out.append(bytes, sizeof value);
}

void appendText(std::string& out, std::string_view text) {
    appendNumber(out, text.size());
    out.append(text);
}

// Reads what appendNumber and appendText wrote; a read past the end fails every read after it.
class ByteReader {
  public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

    uint64_t number() {
        uint64_t value = 0;
        if (bytes_.size() < sizeof value) return fail();
        std::memcpy(&value, bytes_.data(), sizeof value);
        bytes_.remove_prefix(sizeof value);
        return value;
    }
    std::string text() {
        const uint64_t size = number();
        if (failed_ || size > bytes_.size()) return fail(), std::string();
        std::string text(bytes_.substr(0, size));
        bytes_.remove_prefix(size);
        return text;
    }
    bool whole() const { return !failed_ && bytes_.empty(); }
    bool failed() const { return failed_; }

  private:
    uint64_t fail() {
        failed_ = true;
        bytes_ = {};
        return 0;
    }
    std::string_view bytes_;
    bool failed_ = false;
};

std::string replayBytes(const ScanReplay& replay) {
    std::string out;
    appendNumber(out, replay.progress.size());
    for (const ScanProgress& step : replay.progress) {
        appendText(out, step.phase);
        appendNumber(out, static_cast<uint64_t>(step.current));
        appendNumber(out, static_cast<uint64_t>(step.total));
    }
    appendNumber(out, replay.warnings.size());
    for (const ScanWarning& warning : replay.warnings) {
        appendText(out, warning.path.native());
        appendText(out, warning.message);
    }
    return out;
}

std::optional<ScanReplay> replayOf(std::string_view bytes) {
    ByteReader reader(bytes);
    ScanReplay replay;
    // Counts are checked against what is left, so a damaged count reserves nothing.
    for (uint64_t n = reader.number(); n > 0 && !reader.failed(); --n) {
        ScanProgress step;
        step.phase = reader.text();
        step.current = static_cast<int64_t>(reader.number());
        step.total = static_cast<int64_t>(reader.number());
        replay.progress.push_back(std::move(step));
    }
    for (uint64_t n = reader.number(); n > 0 && !reader.failed(); --n) {
        fs::path path = reader.text();
        replay.warnings.push_back({std::move(path), reader.text()});
    }
    if (!reader.whole()) return std::nullopt;
    return replay;
}

void appendState(std::string& out, const std::optional<FileState>& state) {
    if (!state) {
        appendNumber(out, ~uint64_t{0});
        return;
    }
    for (const uint64_t value :
         {state->device, state->inode, state->size, static_cast<uint64_t>(state->modifiedSeconds),
          static_cast<uint64_t>(state->modifiedNanoseconds),
          static_cast<uint64_t>(state->changedSeconds),
          static_cast<uint64_t>(state->changedNanoseconds)})
        appendNumber(out, value);
}

// The states of `files` into `out`.
void appendStates(std::string& out, std::span<const fs::path> files) {
    FolderStateReader reader;
    for (const fs::path& file : files) appendState(out, reader.read(file));
}

bool writeAll(int fd, std::string_view bytes, uint64_t at) {
    while (!bytes.empty()) {
        const ssize_t wrote = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(wrote));
        at += static_cast<uint64_t>(wrote);
    }
    return true;
}

bool readAll(int fd, char* into, uint64_t bytes, uint64_t at) {
    while (bytes > 0) {
        const ssize_t got = ::pread(fd, into, bytes, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        into += got;
        bytes -= static_cast<uint64_t>(got);
        at += static_cast<uint64_t>(got);
    }
    return true;
}

}  // namespace

// ---- Key ------------------------------------------------------------------------------------

void ScanResultKey::addText(std::string_view text) { appendText(bytes_, text); }

void ScanResultKey::addNumber(uint64_t value) { appendNumber(bytes_, value); }

void ScanResultKey::addPaths(std::span<const fs::path> paths) {
    appendNumber(bytes_, paths.size());
    for (const fs::path& path : paths) appendText(bytes_, path.native());
}

void ScanResultKey::addProgram(std::string_view version) {
    appendText(bytes_, version);
    appendState(bytes_, fileStateOf("/proc/self/exe"));
}

void ScanResultKey::addLocalTimeZone() {
    const char* zone = std::getenv("TZ");
    appendText(bytes_, zone != nullptr ? std::string_view(zone) : std::string_view("\0", 1));
    appendState(bytes_, fileStateOf("/etc/localtime"));
}

void ScanResultKey::addState(const std::optional<FileState>& state) { appendState(bytes_, state); }

void ScanResultKey::addBytes(std::string_view bytes) { bytes_.append(bytes); }

// In parts of a hundred files or so, taken in turn by the pool's threads and the caller; each
// part is joined in its place.
constexpr size_t kFilesPerStatesPart = 128;

FileStatesReading::FileStatesReading(std::span<const fs::path> files)
    : FileStatesReading({files}) {}

FileStatesReading::FileStatesReading(std::initializer_list<std::span<const fs::path>> lists) {
    for (const std::span<const fs::path> list : lists)
        for (size_t begin = 0; begin < list.size(); begin += kFilesPerStatesPart)
            files_.push_back(list.subspan(begin, std::min(kFilesPerStatesPart, list.size() - begin)));
    parts_.resize(files_.size());
    ScanThreadPool* pool = sharedScanThreadPool();
    if (parts_.size() <= 1 || pool == nullptr) return;
    try {
        helpers_.emplace(pool->run(std::min<size_t>(parts_.size() - 1, 3), [this] { work(); }));
    } catch (const std::system_error&) {
        // No thread to spare: the caller reads them all.
    }
}

FileStatesReading::~FileStatesReading() {
    next_ = parts_.size();
    helpers_.reset();
}

void FileStatesReading::work() {
    for (size_t p = next_.fetch_add(1); p < parts_.size(); p = next_.fetch_add(1))
        appendStates(parts_[p], files_[p]);
}

std::string FileStatesReading::take() {
    work();
    helpers_.reset();  // every part taken is read
    std::string out;
    size_t size = 0;
    for (const std::string& part : parts_) size += part.size();
    out.reserve(size);
    for (const std::string& part : parts_) out += part;
    return out;
}

void ScanReplay::record(const ScanProgress& step) {
    if (!progress.empty() && progress.back().phase == step.phase) {
        progress.back() = step;
    } else {
        progress.push_back(step);
    }
}

// ---- A stored result ------------------------------------------------------------------------

StoredScanResult::StoredScanResult(StoredScanResult&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      offset_(other.offset_),
      resultBytes_(other.resultBytes_),
      replay_(std::move(other.replay_)) {}

StoredScanResult::~StoredScanResult() {
    if (fd_ >= 0) ::close(fd_);
}

void StoredScanResult::copyResultTo(int output) const {
    off_t at = static_cast<off_t>(offset_);
    uint64_t left = resultBytes_;
    bool copied = true;
    // The system copies from the file's cached pages; an output it cannot copy to that way
    // takes the text read and written in pieces.
    bool bySystem = true;
    std::vector<char> buffer;
    while (left > 0) {
        if (bySystem) {
            const ssize_t sent = ::sendfile(output, fd_, &at, left);
            if (sent > 0) {
                left -= static_cast<uint64_t>(sent);
                continue;
            }
            if (sent < 0 && errno == EINTR) continue;
            if (sent < 0 && (errno == EINVAL || errno == ENOSYS) && left == resultBytes_) {
                bySystem = false;
                continue;
            }
            copied = false;
            break;
        }
        if (buffer.empty()) buffer.resize(size_t{1} << 16);
        const size_t want = static_cast<size_t>(std::min<uint64_t>(left, buffer.size()));
        if (!readAll(fd_, buffer.data(), want, static_cast<uint64_t>(at))) {
            copied = false;
            break;
        }
        std::string_view piece(buffer.data(), want);
        while (!piece.empty()) {
            const ssize_t wrote = ::write(output, piece.data(), piece.size());
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) break;
            piece.remove_prefix(static_cast<size_t>(wrote));
        }
        if (!piece.empty()) {
            copied = false;
            break;
        }
        at += static_cast<off_t>(want);
        left -= want;
    }
    if (!copied) {
        const int cause = errno;
        throw std::runtime_error(std::string("cannot write the result: ") +
                                 (cause != 0 ? std::strerror(cause) : "output error"));
    }
}

// ---- Store ----------------------------------------------------------------------------------

std::optional<fs::path> ScanResultStore::standardFolder() {
    return AppStorageHelper::trustedCacheFolder("ScanResults");
}

std::string ScanResultStore::nameFor(std::string_view folders) {
    static constexpr char kDigits[] = "0123456789abcdef";
    uint64_t hash = std::hash<std::string_view>()(folders);
    std::string name(16, '0');
    for (size_t i = 16; i-- > 0; hash >>= 4) name[i] = kDigits[hash & 0xF];
    return name;
}

std::optional<StoredScanResult> ScanResultStore::find(std::string_view name,
                                                      std::string_view key) const {
    return find(name, key, [] { return std::string(); });
}

std::optional<StoredScanResult> ScanResultStore::find(
    std::string_view name, std::string_view head, const std::function<std::string()>& tail) const {
    const fs::path file = folder_ / (std::string(name) + std::string(kSuffix));
    // Not through a link, and without waiting for a writer: a FIFO or a link at the file's
    // place is passed over, and said so.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    struct stat info {};
    if (fd < 0) {
        if (errno == ELOOP && ::lstat(file.c_str(), &info) == 0)
            passOver(file, "it is a symbolic link, not a regular file");
        return std::nullopt;
    }
    const auto refuse = [fd] {
        ::close(fd);
        return std::nullopt;
    };
    if (::fstat(fd, &info) != 0) return refuse();
    if (!S_ISREG(info.st_mode)) {
        passOver(file, S_ISDIR(info.st_mode)    ? "it is a folder, not a regular file"
                       : S_ISFIFO(info.st_mode) ? "it is a FIFO, not a regular file"
                                                : "it is not a regular file");
        return refuse();
    }
    char header[kHeaderBytes];
    if (!readAll(fd, header, kHeaderBytes, 0) || std::string_view(header, kMagic.size()) != kMagic)
        return refuse();
    uint64_t numbers[4];
    std::memcpy(numbers, header + kMagic.size(), sizeof numbers);
    const auto [version, keyBytes, replaySize, resultBytes] = numbers;
    const auto size = static_cast<uint64_t>(info.st_size);
    // Each part within the file, and the parts filling it exactly.
    if (version != kFormatVersion || keyBytes < head.size() || keyBytes > size ||
        replaySize > size || resultBytes > size ||
        kHeaderBytes + keyBytes + replaySize + resultBytes != size)
        return refuse();
    std::string stored(keyBytes + replaySize, '\0');
    if (!readAll(fd, stored.data(), stored.size(), kHeaderBytes) ||
        std::string_view(stored).substr(0, head.size()) != head ||
        std::string_view(stored).substr(head.size(), keyBytes - head.size()) != tail())
        return refuse();
    std::optional<ScanReplay> replay = replayOf(std::string_view(stored).substr(keyBytes));
    if (!replay) return refuse();
    return StoredScanResult(fd, kHeaderBytes + keyBytes + replaySize, resultBytes,
                            std::move(*replay));
}

// The writer's own thread and what it is handed.
struct ScanResultStore::Writer::Work {
    const ScanResultStore* store = nullptr;
    std::string name;
    std::string head;  // everything before the result, its size still 0

    // Pieces are gathered into blocks of about kBlockBytes on the caller's side: the thread writes
    // a block at a time (a write a piece cost a result of 10,000 recordings some 1,400 calls).
    static constexpr size_t kBlockBytes = size_t{1} << 20;
    std::string gathering;  // the caller's

    std::mutex mutex;  // guards the members below
    std::condition_variable wake;
    std::deque<std::string> pieces;
    std::vector<std::string> spare;  // blocks written, their room kept for the next
    bool ended = false;      // nothing more is handed over
    bool abandoned = false;  // and nothing is kept
    bool placed = false;     // the file is in its place
    std::thread thread;

    void run();
};

void ScanResultStore::Writer::Work::run() {
    std::error_code error;
    fs::create_directories(store->folder_, error);
    std::string temporary =
        (store->folder_ / (std::string(kTemporaryPrefix) + name + "-XXXXXX")).native();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    bool ok = fd >= 0 && writeAll(fd, head, 0);
    uint64_t at = head.size();
    std::unique_lock lock(mutex);
    while (true) {
        wake.wait(lock, [this] { return ended || !pieces.empty(); });
        if (pieces.empty()) break;
        std::string piece = std::move(pieces.front());
        pieces.pop_front();
        lock.unlock();
        if (ok) ok = writeAll(fd, piece, at);
        at += piece.size();
        piece.clear();
        lock.lock();
        spare.push_back(std::move(piece));
    }
    const bool keep = ok && !abandoned;
    lock.unlock();
    if (fd < 0) return;
    std::string size;
    appendNumber(size, at - head.size());
    const bool whole = keep && writeAll(fd, size, kResultBytesAt);
    ::close(fd);
    const fs::path file = store->folder_ / (name + std::string(kSuffix));
    if (!whole || ::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return;
    }
    store->prune();
    lock.lock();
    placed = true;
}

ScanResultStore::Writer ScanResultStore::write(std::string_view name, std::string_view key,
                                               const ScanReplay& replay) const {
    auto work = std::make_unique<Writer::Work>();
    work->store = this;
    work->name = name;
    const std::string replayText = replayBytes(replay);
    work->head = std::string(kMagic);
    appendNumber(work->head, kFormatVersion);
    appendNumber(work->head, key.size());
    appendNumber(work->head, replayText.size());
    appendNumber(work->head, 0);  // the result's size, written when it is whole
    work->head.append(key);
    work->head.append(replayText);
    Writer::Work* const running = work.get();
    try {
        work->thread = std::thread([running] { running->run(); });
    } catch (const std::system_error&) {
        // No thread: nothing is kept.
        work->ended = work->abandoned = true;
    }
    return Writer(std::move(work));
}

ScanResultStore::Writer::Writer(std::unique_ptr<Work> work) : work_(std::move(work)) {}

ScanResultStore::Writer::Writer(Writer&& other) noexcept = default;

ScanResultStore::Writer::~Writer() {
    if (!work_ || !work_->thread.joinable()) return;
    {
        std::lock_guard lock(work_->mutex);
        work_->ended = work_->abandoned = true;
    }
    work_->wake.notify_one();
    work_->thread.join();
}

void ScanResultStore::Writer::append(std::string_view piece) {
    if (!work_) return;
    std::string& block = work_->gathering;
    if (block.capacity() < Work::kBlockBytes) block.reserve(Work::kBlockBytes);
    block.append(piece);
    if (block.size() >= Work::kBlockBytes) handOver();
}

void ScanResultStore::Writer::handOver() {
    std::string& block = work_->gathering;
    if (block.empty()) return;
    {
        std::lock_guard lock(work_->mutex);
        if (work_->ended) {
            block.clear();
            return;
        }
        work_->pieces.push_back(std::move(block));
        block.clear();
        if (!work_->spare.empty()) {
            block = std::move(work_->spare.back());
            work_->spare.pop_back();
        }
    }
    work_->wake.notify_one();
}

bool ScanResultStore::Writer::commit() {
    if (!work_ || !work_->thread.joinable()) return false;
    handOver();
    {
        std::lock_guard lock(work_->mutex);
        work_->ended = true;
    }
    work_->wake.notify_one();
    work_->thread.join();
    return work_->placed;
}

void ScanResultStore::passOver(const fs::path& file, std::string reason) const {
    std::lock_guard lock(passedOverMutex_);
    passedOver_.push_back({file, "kept scan result passed over: " + std::move(reason)});
}

std::vector<ScanWarning> ScanResultStore::takePassedOver() {
    std::lock_guard lock(passedOverMutex_);
    return std::exchange(passedOver_, {});
}

void ScanResultStore::prune() const {
    struct Kept {
        fs::path path;
        fs::file_time_type time;
    };
    std::vector<Kept> kept;
    std::error_code error;
    const auto now = fs::file_time_type::clock::now();
    for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().native();
        std::error_code timeError;
        const fs::file_time_type time = it->last_write_time(timeError);
        if (timeError) continue;
        if (name.starts_with(kTemporaryPrefix)) {
            if (now - time > kLeftoverAge) fs::remove(it->path(), timeError);
        } else if (name.ends_with(kSuffix)) {
            kept.push_back({it->path(), time});
        }
    }
    if (kept.size() <= kKept) return;
    std::sort(kept.begin(), kept.end(),
              [](const Kept& a, const Kept& b) { return a.time > b.time; });
    for (size_t i = kKept; i < kept.size(); ++i) fs::remove(kept[i].path, error);
}

}  // namespace korvel

#include "core/platform/file_access.h"
#include "core/platform/file_writes.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace korvel {

FileState fileStateOf(const struct ::stat& info) {
    return FileState{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                     static_cast<uint64_t>(info.st_size), info.st_mtim.tv_sec,
                     info.st_mtim.tv_nsec, info.st_ctim.tv_sec, info.st_ctim.tv_nsec};
}

std::optional<FileState> fileStateOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return fileStateOf(info);
}

std::optional<FileState> fileStateOf(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return std::nullopt;
    return fileStateOf(info);
}

FolderStateReader::~FolderStateReader() {
    if (folder_ >= 0) ::close(folder_);
}

std::optional<FileState> FolderStateReader::read(const std::filesystem::path& path) {
    const std::string& text = path.native();
    const size_t slash = text.rfind('/');
    // A name at the top of the tree, or none after the last separator: asked as it is.
    if (slash == std::string::npos || slash == 0 || slash + 1 == text.size())
        return fileStateOf(path);
    const std::string_view parent(text.data(), slash);
    if (!opened_ || parent != folderPath_) {
        if (folder_ >= 0) ::close(folder_);
        folderPath_.assign(parent);
        folder_ = ::open(folderPath_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        opened_ = true;
    }
    if (folder_ < 0) return fileStateOf(path);
    struct stat info {};
    if (::fstatat(folder_, text.c_str() + slash + 1, &info, 0) != 0) return std::nullopt;
    return fileStateOf(info);
}
namespace {

// One look at a path that may not be answered: its answer once the file system gives it.
struct PendingLook {
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<std::chrono::steady_clock::time_point> asked;  // when the thread asked
    std::optional<std::filesystem::file_type> type;
};

// How long a look's thread may take to be given a processor at all. The limit a caller names is
// the file system's: on a machine too busy to start the thread at once, a local folder is not a
// silent share.
constexpr std::chrono::seconds kLookStartLimit{5};

// The looks still waiting for their file system, by path. Never destroyed: a look that is never
// answered outlives every static object, and is ended with the process.
struct PendingLooks {
    std::mutex mutex;
    std::map<std::filesystem::path, std::shared_ptr<PendingLook>> byPath;
};
PendingLooks& pendingLooks() {
    static auto* looks = new PendingLooks;
    return *looks;
}

std::string typeName(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISREG(mode)) return "a regular file";
    return "not a regular file";
}

std::string sizeText(uint64_t bytes) {
    if (bytes >= (1ull << 20) && bytes % (1ull << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

// A planned failure of a write (see write_faults::failNthWrite).
struct WriteFault {
    std::mutex mutex;
    uint64_t countdown = 0;
    int error = 0;
    bool lasting = false;
    bool failing = false;
};
std::atomic<bool> writeFaultArmed{false};
WriteFault& writeFault() {
    static auto* fault = new WriteFault;  // never destroyed: writes may run while the process ends
    return *fault;
}

// A test run of a program may start with a failing write (see write_faults::failNthWrite).
void armWriteFaultFromEnvironment() {
    const char* setting = std::getenv("KORVEL_FAIL_WRITE");
    if (setting == nullptr) return;
    const std::string_view text = setting;
    uint64_t nth = 0;
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), nth);
    if (problem != std::errc()) return;
    std::string_view rest(end, static_cast<size_t>(text.data() + text.size() - end));
    const bool lasting = rest.starts_with('+');
    if (lasting) rest.remove_prefix(1);
    if (!rest.starts_with(':')) return;
    rest.remove_prefix(1);
    static const std::map<std::string_view, int> names{
        {"ENOSPC", ENOSPC}, {"EIO", EIO}, {"EDQUOT", EDQUOT}, {"EFBIG", EFBIG}, {"EROFS", EROFS}};
    if (const auto named = names.find(rest); named != names.end()) write_faults::failNthWrite(nth, named->second, lasting);
}

// The error the write about to be made is to fail with; 0 when it goes through.
int plannedWriteFailure() {
    static std::once_flag fromEnvironment;
    std::call_once(fromEnvironment, armWriteFaultFromEnvironment);
    if (!writeFaultArmed.load(std::memory_order_acquire)) return 0;
    WriteFault& fault = writeFault();
    std::lock_guard lock(fault.mutex);
    if (fault.failing) return fault.error;
    if (fault.countdown == 0 || --fault.countdown > 0) return 0;
    if (fault.lasting) {
        fault.failing = true;
    } else {
        writeFaultArmed.store(false, std::memory_order_release);
    }
    return fault.error;
}

[[noreturn]] void failReading(const std::filesystem::path& file, const std::string& reason) {
    throw FileReadError(file, reason);
}

}  // namespace

std::string readRegularFile(const std::filesystem::path& file, uint64_t maxBytes) {
    // The type is checked before opening: opening a FIFO waits for a writer, and opening a
    // device can have effects of its own.
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) failReading(file, std::strerror(errno));
    if (!S_ISREG(info.st_mode)) failReading(file, "it is " + typeName(info.st_mode) + ", not a regular file");
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) failReading(file, std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // The file may have been swapped between the check and the opening.
    if (::fstat(fd, &info) != 0) failReading(file, std::strerror(errno));
    if (!S_ISREG(info.st_mode)) failReading(file, "it is " + typeName(info.st_mode) + ", not a regular file");
    const auto tooLarge = [&] {
        failReading(file, "it is larger than " + sizeText(maxBytes) + ", more than such a file holds");
    };
    if (static_cast<uint64_t>(info.st_size) > maxBytes) tooLarge();
    std::string text;
    text.resize(static_cast<size_t>(info.st_size));
    size_t filled = 0;
    for (;;) {
        // One byte of room beyond the bound tells a file that grew past it.
        if (filled == text.size()) {
            if (text.size() > maxBytes) tooLarge();
            text.resize(std::min<uint64_t>(maxBytes + 1, std::max<uint64_t>(text.size() * 2, 4096)));
        }
        const ssize_t got = ::read(fd, text.data() + filled, text.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            failReading(file, std::strerror(errno));
        }
        if (got == 0) break;
        filled += static_cast<size_t>(got);
    }
    if (filled > maxBytes) tooLarge();
    text.resize(filled);
    return text;
}

std::optional<std::string> outputProblem(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return std::nullopt;  // a new path (or a dangling link)
    if (S_ISREG(info.st_mode)) return std::nullopt;
    return "it is " + typeName(info.st_mode) + ", not a regular file, and is not replaced";
}

std::optional<std::string> outputFolderProblem(const std::filesystem::path& out) {
    namespace fs = std::filesystem;
    // A link to a file is written through: the file it leads to is replaced, in its folder.
    fs::path file = out;
    std::error_code error;
    if (fs::is_symlink(out, error)) {
        if (fs::path target = fs::canonical(out, error); !error) file = std::move(target);
    }
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    // Missing folders are made when the file is written: the nearest one there must take them.
    fs::path existing = folder;
    struct stat info {};
    int cause = 0;
    while (::stat(existing.c_str(), &info) != 0) {
        cause = errno;
        fs::path above = existing.parent_path();
        if (above.empty()) above = ".";
        if ((cause != ENOENT && cause != ENOTDIR) || above == existing) break;
        existing = std::move(above);
        cause = 0;
    }
    const std::string named = "its folder '" + folder.string() + "' ";
    const std::string where =
        existing == folder ? named : named + "cannot be made: '" + existing.string() + "' ";
    const auto reason = [](int code) {
        return std::error_code(code, std::generic_category()).message();
    };
    if (cause != 0) return where + "cannot be reached: " + reason(cause);
    if (!S_ISDIR(info.st_mode))
        return where + (S_ISREG(info.st_mode) ? "is a file, not a folder" : "is not a folder");
    if (::faccessat(AT_FDCWD, existing.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return where + "is not writable: " + reason(errno);
    // The permission bits do not bind the superuser, and some folders take no file from anyone:
    // a trial file says what the write would meet.
    static std::atomic<uint64_t> trials{0};
    const fs::path trial = existing / (".korvelsync-trial-" + std::to_string(::getpid()) + "-" +
                                       std::to_string(trials.fetch_add(1)));
    const int fd = ::open(trial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int refused = errno;
        if (refused == EEXIST) return std::nullopt;  // a file can be made there
        if (refused == EACCES || refused == EPERM || refused == EROFS)
            return where + "is not writable: " + reason(refused);
        return where + "takes no new file (" + reason(refused) + ")";
    }
    ::close(fd);
    ::unlink(trial.c_str());
    return std::nullopt;
}

std::string systemReason(int error) { return std::error_code(error, std::generic_category()).message(); }

PartialWrite openPartialWrite(const std::filesystem::path& target) {
    static std::atomic<uint64_t> counter{0};
    removeLeftoversOfDeadProcesses(target.parent_path(), target.filename().string() + ".partial-");
    PartialWrite partial;
    partial.path = target;
    partial.path += ".partial-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    partial.fd = ::open(partial.path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    return partial;
}

bool writeAllTo(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    size_t left = size;
    // A disk that fills in the middle of a write takes part of it, then nothing more.
    const int planned = plannedWriteFailure();
    if (planned != 0) left /= 2;
    while (left > 0) {
        const ssize_t written = ::write(fd, bytes, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += written;
        left -= static_cast<size_t>(written);
    }
    if (planned != 0) {
        errno = planned;
        return false;
    }
    return true;
}

namespace write_faults {

void failNthWrite(uint64_t nth, int error, bool lasting) {
    WriteFault& fault = writeFault();
    std::lock_guard lock(fault.mutex);
    fault.countdown = nth;
    fault.error = error;
    fault.lasting = lasting;
    fault.failing = false;
    writeFaultArmed.store(nth > 0, std::memory_order_release);
}

}  // namespace write_faults

bool isSameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    struct stat first {}, second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool processIsRunning(int64_t pid) {
    if (pid <= 0 || pid > INT32_MAX) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

void removeLeftoversOfDeadProcesses(const std::filesystem::path& folder, std::string_view prefix,
                                    char separator) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> dead;
    while (const dirent* item = ::readdir(dir)) {
        const std::string_view name = item->d_name;
        if (!name.starts_with(prefix)) continue;
        const std::string_view rest = name.substr(prefix.size());
        int64_t pid = 0;
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
        if (error != std::errc() || end == rest.data() + rest.size() || *end != separator)
            continue;
        if (pid != ::getpid() && pid > 0 && !processIsRunning(pid)) dead.emplace_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : dead) {
        std::error_code ignored;
        std::filesystem::remove_all(folder / name, ignored);
    }
}

std::optional<std::filesystem::file_type> typeWithin(const std::filesystem::path& path,
                                                     std::chrono::milliseconds within) {
    PendingLooks& looks = pendingLooks();
    auto look = std::make_shared<PendingLook>();
    {
        std::lock_guard lock(looks.mutex);
        if (!looks.byPath.try_emplace(path, look).second) return std::nullopt;
    }
    try {
        std::thread([look, path, &looks] {
            {
                std::lock_guard lock(look->mutex);
                look->asked = std::chrono::steady_clock::now();
            }
            look->answered.notify_all();
            std::error_code error;
            const std::filesystem::file_type type = std::filesystem::status(path, error).type();
            // No longer pending before it answers: a look made once this one has its answer
            // starts afresh instead of being taken for a path still waited on.
            {
                std::lock_guard lock(looks.mutex);
                looks.byPath.erase(path);
            }
            {
                std::lock_guard lock(look->mutex);
                look->type = type;
            }
            look->answered.notify_all();
        }).detach();
    } catch (const std::system_error&) {  // no thread to be had: the look is made here
        {
            std::lock_guard lock(looks.mutex);
            looks.byPath.erase(path);
        }
        std::error_code error;
        return std::filesystem::status(path, error).type();
    }
    std::unique_lock lock(look->mutex);
    using Duration = std::chrono::steady_clock::duration;
    const Duration startLimit = std::max<Duration>(within, kLookStartLimit);
    if (!look->answered.wait_for(lock, startLimit, [&] { return look->asked.has_value(); }))
        return std::nullopt;
    look->answered.wait_until(lock, *look->asked + within, [&] { return look->type.has_value(); });
    return look->type;
}

std::optional<bool> existsWithin(const std::filesystem::path& path, std::chrono::milliseconds within) {
    const auto type = typeWithin(path, within);
    if (!type) return std::nullopt;
    return *type != std::filesystem::file_type::not_found && *type != std::filesystem::file_type::none;
}

}  // namespace korvel

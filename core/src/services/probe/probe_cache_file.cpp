#include "services/probe/probe_cache_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace fs = std::filesystem;

namespace korvel {
namespace {

std::string kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "not a regular file";
}

#ifdef MADV_POPULATE_WRITE
constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
constexpr int kPopulateWrite = 23;  // Linux 5.14
#endif

}  // namespace

ProbeCacheFileText::~ProbeCacheFileText() {
    if (capacity_ != 0) ::munmap(data_, capacity_);
}

// The file is opened without following a link and without waiting (a FIFO opened to read waits
// for a writer), and read only once fstat shows a regular file. It is read into memory whose
// pages are set up in one step, in huge pages where the system offers them: on a virtual
// machine every page a process fills for the first time costs tens of microseconds. The file is
// never mapped: a mapping of a file that another process truncates ends this one on the next
// read of a page past the new end.
std::shared_ptr<const ProbeCacheFileText> ProbeCacheFileText::read(const fs::path& file,
                                                                   std::string* problem) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
        struct stat link {};
        if (errno == ELOOP && ::lstat(file.c_str(), &link) == 0 && problem != nullptr)
            *problem = "it is " + kindOf(link.st_mode) + ", not a regular file";
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<uint64_t>(info.st_size) > kStoredJsonMaxBytes) {
        if (problem != nullptr && info.st_mode != 0) {
            *problem = S_ISREG(info.st_mode) ? "it is larger than any cache this program writes"
                                             : "it is " + kindOf(info.st_mode) +
                                                   ", not a regular file";
        }
        ::close(fd);
        return nullptr;
    }
    std::shared_ptr<ProbeCacheFileText> text(new ProbeCacheFileText);
    text->state_ = fileStateOf(info);
    // Room for a little growth since the fstat, so that reading to the end needs no move.
    bool ok = text->reserve(static_cast<size_t>(std::max<off_t>(info.st_size, 0)) + 4096);
    while (ok) {
        // A file that grows while it is read is read up to the bound and no further.
        if (text->size_ == text->capacity_ &&
            (text->capacity_ > kStoredJsonMaxBytes || !text->reserve(text->capacity_ * 2))) {
            ok = false;
            break;
        }
        const ssize_t got = ::read(fd, text->data_ + text->size_, text->capacity_ - text->size_);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ok = false;
        if (got <= 0) break;
        text->size_ += static_cast<size_t>(got);
    }
    ::close(fd);
    if (!ok) return nullptr;
    return text;
}

// Grows the buffer to `capacity` bytes, keeping what it holds.
bool ProbeCacheFileText::reserve(size_t capacity) {
    if (capacity_ != 0) {
        void* memory = ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE);
        if (memory == MAP_FAILED) return false;
        data_ = static_cast<char*>(memory);
        capacity_ = capacity;
        return true;
    }
    void* memory =
        ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return false;
    data_ = static_cast<char*>(memory);
    capacity_ = capacity;
    // Advice only: a system without huge pages or without setting up pages in advance reads the
    // file all the same, faulting its pages in as it goes.
    constexpr size_t kHugePage = size_t{2} << 20;
    if (capacity >= kHugePage) ::madvise(memory, capacity, MADV_HUGEPAGE);
    ::madvise(memory, capacity, kPopulateWrite);
    return true;
}

}  // namespace korvel

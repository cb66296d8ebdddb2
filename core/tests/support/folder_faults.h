#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace korvel::testing {

// A chain of nested folders under `parent` whose full path grows past the system's path limit,
// so that a walk meets a folder it cannot open by path ("File name too long") even as root.
// Built and removed through folder descriptors, since the deep paths cannot be named whole.
class TooDeepFolder {
  public:
    explicit TooDeepFolder(const std::filesystem::path& parent, std::string top = "deep")
        : top_(parent / top) {
        std::filesystem::create_directories(top_);
        int fd = ::open(top_.c_str(), O_RDONLY | O_DIRECTORY);
        for (int level = 0; level < kLevels && fd >= 0; ++level) {
            ::mkdirat(fd, kName.c_str(), 0755);
            const int inner = ::openat(fd, kName.c_str(), O_RDONLY | O_DIRECTORY);
            ::close(fd);
            fd = inner;
        }
        if (fd >= 0) {
            // A media file at the bottom, beyond the reach of any path.
            const int file = ::openat(fd, "lost.wav", O_WRONLY | O_CREAT, 0644);
            if (file >= 0) ::close(file);
            ::close(fd);
        }
    }
    ~TooDeepFolder() {
        const int fd = ::open(top_.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd >= 0) removeBelow(fd, kLevels);
        std::error_code ignored;
        std::filesystem::remove_all(top_, ignored);
    }
    TooDeepFolder(const TooDeepFolder&) = delete;
    TooDeepFolder& operator=(const TooDeepFolder&) = delete;

    const std::filesystem::path& top() const { return top_; }

  private:
    static constexpr int kLevels = 24;
    inline static const std::string kName = std::string(200, 'd');

    // Removes the chain below the folder open as `fd` (and closes `fd`).
    static void removeBelow(int fd, int levels) {
        if (levels > 0) {
            const int inner = ::openat(fd, kName.c_str(), O_RDONLY | O_DIRECTORY);
            if (inner >= 0) removeBelow(inner, levels - 1);
            ::unlinkat(fd, kName.c_str(), AT_REMOVEDIR);
        } else {
            ::unlinkat(fd, "lost.wav", 0);
        }
        ::close(fd);
    }

    std::filesystem::path top_;
};

// Runs `check` in a child process that can open only two more files than it has open now, and
// returns its answer (false when the child dies). A walk that keeps a folder open per level
// of depth fails there ("Too many open files") part way down a tree.
inline bool withTwoSpareDescriptors(const std::function<bool()>& check) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        int highest = 2;
        if (DIR* fds = ::opendir("/proc/self/fd")) {
            while (const dirent* entry = ::readdir(fds))
                highest = std::max(highest, std::atoi(entry->d_name));
            ::closedir(fds);
        }
        const rlimit limit{static_cast<rlim_t>(highest + 3), static_cast<rlim_t>(highest + 3)};
        ::setrlimit(RLIMIT_NOFILE, &limit);
        // Fill the unused numbers below the highest, so that exactly two stay free.
        for (int fd = ::open("/dev/null", O_RDONLY); fd >= 0; fd = ::open("/dev/null", O_RDONLY)) {
            if (fd > highest) {
                ::close(fd);
                break;
            }
        }
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One level of a folder path spoiled for a test of the rule that a folder is used only where
// every level is this user's alone: what is done to `level`, how it is mended, and the words the
// refusal must give.
struct SpoiledLevel {
    const char* what;
    std::filesystem::path level;
    std::function<void(const std::filesystem::path&)> spoil;
    std::function<void(const std::filesystem::path&)> mend;
    const char* reason;
};

// Spoils or mends a level by setting its mode to `perms`.
inline std::function<void(const std::filesystem::path&)> modeOf(std::filesystem::perms perms) {
    return [perms](const std::filesystem::path& level) { std::filesystem::permissions(level, perms); };
}

}  // namespace korvel::testing

#pragma once

#include <filesystem>

namespace korvel {

// An exclusive advisory lock (flock) on a lock file, held for the object's lifetime; processes
// and threads that lock the same file through their own `FileLock` wait for each other. The
// lock file is created when missing and left in place. When it cannot be opened the object
// holds no lock (`held()` is false) and the caller goes on unguarded.
class FileLock {
  public:
    explicit FileLock(const std::filesystem::path& lockFile);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

}  // namespace korvel

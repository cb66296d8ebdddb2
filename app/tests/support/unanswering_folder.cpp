#include "support/unanswering_folder.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstring>

namespace korvel::app::testing {

UnansweringFolder::UnansweringFolder(std::filesystem::path where) : where_(std::move(where)) {
    std::error_code ignored;
    std::filesystem::create_directories(where_, ignored);
    const int device = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (device < 0) {
        problem_ = std::string("/dev/fuse: ") + std::strerror(errno);
        return;
    }
    // The kernel sends its first request (INIT) at once; nothing ever reads it, so every call on
    // the folder waits for a server that does not answer.
    const std::string options = "fd=" + std::to_string(device) + ",rootmode=40000,user_id=" +
                                std::to_string(::getuid()) + ",group_id=" + std::to_string(::getgid());
    if (::mount("korvel-unanswering", where_.c_str(), "fuse", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        problem_ = "mount: " + std::string(std::strerror(errno));
        ::close(device);
        return;
    }
    device_ = device;
    available_ = true;
}

void UnansweringFolder::letGo() {
    const int device = device_.exchange(-1);
    if (device < 0) return;
    // Closing the server's end aborts the connection: the calls waiting on it return, and later
    // ones fail at once.
    ::close(device);
}

UnansweringFolder::~UnansweringFolder() {
    letGo();
    if (available_) ::umount2(where_.c_str(), MNT_DETACH);
}

UnansweringFolder::Deadline::Deadline(UnansweringFolder& folder, double seconds)
    : timer_([this, &folder, seconds](std::stop_token stop) {
          std::mutex mutex;
          std::condition_variable_any wake;
          std::unique_lock lock(mutex);
          if (wake.wait_for(lock, stop, std::chrono::duration<double>(seconds), [] { return false; })) return;
          if (stop.stop_requested()) return;
          fired_ = true;
          folder.letGo();
      }) {}

UnansweringFolder::Deadline::~Deadline() {
    timer_.request_stop();
    timer_.join();
}

}  // namespace korvel::app::testing

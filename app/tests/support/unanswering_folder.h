#pragma once
// A folder on a network share that stopped answering: a FUSE mount whose server never replies,
// so that every look at the folder (stat, open, list) waits as it would for a dead server.
// Letting it go aborts the connection: every call still waiting, and every later one, fails; the
// folder is unmounted when the object ends. Needs /dev/fuse and the right to mount (root); `isAvailable()` says
// whether the mount was made.
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

namespace korvel::app::testing {

class UnansweringFolder {
  public:
    // Mounts the folder at `where` (created if missing).
    explicit UnansweringFolder(std::filesystem::path where);
    ~UnansweringFolder();
    UnansweringFolder(const UnansweringFolder&) = delete;
    UnansweringFolder& operator=(const UnansweringFolder&) = delete;

    bool isAvailable() const { return available_; }
    // Why the mount could not be made, for a skipped test.
    const std::string& problem() const { return problem_; }
    const std::filesystem::path& path() const { return where_; }
    // The share is gone for good: the waiting calls fail ("Transport endpoint is not connected").
    // Callable from any thread, once or more.
    void letGo();

    // Lets the folder go once `seconds` pass, unless it ends first: a step that would wait on
    // the folder for ever fails the test instead of hanging it. `fired()` says whether it had to.
    class Deadline {
      public:
        Deadline(UnansweringFolder& folder, double seconds);
        ~Deadline();
        bool fired() const { return fired_; }

      private:
        std::atomic<bool> fired_{false};
        std::jthread timer_;
    };

  private:
    std::filesystem::path where_;
    bool available_ = false;
    std::atomic<int> device_{-1};
    std::string problem_;
};

}  // namespace korvel::app::testing

#include "core/platform/standard_descriptors.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>

#include "support/scoped_temp_folder.h"

namespace korvel {
namespace {

// A program started with standard descriptors closed, in a child process: after the call, the
// first file it opens must not take a standard number, and a use of a closed one must still
// fail as on a closed descriptor. The child reports by its exit status which step went wrong.
TEST(StandardDescriptorsTest, AClosedOneIsTakenAndStillFailsItsUse) {
    struct Case {
        const char* what;
        bool closed[3];
    };
    const Case cases[] = {
        {"standard output", {false, true, false}},
        {"standard input", {true, false, false}},
        {"standard error", {false, false, true}},
        {"all three", {true, true, true}},
        {"none", {false, false, false}},
    };
    testing::ScopedTempFolder folder;
    const std::string lock = (folder / "probe-cache.json.lock").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int fd = 0; fd < 3; ++fd)
                if (c.closed[fd]) ::close(fd);
            if (!takeClosedStandardDescriptors()) ::_exit(10);
            for (int fd = 0; fd < 3; ++fd)
                if (::fcntl(fd, F_GETFD) == -1) ::_exit(11 + fd);
            // What the lock of a scan would have become.
            const int opened = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (opened < 3) ::_exit(14);
            if (c.closed[STDOUT_FILENO]) {
                errno = 0;
                if (::write(STDOUT_FILENO, "result", 6) != -1 || errno != EBADF) ::_exit(15);
            }
            if (c.closed[STDERR_FILENO]) {
                errno = 0;
                if (::write(STDERR_FILENO, "message", 7) != -1 || errno != EBADF) ::_exit(16);
            }
            if (c.closed[STDIN_FILENO]) {
                char byte = 0;
                errno = 0;
                if (::read(STDIN_FILENO, &byte, 1) != -1 || errno != EBADF) ::_exit(17);
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(testing::readText(lock), "") << "something was written into the lock file";
    }
}

}  // namespace
}  // namespace korvel

#pragma once

// The standard descriptors of a program started with one of them closed (`korvelsync scan >&-`).
// The system gives a file opened later the lowest free number, so the first file the program
// opens would become its standard output, and what it prints as its result would land in that
// file (a lock file, a cache). Kept in one header with no library behind it: every program of
// the project calls it first thing, the format converter too, which links nothing else of core.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace korvel {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no later file takes
// its number. Each is opened the other way round from its use (standard input for writing, the
// outputs for reading), as a closed descriptor still fails every use: printing to a closed
// standard output stays a write error ("Bad file descriptor") that the program reports, rather
// than output thrown away as if it had been written. Call before any thread starts. False when
// a closed one could not be taken (no /dev/null): the program should end then, since anything it
// opens could be taken for its output.
inline bool takeClosedStandardDescriptors() noexcept {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lower ones are open by now, so the lowest free number is this one.
        const int opened = ::open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_NOCTTY);
        if (opened == fd) continue;
        if (opened >= 0) ::close(opened);
        return false;
    }
    return true;
}

}  // namespace korvel

#pragma once

// The standard descriptors of a program started with one of them closed (`korvelsync scan >&-`).
// The system gives a file opened later the lowest free number, so the first file the program
// opens would become its standard output, and what it prints as its result would land in that
// file (a lock file, a cache). Kept in one header with no library behind it: every program of
// the project calls it first thing, the format converter too, which links nothing else of core.
// The programs' results go out through writeResult below, so a standard output that cannot
// take them ends the run with an error instead of a success with nothing printed.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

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

// Writes the whole text to standard output and makes sure it arrived: anything still in stdio's
// buffer goes first, and a failed write (a closed or full output, a closed pipe once SIGPIPE is
// ignored) throws std::runtime_error naming the cause, for the program to print and fail on.
// The text goes out in one write where the output takes it whole, not cut into the stream
// buffer's pieces: a result of a thousand recordings came to some 400 writes.
inline void writeResult(std::string_view text) {
    errno = 0;
    bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
    while (written && !text.empty()) {
        const ssize_t wrote = ::write(STDOUT_FILENO, text.data(), text.size());
        if (wrote < 0 && errno == EINTR) continue;
        written = wrote > 0;
        if (written) text.remove_prefix(static_cast<size_t>(wrote));
    }
    if (!written) {
        const int cause = errno;
        throw std::runtime_error(std::string("cannot write the result: ") +
                                 (cause != 0 ? std::strerror(cause) : "output error"));
    }
}

}  // namespace korvel

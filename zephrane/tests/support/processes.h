#pragma once
// Processes for tests of what ended runs leave behind.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace zephrane::testing {

/// The id of a process that has ended (a child that exits at once, reaped).
inline pid_t endedProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

}  // namespace zephrane::testing

#pragma once
// Unwrapping a value that must exist because the program itself wrote it (a literal in
// source); a missing one is a programming error and stops the program. Never use it on
// anything read from a document.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace zephrane {

namespace detail {
/// "Required value was nil in <file>, at line <line>[. Debugging hint: <hint>]"
std::string requiredValueMessage(const char* file, unsigned line,
                                 const std::optional<std::string>& hint);
}  // namespace detail

/// The held value; otherwise reports the location (and the hint, evaluated only then) and
/// aborts.
template <class T, class Hint>
T requireValue(std::optional<T> value, Hint&& hint, const char* file, unsigned line) {
    if (value) return std::move(*value);
    const std::string message = detail::requiredValueMessage(file, line, hint());
    std::fputs((message + "\n").c_str(), stderr);
    std::abort();
}

}  // namespace zephrane

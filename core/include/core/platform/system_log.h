#pragma once

#include <functional>
#include <string_view>

// Failures the user need not see, by category ("oauth", "lockit"). Lines go to the system log
// (syslog) unless a sink is installed. Callers never put secrets (tokens, codes, client
// secrets) into a line. Thread-safe.
namespace korvel::SystemLog {

enum class Level { debug, info, error };

using Sink = std::function<void(std::string_view category, Level level, std::string_view line)>;

void write(std::string_view category, Level level, std::string_view line);
// Replaces where lines go (tests capture them); an empty sink restores the system log.
void setSink(Sink sink);

}  // namespace korvel::SystemLog

#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Where the routing diagnostics report lives: "korvel_routing_debug.txt" in the "diagnostics"
// folder of the application-support folder. It explains, for support and tuning, what the
// router saw and why it chose each block.
namespace korvel::SmartAudioDiagnosticsLocation {

// Created on every call (a failure is ignored; the location is returned all the same).
std::filesystem::path directory();
std::filesystem::path reportFile();

}  // namespace korvel::SmartAudioDiagnosticsLocation

namespace korvel::routing {

// Why the report was last not written ("routing report '<file>' not written: it is a FIFO, not a
// regular file"), the first time for its file and reason; none after that, or when it was.
std::optional<std::string> takeReportProblem();

}  // namespace korvel::routing

#pragma once
// The process's peak resident memory, for benchmarks that report what a run needs.
#include <cstdint>
#include <fstream>
#include <string>

namespace korvel::bench {

// A memory figure of /proc/self/status ("VmHWM", "VmRSS"), in bytes; 0 when absent.
inline int64_t statusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1)) * 1024;
    }
    return 0;
}

// Peak resident memory since the last reset, in bytes.
inline int64_t peakResidentBytes() { return statusBytes("VmHWM"); }

// Resident memory now, in bytes.
inline int64_t residentBytes() { return statusBytes("VmRSS"); }

// Starts a new peak at the present resident size.
inline void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace korvel::bench

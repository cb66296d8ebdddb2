#pragma once

// Helpers shared by the Smart Audio caches: file modification times and the per-run keyed hash
// that names render files.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace korvel::render {

// The file's modification time in seconds since 1970; none when it cannot be read.
std::optional<double> modificationSeconds(const std::filesystem::path& file);

// A 64-bit hash keyed with a secret drawn at random once per process: names made with it are
// stable within one run and never found again after a restart.
class RunKeyedHash {
  public:
    RunKeyedHash();
    ~RunKeyedHash();
    RunKeyedHash(const RunKeyedHash&) = delete;
    RunKeyedHash& operator=(const RunKeyedHash&) = delete;

    void add(std::string_view text);
    void add(double value);
    void add(int64_t value);
    uint64_t finish();

  private:
    void* context_;
};

}  // namespace korvel::render

#pragma once

// Helpers shared by the Smart Audio caches: file modification times, the hashes that name render
// files and the size bound of a cache folder.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace korvel::render {

// The file's modification time in seconds since 1970; none when it cannot be read.
std::optional<double> modificationSeconds(const std::filesystem::path& file);

// A SHA-256 of what a render is made from, in the order it is added; the same content gives
// the same hash in every run, so a cache keyed by it finds its renders again.
class ContentHash {
  public:
    ContentHash();
    ~ContentHash();
    ContentHash(const ContentHash&) = delete;
    ContentHash& operator=(const ContentHash&) = delete;

    void add(std::string_view text);
    void add(double value);
    void add(int64_t value);
    // A file by what identifies its content without reading it: its path, size and
    // modification time (to the nanosecond).
    void addFileIdentity(const std::filesystem::path& file);
    // The first 64 bits of the digest.
    uint64_t finish();

  protected:
    void* context_;
};

// A 64-bit hash keyed with a secret drawn at random once per process: names made with it are
// stable within one run and never found again after a restart.
class RunKeyedHash : public ContentHash {
  public:
    RunKeyedHash();
};

// Keeps a cache folder within `maxBytes`: removes its least recently used regular files (by
// the later of their writing and their last touch, oldest first) whose names end in `extension`,
// never `keep`, until the folder's files of that kind fit. Files that cannot be removed are passed
// over.
void boundCacheFolder(const std::filesystem::path& folder, std::string_view extension,
                      uintmax_t maxBytes, const std::filesystem::path& keep);

// Marks a cached file as just used, so that the bound removes it last (its access time; its
// modification time is left alone).
void touch(const std::filesystem::path& file);

}  // namespace korvel::render

#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/platform/file_access.h"

namespace korvel {

// The text of a probe cache file, read whole into this process's memory: whatever another
// process later does to the file (truncates it, writes into it, replaces it) leaves the text as
// it was read. Only a regular file is read; a FIFO, a device, a socket, a folder or a link at
// the file's place is passed over without waiting for a writer, and why is told.
class ProbeCacheFileText {
  public:
    ProbeCacheFileText(const ProbeCacheFileText&) = delete;
    ProbeCacheFileText& operator=(const ProbeCacheFileText&) = delete;
    ~ProbeCacheFileText();

    // None when there is no file, it cannot be read, or it is not a regular file; in the last
    // case `problem` (when given) is set to why ("it is a FIFO, not a regular file").
    static std::shared_ptr<const ProbeCacheFileText> read(const std::filesystem::path& file,
                                                          std::string* problem = nullptr);

    std::string_view view() const { return {data_, size_}; }
    // The file's state when it was opened.
    const std::optional<FileState>& state() const { return state_; }

  private:
    ProbeCacheFileText() = default;
    bool reserve(size_t capacity);

    char* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
    std::optional<FileState> state_;
};

}  // namespace korvel

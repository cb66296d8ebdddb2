#pragma once

// Positioned reads from a file that may be damaged or hostile: every read is bounded by the file
// size, and little/big-endian integers are decoded from byte spans that were checked for length.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace korvel::probe_detail {

class BinaryFile {
  public:
    explicit BinaryFile(const std::filesystem::path& file);
    ~BinaryFile();
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    std::uint64_t size() const { return size_; }
    // Bytes from `offset` to the end of the file (0 past the end).
    std::uint64_t bytesLeft(std::uint64_t offset) const {
        return offset < size_ ? size_ - offset : 0;
    }
    // Reads up to `length` bytes at `offset` (fewer at the end of the file or on error).
    std::vector<std::byte> read(std::uint64_t offset, std::uint64_t length) const;
    // Reads exactly `out.size()` bytes; false when they are not all there.
    bool readExact(std::uint64_t offset, std::span<std::byte> out) const;

  private:
    // The first bytes are read once, on the first read that falls inside them.
    static constexpr std::uint64_t kHeadBytes = 8 * 1024;

    std::uint64_t readAt(std::uint64_t offset, std::span<std::byte> out) const;
    bool fromHead(std::uint64_t offset, std::span<std::byte> out) const;

    int fd_ = -1;
    std::uint64_t size_ = 0;
    mutable bool headRead_ = false;
    mutable std::vector<std::byte> head_;
};

// Unsigned integers from the start of `bytes` (the caller checks the length).
std::uint64_t readLE(std::span<const std::byte> bytes, int width);
std::uint64_t readBE(std::span<const std::byte> bytes, int width);
// Four-character code; every byte must be printable ASCII, else the empty string.
std::string fourCC(std::span<const std::byte> bytes);

}  // namespace korvel::probe_detail

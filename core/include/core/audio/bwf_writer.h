#pragma once

// Writes Broadcast Wave files: integer PCM (16 or 24 bit), any number of channels, with an
// optional bext chunk (description, originator, origination date and time, 64-bit time reference)
// and an optional iXML chunk. Samples are streamed in (`write` any number of times); `close`
// patches the sizes. Chunk order: bext, iXML, fmt, data (as production recorders write them).
//
//   BwfFormat format;                 // 48 kHz, 24 bit, 1 channel
//   format.channelCount = 2;
//   format.bext = BwfBext{.originator = "Recorder", .timeReference = 48000ull * 3600};
//   format.ixml = "<BWFXML>...</BWFXML>";
//   BwfWriter::writeFile("take.wav", format, interleavedSamples);
//
// The file is written beside its place ("<file>.partial-<pid>-<n>", through the system's one
// writer, writeAllTo) and moved into place by `close`, so a file there before stays whole until
// the new one is complete. Errors (unwritable file, a full or failing disk, bad format) throw
// BwfWriterError, whose message names the file and the system's reason; the partial file is
// removed.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

namespace korvel {

class BwfWriterError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct BwfBext {
    std::string description;          // up to 256 characters
    std::string originator;           // up to 32
    std::string originatorReference;  // up to 32
    std::string originationDate;      // "yyyy-mm-dd" (10 characters)
    std::string originationTime;      // "hh:mm:ss" (8 characters)
    std::uint64_t timeReference = 0;  // samples since midnight
};

struct BwfFormat {
    std::uint32_t sampleRate = 48000;
    std::uint16_t channelCount = 1;
    std::uint16_t bitsPerSample = 24;  // 16 or 24
    std::optional<BwfBext> bext;
    std::optional<std::string> ixml;  // iXML document text, written as-is
};

class BwfWriter {
  public:
    // Creates the partial file and writes the header chunks.
    BwfWriter(const std::filesystem::path& file, const BwfFormat& format);
    ~BwfWriter();  // removes a file never closed
    BwfWriter(const BwfWriter&) = delete;
    BwfWriter& operator=(const BwfWriter&) = delete;

    // Interleaved samples in -1..1 (clipped); the count must be a multiple of channelCount.
    void write(std::span<const float> interleaved);
    // Writes the pad byte, patches the RIFF and data sizes, closes the file and moves it into
    // place. A writer destroyed without `close` (or whose write failed) leaves no file.
    void close();

    std::uint64_t framesWritten() const { return frames_; }

    // Whole file in one call.
    static void writeFile(const std::filesystem::path& file, const BwfFormat& format,
                          std::span<const float> interleaved);

  private:
    // Writes all bytes at the current position, else throws with the system's reason.
    void writeAll(const void* data, std::size_t size);
    [[noreturn]] void fail(int error);

    int fd_ = -1;
    std::filesystem::path file_;
    std::filesystem::path partial_;
    BwfFormat format_;
    long dataSizeOffset_ = 0;
    std::uint64_t dataBytes_ = 0;
    std::uint64_t frames_ = 0;
};

}  // namespace korvel

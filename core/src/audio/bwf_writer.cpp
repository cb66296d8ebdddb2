#include "core/audio/bwf_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/platform/file_writes.h"

namespace korvel {

namespace {

void putLE(std::vector<unsigned char>& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<unsigned char>((value >> (8 * i)) & 0xFF));
    }
}

void putText(std::vector<unsigned char>& out, const std::string& text, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) {
        out.push_back(i < text.size() ? static_cast<unsigned char>(text[i]) : 0);
    }
}

void putChunkHeader(std::vector<unsigned char>& out, const char* id, std::uint64_t size) {
    out.insert(out.end(), id, id + 4);
    putLE(out, size, 4);
}

void putChunk(std::vector<unsigned char>& out, const char* id,
              const std::vector<unsigned char>& body) {
    putChunkHeader(out, id, body.size());
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2 == 1) {
        out.push_back(0);
    }
}

std::vector<unsigned char> bextBody(const BwfBext& bext) {
    std::vector<unsigned char> body;
    putText(body, bext.description, 256);
    putText(body, bext.originator, 32);
    putText(body, bext.originatorReference, 32);
    putText(body, bext.originationDate, 10);
    putText(body, bext.originationTime, 8);
    putLE(body, bext.timeReference, 8);
    putLE(body, 1, 2);                            // version
    body.resize(body.size() + 64 + 10 + 180, 0);  // UMID, loudness fields, reserved
    return body;                                  // 602 bytes, no coding history
}

std::vector<unsigned char> fmtBody(const BwfFormat& format) {
    const std::uint32_t blockAlign = format.channelCount * (format.bitsPerSample / 8);
    std::vector<unsigned char> body;
    putLE(body, 1, 2);  // PCM
    putLE(body, format.channelCount, 2);
    putLE(body, format.sampleRate, 4);
    putLE(body, static_cast<std::uint64_t>(format.sampleRate) * blockAlign, 4);
    putLE(body, blockAlign, 2);
    putLE(body, format.bitsPerSample, 2);
    return body;
}

}  // namespace

void BwfWriter::fail(int error) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    ::unlink(partial_.c_str());
    throw BwfWriterError("Cannot write " + file_.string() + ": " + systemReason(error));
}

void BwfWriter::writeAll(const void* data, std::size_t size) {
    if (size != 0 && !writeAllTo(fd_, data, size)) fail(errno);
}

BwfWriter::BwfWriter(const std::filesystem::path& file, const BwfFormat& format)
    : file_(file), format_(format) {
    if (format.channelCount == 0 || format.sampleRate == 0 ||
        (format.bitsPerSample != 16 && format.bitsPerSample != 24)) {
        throw BwfWriterError("Unsupported audio format");
    }
    PartialWrite partial = openPartialWrite(file);
    if (partial.fd < 0) throw BwfWriterError("Cannot write " + file.string() + ": " + systemReason(errno));
    fd_ = partial.fd;
    partial_ = std::move(partial.path);
    std::vector<unsigned char> header;
    putChunkHeader(header, "RIFF", 0);  // patched by close()
    header.insert(header.end(), {'W', 'A', 'V', 'E'});
    if (format.bext) {
        putChunk(header, "bext", bextBody(*format.bext));
    }
    if (format.ixml) {
        putChunk(header, "iXML",
                 std::vector<unsigned char>(format.ixml->begin(), format.ixml->end()));
    }
    putChunk(header, "fmt ", fmtBody(format));
    putChunkHeader(header, "data", 0);
    dataSizeOffset_ = static_cast<long>(header.size()) - 4;
    writeAll(header.data(), header.size());
}

BwfWriter::~BwfWriter() {
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(partial_.c_str());
    }
}

void BwfWriter::write(std::span<const float> interleaved) {
    if (fd_ < 0) {
        throw BwfWriterError("The audio file is closed");
    }
    if (interleaved.size() % format_.channelCount != 0) {
        throw BwfWriterError("Sample count is not a multiple of the channel count");
    }
    const int bytes = format_.bitsPerSample / 8;
    const double scale = bytes == 2 ? 32767.0 : 8388607.0;
    std::vector<unsigned char> block;
    block.reserve(interleaved.size() * bytes);
    for (float sample : interleaved) {
        const double clipped = std::clamp(static_cast<double>(sample), -1.0, 1.0);
        const auto value = static_cast<std::int32_t>(std::lround(clipped * scale));
        putLE(block, static_cast<std::uint32_t>(value), bytes);
    }
    writeAll(block.data(), block.size());
    dataBytes_ += block.size();
    frames_ += interleaved.size() / format_.channelCount;
}

void BwfWriter::close() {
    if (fd_ < 0) {
        return;
    }
    if (dataBytes_ > 0xFFFFFFFFull - dataSizeOffset_) {
        fail(EFBIG);  // past what a RIFF size can count
    }
    if (dataBytes_ % 2 == 1) {
        const unsigned char pad = 0;
        writeAll(&pad, 1);
    }
    const off_t end = ::lseek(fd_, 0, SEEK_CUR);
    if (end < 0) fail(errno);
    std::vector<unsigned char> size;
    putLE(size, static_cast<std::uint64_t>(end - 8), 4);
    if (::lseek(fd_, 4, SEEK_SET) < 0) fail(errno);
    writeAll(size.data(), size.size());
    size.clear();
    putLE(size, dataBytes_, 4);
    if (::lseek(fd_, dataSizeOffset_, SEEK_SET) < 0) fail(errno);
    writeAll(size.data(), size.size());
    // A file system that writes on close (a network share) may refuse the data only now.
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) fail(errno);
    if (::rename(partial_.c_str(), file_.c_str()) != 0) fail(errno);
}

void BwfWriter::writeFile(const std::filesystem::path& file, const BwfFormat& format,
                          std::span<const float> interleaved) {
    BwfWriter writer(file, format);
    writer.write(interleaved);
    writer.close();
}

}  // namespace korvel

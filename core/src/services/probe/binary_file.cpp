#include "services/probe/binary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace korvel::probe_detail {

BinaryFile::BinaryFile(const std::filesystem::path& file) {
    // Not blocking, so that a pipe or device named like a media file is refused, not waited on.
    fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) {
        return;
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    size_ = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

BinaryFile::~BinaryFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::uint64_t BinaryFile::readAt(std::uint64_t offset, std::span<std::byte> out) const {
    std::uint64_t done = 0;
    while (done < out.size()) {
        const ssize_t got = ::pread(fd_, out.data() + done, out.size() - done,
                                    static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += static_cast<std::uint64_t>(got);
    }
    return done;
}

bool BinaryFile::fromHead(std::uint64_t offset, std::span<std::byte> out) const {
    if (offset + out.size() > kHeadBytes) {
        return false;
    }
    if (!headRead_) {
        // The headers of most files lie in their first pages: one read answers them all.
        headRead_ = true;
        head_.resize(std::min<std::uint64_t>(size_, kHeadBytes));
        head_.resize(readAt(0, head_));
    }
    if (offset + out.size() > head_.size()) {
        return false;
    }
    std::memcpy(out.data(), head_.data() + offset, out.size());
    return true;
}

std::vector<std::byte> BinaryFile::read(std::uint64_t offset, std::uint64_t length) const {
    std::vector<std::byte> out;
    length = std::min(length, bytesLeft(offset));
    if (fd_ < 0 || length == 0) {
        return out;
    }
    out.resize(length);
    if (!fromHead(offset, out)) {
        out.resize(readAt(offset, out));
    }
    return out;
}

bool BinaryFile::readExact(std::uint64_t offset, std::span<std::byte> out) const {
    if (fd_ < 0 || out.size() > bytesLeft(offset)) {
        return false;
    }
    return fromHead(offset, out) || readAt(offset, out) == out.size();
}
std::uint64_t readLE(std::span<const std::byte> bytes, int width) {
    std::uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i) {
        value = (value << 8) | std::to_integer<std::uint64_t>(bytes[i]);
    }
    return value;
}

std::uint64_t readBE(std::span<const std::byte> bytes, int width) {
    std::uint64_t value = 0;
    for (int i = 0; i < width; ++i) {
        value = (value << 8) | std::to_integer<std::uint64_t>(bytes[i]);
    }
    return value;
}

std::string fourCC(std::span<const std::byte> bytes) {
    std::string code;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto c = std::to_integer<unsigned char>(bytes[i]);
        if (c < 0x20 || c > 0x7E) {
            return {};
        }
        code.push_back(static_cast<char>(c));
    }
    return code;
}

}  // namespace korvel::probe_detail

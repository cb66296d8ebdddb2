#include "services/probe/binary_file.h"

#include <algorithm>

namespace korvel::probe_detail {

BinaryFile::BinaryFile(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        return;
    }
    file_ = std::fopen(file.c_str(), "rb");
    if (file_ == nullptr) {
        return;
    }
    if (fseeko(file_, 0, SEEK_END) != 0) {
        std::fclose(file_);
        file_ = nullptr;
        return;
    }
    const off_t end = ftello(file_);
    size_ = end > 0 ? static_cast<std::uint64_t>(end) : 0;
}

BinaryFile::~BinaryFile() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

std::vector<std::byte> BinaryFile::read(std::uint64_t offset, std::uint64_t length) const {
    std::vector<std::byte> out;
    length = std::min(length, bytesLeft(offset));
    if (file_ == nullptr || length == 0 ||
        fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) {
        return out;
    }
    out.resize(length);
    out.resize(std::fread(out.data(), 1, out.size(), file_));
    return out;
}

bool BinaryFile::readExact(std::uint64_t offset, std::span<std::byte> out) const {
    if (file_ == nullptr || out.size() > bytesLeft(offset) ||
        fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) {
        return false;
    }
    return std::fread(out.data(), 1, out.size(), file_) == out.size();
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

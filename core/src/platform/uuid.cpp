#include "core/platform/uuid.h"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

#include "utilities/ascii_text.h"

namespace korvel {
namespace {

bool isDashPosition(size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

}  // namespace

Uuid Uuid::random() {
    // The kernel's random source (OpenSSL seeds its own from it): every scan makes
    // identifiers, and most scans have no other use for libcrypto, opened on its first call.
    std::array<uint8_t, 16> bytes{};
    size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) throw std::runtime_error("The system's random number source failed");
        filled += static_cast<size_t>(got);
    }
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // variant 1
    return Uuid(bytes);
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    std::array<uint8_t, 16> bytes{};
    size_t byte = 0;
    for (size_t i = 0; i < text.size();) {
        if (isDashPosition(i)) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        const int high = ascii::hexDigitValue(text[i]);
        const int low = ascii::hexDigitValue(text[i + 1]);
        if (high < 0 || low < 0 || isDashPosition(i + 1)) return std::nullopt;
        bytes[byte++] = static_cast<uint8_t>(high * 16 + low);
        i += 2;
    }
    return Uuid(bytes);
}

std::string Uuid::toString() const {
    std::string out(36, '\0');
    writeText(out.data());
    return out;
}

void Uuid::writeText(char* out) const {
    static constexpr char digits[] = "0123456789ABCDEF";
    for (size_t i = 0; i < bytes_.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) *out++ = '-';
        *out++ = digits[bytes_[i] >> 4];
        *out++ = digits[bytes_[i] & 0x0F];
    }
}

bool Uuid::isNil() const {
    for (uint8_t b : bytes_) {
        if (b != 0) return false;
    }
    return true;
}

}  // namespace korvel

size_t std::hash<korvel::Uuid>::operator()(const korvel::Uuid& id) const noexcept {
    // FNV-1a over the bytes: random identifiers spread well under any mixing.
    uint64_t h = 1469598103934665603ULL;
    for (uint8_t b : id.bytes()) {
        h = (h ^ b) * 1099511628211ULL;
    }
    return static_cast<size_t>(h);
}

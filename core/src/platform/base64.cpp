#include "core/platform/base64.h"

#include <openssl/evp.h>

#include <array>

namespace korvel {

std::string base64Encode(std::span<const uint8_t> bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                       static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(length));
    return out;
}

std::string base64Encode(std::string_view bytes) {
    return base64Encode(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<std::vector<uint8_t>> base64Decode(std::string_view text) {
    static constexpr std::array<int8_t, 256> values = [] {
        std::array<int8_t, 256> table{};
        table.fill(-1);
        constexpr std::string_view alphabet =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (size_t i = 0; i < alphabet.size(); ++i)
            table[static_cast<uint8_t>(alphabet[i])] = static_cast<int8_t>(i);
        return table;
    }();
    if (text.size() % 4 != 0) return std::nullopt;
    size_t padding = 0;
    if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
    std::vector<uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    uint32_t buffer = 0;
    for (size_t i = 0; i < text.size() - padding; ++i) {
        const int8_t value = values[static_cast<uint8_t>(text[i])];
        if (value < 0) return std::nullopt;
        buffer = (buffer << 6) | static_cast<uint32_t>(value);
        if (i % 4 == 3) {
            out.push_back(static_cast<uint8_t>(buffer >> 16));
            out.push_back(static_cast<uint8_t>(buffer >> 8));
            out.push_back(static_cast<uint8_t>(buffer));
            buffer = 0;
        }
    }
    // The bits beyond the last whole byte must be zero, so that each text has one meaning.
    if (padding == 1) {
        if ((buffer & 0x3) != 0) return std::nullopt;
        out.push_back(static_cast<uint8_t>(buffer >> 10));
        out.push_back(static_cast<uint8_t>(buffer >> 2));
    } else if (padding == 2) {
        if ((buffer & 0xF) != 0) return std::nullopt;
        out.push_back(static_cast<uint8_t>(buffer >> 4));
    }
    return out;
}

}  // namespace korvel

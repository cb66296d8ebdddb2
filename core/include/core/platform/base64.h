#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Base64 in the standard alphabet with padding (RFC 4648 section 4), the form stored records
// use for bytes.
namespace korvel {

std::string base64Encode(std::span<const uint8_t> bytes);
std::string base64Encode(std::string_view bytes);
// Strict: only the standard alphabet, a length that is a multiple of four and padding only at
// the end; none for anything else (white space and line breaks included).
std::optional<std::vector<uint8_t>> base64Decode(std::string_view text);

}  // namespace korvel

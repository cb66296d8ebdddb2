#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvel {

// A 128-bit universally unique identifier. New identifiers are version 4 (random, from the
// operating system's cryptographic generator); the text form is the 36-character
// "8-4-4-4-12" hexadecimal form in upper case.
class Uuid {
  public:
    // The nil identifier (all zero).
    Uuid() = default;
    explicit Uuid(const std::array<uint8_t, 16>& bytes) : bytes_(bytes) {}

    // A new random (version 4, variant 1) identifier. Throws std::runtime_error only when the
    // system's random source fails.
    static Uuid random();

    // Reads the 36-character form in upper or lower case; none for anything else.
    static std::optional<Uuid> parse(std::string_view text);

    // "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
    std::string toString() const;
    // The same 36 characters written to `out`, which has room for them.
    void writeText(char* out) const;

    const std::array<uint8_t, 16>& bytes() const { return bytes_; }
    bool isNil() const;

    friend bool operator==(const Uuid&, const Uuid&) = default;
    friend auto operator<=>(const Uuid&, const Uuid&) = default;

  private:
    std::array<uint8_t, 16> bytes_{};
};

}  // namespace korvel

template <>
struct std::hash<korvel::Uuid> {
    size_t operator()(const korvel::Uuid& id) const noexcept;
};

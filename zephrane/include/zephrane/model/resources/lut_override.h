#pragma once
// The camera log or custom LUT that an asset's media is viewed through
// ("customLUTOverride"; in 1.6 documents only the log name, "customLogOverride").
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zephrane {

class LUTOverride {
  public:
    static constexpr std::string_view qualifiedTypeName = "Zephrane.LUTOverride";

    enum class Kind { log, lut };

    /// A built-in camera log conversion, identified by number.
    static LUTOverride log(std::int64_t id, std::string name);
    /// A custom LUT, identified by text.
    static LUTOverride lut(std::string id, std::string name);

    // The built-in log conversions, in lookup order.
    static const LUTOverride& arriLogC3DLUT();
    static const LUTOverride& arriLogCDefaultToneMap();
    static const LUTOverride& bmdFilm();
    static const LUTOverride& bmdFilm4K();
    static const LUTOverride& canonLogRec709();
    static const LUTOverride& canonLog2CinemaGamut();
    static const LUTOverride& canonLog3CinemaGamut();
    static const LUTOverride& nikonNLog();
    static const LUTOverride& panasonicVLogVGamut();
    static const LUTOverride& sonySLog2SGamut();
    static const LUTOverride& sonySLog3SGamut3CineV2();
    static const LUTOverride& sonySLog3SGamut3();

    /// The first built-in log conversion of exactly this name (case-sensitive), or nothing.
    static std::optional<LUTOverride> findLogOverride(std::string_view name);

    Kind kind() const { return kind_; }
    bool isLog() const { return kind_ == Kind::log; }
    /// The number of a log conversion (nothing for a LUT).
    std::optional<std::int64_t> logID() const;
    /// The id text: the LUT's id, or the log number in decimal.
    std::string idText() const;
    const std::string& name() const { return name_; }

    /// "3 (ARRI_LogC_DefaultToneMap)" or "LUT:f9814a42 (Custom-LUT)"; nothing when the
    /// text is neither.
    static std::optional<LUTOverride> fromRawValue(std::string_view text);
    std::string rawValue() const;
    std::string description() const { return rawValue(); }

    friend bool operator==(const LUTOverride& a, const LUTOverride& b) {
        return a.rawValue() == b.rawValue();
    }

  private:
    LUTOverride(Kind kind, std::int64_t logID, std::string lutID, std::string name)
        : kind_(kind), logID_(logID), lutID_(std::move(lutID)), name_(std::move(name)) {}

    Kind kind_;
    std::int64_t logID_;
    std::string lutID_;
    std::string name_;
};

}  // namespace zephrane

template <>
struct std::hash<zephrane::LUTOverride> {
    std::size_t operator()(const zephrane::LUTOverride& value) const noexcept {
        return std::hash<std::string>{}(value.rawValue());
    }
};

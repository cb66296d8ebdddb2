#include "zephrane/model/resources/lut_override.h"

#include <array>
#include <charconv>

#include "zephrane/values/pattern.h"

namespace zephrane {

namespace {

const Pattern& lutOverridePattern() {
    static const Pattern pattern(R"(^(?<type>LUT:|)(?<id>[^ ]+) \((?<name>.+)\)$)");
    return pattern;
}

// An optional sign and decimal digits only, within the 64-bit range.
std::optional<std::int64_t> wholeNumber(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty() || (digits.front() == '-' && digits.size() == 1)) return std::nullopt;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    if (text.front() == '+' && digits.front() == '-') return std::nullopt;
    return value;
}

const std::array<LUTOverride, 12>& builtInLogOverrides() {
    static const std::array<LUTOverride, 12> table{
        LUTOverride::log(2, "ARRI_LogC_3DLUT"),
        LUTOverride::log(3, "ARRI_LogC_DefaultToneMap"),
        LUTOverride::log(48, "BMD_Film"),
        LUTOverride::log(49, "BMD_Film4K"),
        LUTOverride::log(16, "Canon_CanonLog_Rec709"),
        LUTOverride::log(17, "Canon_CanonLog2_CinemaGamut"),
        LUTOverride::log(18, "Canon_CanonLog3_CinemaGamut"),
        LUTOverride::log(96, "Nikon_NLog"),
        LUTOverride::log(64, "Panasonic_VLog_VGamut"),
        LUTOverride::log(33, "Sony_SLog2_SGamut"),
        LUTOverride::log(35, "Sony_SLog3_SGamut3Cine_v2"),
        LUTOverride::log(36, "Sony_SLog3_SGamut3"),
    };
    return table;
}

}  // namespace

LUTOverride LUTOverride::log(std::int64_t id, std::string name) {
    return {Kind::log, id, {}, std::move(name)};
}

LUTOverride LUTOverride::lut(std::string id, std::string name) {
    return {Kind::lut, 0, std::move(id), std::move(name)};
}

const LUTOverride& LUTOverride::arriLogC3DLUT() { return builtInLogOverrides()[0]; }
const LUTOverride& LUTOverride::arriLogCDefaultToneMap() { return builtInLogOverrides()[1]; }
const LUTOverride& LUTOverride::bmdFilm() { return builtInLogOverrides()[2]; }
const LUTOverride& LUTOverride::bmdFilm4K() { return builtInLogOverrides()[3]; }
const LUTOverride& LUTOverride::canonLogRec709() { return builtInLogOverrides()[4]; }
const LUTOverride& LUTOverride::canonLog2CinemaGamut() { return builtInLogOverrides()[5]; }
const LUTOverride& LUTOverride::canonLog3CinemaGamut() { return builtInLogOverrides()[6]; }
const LUTOverride& LUTOverride::nikonNLog() { return builtInLogOverrides()[7]; }
const LUTOverride& LUTOverride::panasonicVLogVGamut() { return builtInLogOverrides()[8]; }
const LUTOverride& LUTOverride::sonySLog2SGamut() { return builtInLogOverrides()[9]; }
const LUTOverride& LUTOverride::sonySLog3SGamut3CineV2() { return builtInLogOverrides()[10]; }
const LUTOverride& LUTOverride::sonySLog3SGamut3() { return builtInLogOverrides()[11]; }

std::optional<LUTOverride> LUTOverride::findLogOverride(std::string_view name) {
    for (const LUTOverride& entry : builtInLogOverrides()) {
        if (entry.isLog() && entry.name_ == name) return entry;
    }
    return std::nullopt;
}

std::optional<std::int64_t> LUTOverride::logID() const {
    if (kind_ != Kind::log) return std::nullopt;
    return logID_;
}

std::string LUTOverride::idText() const {
    return kind_ == Kind::log ? std::to_string(logID_) : lutID_;
}

std::optional<LUTOverride> LUTOverride::fromRawValue(std::string_view text) {
    std::optional<Pattern::Result> match = lutOverridePattern().matchGroups(text);
    if (!match) return std::nullopt;
    std::optional<std::string> type = (*match)["type"];
    std::optional<std::string> id = (*match)["id"];
    std::optional<std::string> name = (*match)["name"];
    if (!type || !id || !name) return std::nullopt;
    if (*type == "LUT:") return lut(std::move(*id), std::move(*name));
    std::optional<std::int64_t> number = wholeNumber(*id);
    if (!number) return std::nullopt;
    return log(*number, std::move(*name));
}

std::string LUTOverride::rawValue() const {
    return (kind_ == Kind::lut ? "LUT:" : "") + idText() + " (" + name_ + ")";
}

}  // namespace zephrane

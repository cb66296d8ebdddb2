#include "core/models/match_status.h"

#include <array>
#include <utility>

#include "core/platform/json_coding.h"

namespace korvel {
namespace {

using Case = MatchStatus::Case;

constexpr std::array<std::pair<Case, const char*>, 6> kCaseKeys{{
    {Case::matched, "matched"},
    {Case::ambiguous, "ambiguous"},
    {Case::splitRecording, "splitRecording"},
    {Case::unmatched, "unmatched"},
    {Case::mos, "mos"},
    {Case::manual, "manual"},
}};

bool isCounted(Case kind) { return kind == Case::ambiguous || kind == Case::splitRecording; }

}  // namespace

std::string MatchStatus::label() const {
    switch (kind) {
        case Case::matched:
            return "Matched";
        case Case::ambiguous:
            return "Ambiguous (" + std::to_string(count) + ")";
        case Case::splitRecording:
            return "Split Recording (" + std::to_string(count) + ")";
        case Case::unmatched:
            return "No Match";
        case Case::mos:
            return "MOS (no audio)";
        case Case::manual:
            return "Manual";
    }
    return "";
}

bool MatchStatus::isOK() const { return kind != Case::ambiguous && kind != Case::unmatched; }

bool operator==(const MatchStatus& a, const MatchStatus& b) {
    return a.kind == b.kind && (!isCounted(a.kind) || a.count == b.count);
}

nlohmann::json MatchStatus::toJson() const {
    nlohmann::json inner = nlohmann::json::object();
    if (isCounted(kind)) inner["count"] = count;
    for (const auto& [caseKind, key] : kCaseKeys) {
        if (caseKind == kind) return {{key, std::move(inner)}};
    }
    return nlohmann::json::object();
}

MatchStatus MatchStatus::fromJson(const nlohmann::json& value) {
    const JsonObjectReader reader(value);
    const std::pair<Case, const char*>* found = nullptr;
    int keys = 0;
    for (const auto& entry : kCaseKeys) {
        if (value.contains(entry.second)) {
            found = &entry;
            ++keys;
        }
    }
    if (keys != 1) {
        JsonObjectReader::fail(JsonDecodeError::Kind::typeMismatch, "",
                               "Invalid number of keys found, expected one.");
    }
    const Case kind = found->first;
    return reader.nested(found->second, [kind](const nlohmann::json& inner) {
        const JsonObjectReader fields(inner);
        return MatchStatus{kind, isCounted(kind) ? fields.integer("count") : 0};
    });
}

}  // namespace korvel

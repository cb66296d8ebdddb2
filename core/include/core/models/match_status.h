#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace korvel {

// The outcome of matching a camera clip.
struct MatchStatus {
    enum class Case { matched, ambiguous, splitRecording, unmatched, mos, manual };

    Case kind = Case::unmatched;
    int64_t count = 0;  // number of recordings, for `ambiguous` and `splitRecording` only

    static MatchStatus matched() { return {Case::matched, 0}; }
    static MatchStatus ambiguous(int64_t count) { return {Case::ambiguous, count}; }
    static MatchStatus splitRecording(int64_t count) { return {Case::splitRecording, count}; }
    static MatchStatus unmatched() { return {Case::unmatched, 0}; }
    static MatchStatus mos() { return {Case::mos, 0}; }
    static MatchStatus manual() { return {Case::manual, 0}; }

    // "Matched", "Ambiguous (2)", "Split Recording (2)", "No Match", "MOS (no audio)", "Manual".
    std::string label() const;
    // True for matched, splitRecording, mos and manual.
    bool isOK() const;
    bool isSplitRecording() const { return kind == Case::splitRecording; }

    // Same case, and the same count for the two counted cases.
    friend bool operator==(const MatchStatus& a, const MatchStatus& b);

    // {"ambiguous": {"count": 2}}, {"matched": {}}…
    nlohmann::json toJson() const;
    // Exactly one of the six case keys ("Invalid number of keys found, expected one.").
    static MatchStatus fromJson(const nlohmann::json& value);
};

}  // namespace korvel

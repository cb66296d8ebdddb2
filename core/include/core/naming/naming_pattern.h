#pragma once
// The editing side of a custom clip-naming pattern: putting a token where the caret last stood,
// and the preview of the name the session's first clip would get.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/sync_group.h"

namespace korvel::NamingPattern {

inline constexpr int minCounterDigits = 1;
inline constexpr int maxCounterDigits = 6;
inline constexpr int64_t minCounterValue = 1;
inline constexpr int64_t maxCounterValue = 9999;

struct Edit {
    std::string pattern;
    std::size_t caret = 0;  // in code points
};

// Inserts `token` at `caret` (counted in code points) and puts the caret right after it; with no
// caret yet, or one beyond the end, appends the token and puts the caret at the new end.
Edit insert(std::string_view pattern, std::optional<std::size_t> caret, std::string_view token);

// "{counter:N}" for the counter row's insert button.
std::string counterToken(int digits);

// The name the first group gets under `pattern` with the counter at `counterValue`; empty when
// the session has no groups. The plain "{counter}" stays unpadded, as the export writes it.
std::string preview(std::string_view pattern, const std::vector<SyncGroup>& groups,
                    int64_t counterValue);

}  // namespace korvel::NamingPattern

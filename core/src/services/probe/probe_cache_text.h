#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// The top level of the probe cache file, split without decoding: one (key, value text) pair per
// entry, in the file's order.
struct ProbeCacheRawEntry {
    std::string_view key;  // the key's text between its quotes, escapes not yet resolved
    std::string_view value;
};

// Splits any JSON object's text: strings and nesting are followed exactly, so every value's text
// is found; what the values hold is checked only when an entry is decoded. None when the text is
// not one JSON object or a value nests deeper than 32 levels.
std::optional<std::vector<ProbeCacheRawEntry>> splitProbeCacheTextGeneral(std::string_view text);

// The same for the form the cache writes (no space between the tokens, every value an object,
// a line end or other space at most after the last brace), many bytes at a time. None when the
// text is not in that form; what it returns is what the general split returns.
std::optional<std::vector<ProbeCacheRawEntry>> splitProbeCacheTextCompact(std::string_view text);

// The compact split where it applies, else the general one.
std::optional<std::vector<ProbeCacheRawEntry>> splitProbeCacheText(std::string_view text);

// A key's text with its escapes resolved; none when it is not a valid JSON string.
std::optional<std::string> decodeProbeCacheKey(std::string_view raw);

}  // namespace korvel

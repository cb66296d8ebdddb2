#pragma once

#include <compare>
#include <string_view>

namespace korvel {

// Orders file names the way a file browser lists them: letter case ignored, runs of digits
// compared by their value (Clip2 before Clip10), white space before punctuation before digits
// before letters, other characters after those by their UTF-8 bytes. Names that differ only in
// letter case or leading zeros still get a fixed order (lower case first, fewer zeros first),
// so only identical names compare equal.
std::strong_ordering compareFileNames(std::string_view a, std::string_view b);

}  // namespace korvel

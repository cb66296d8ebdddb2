#pragma once

#include <string>
#include <string_view>

// Text handed to ICU's C interface, which works in UTF-16. Ill-formed input becomes U+FFFD in
// either direction, as ICU's own string class converts it.
namespace korvel::utf16 {

std::u16string fromUtf8(std::string_view text);
std::string toUtf8(std::u16string_view text);

}  // namespace korvel::utf16

#pragma once

#include <string>
#include <string_view>

// Texts for a terminal. File names and texts read from files may hold control characters; a
// terminal would obey them (colours, cursor moves, a changed window title), so they are shown
// escaped.
namespace korvel::terminal {

// The text with every control character (U+0000–U+001F, U+007F, U+0080–U+009F) and every byte
// that is not part of valid UTF-8 written as "\xNN" per byte ("\t", "\n" and "\r" as such).
std::string printable(std::string_view text);

// JSON text with U+007F and U+0080–U+009F, which JSON may hold raw, written as "\u00NN"
// escapes; the value it denotes is unchanged. Expects the text of a JSON document.
std::string jsonWithoutControls(std::string_view json);
// Whether jsonWithoutControls would change the text.
bool jsonHoldsControls(std::string_view json);

}  // namespace korvel::terminal

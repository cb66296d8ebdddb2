#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/shortcuts/shortcut_action.h"

// The JSON form of a binding set, shared by the active file `keyboard-bindings.json`, every
// profile file and the exported document: a top-level array whose elements alternate between
// an action's raw value and its shortcut object, for example
//   ["playPause",{"key":"space","modifiers":0},"zoomFit",{"key":"0","modifiers":0}]
// Pairs are written in catalogue order. The stored files are compact (no white space, no
// trailing line break); the export is pretty-printed. Inside a shortcut object "key" comes
// before "modifiers"; readers accept any member order and ignore other members.
namespace korvel::BindingFile {

// A text that holds no binding set at all: not JSON, or JSON whose top level is not an array.
class FormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Reading {
    BindingSet bindings;
    // The entries left out, each described for a person: an action this version does not
    // know ("fooAction"), a shortcut that is not an object with a text "key" and an integer
    // "modifiers" ("zoomIn (shortcut unreadable)"), an element where an action name belongs,
    // or an action name without a shortcut at the end.
    std::vector<std::string> skipped;
};

// Every readable pair is kept; a later pair of the same action wins; actions the file does not
// mention get no entry. An empty key reads as unbound (modifiers 0). Throws FormatError when
// the top level is not an array.
Reading decode(const nlohmann::json& document);

nlohmann::json encode(const BindingSet& bindings);
// The form of the active file and the profiles.
std::string compactText(const BindingSet& bindings);
// The form of an exported document: two-space indentation, one element per line.
std::string exportText(const BindingSet& bindings);

}  // namespace korvel::BindingFile

#include "core/shortcuts/binding_file.h"

#include "core/platform/json_file.h"

namespace korvel::BindingFile {
namespace {

std::optional<Shortcut> shortcutOf(const nlohmann::json& object) {
    if (!object.is_object()) return std::nullopt;
    const auto key = object.find("key");
    const auto modifiers = object.find("modifiers");
    if (key == object.end() || !key->is_string()) return std::nullopt;
    if (modifiers == object.end() || !modifiers->is_number_integer()) return std::nullopt;
    const std::string& text = key->get_ref<const std::string&>();
    if (text.empty()) return Shortcut::unbound();
    return Shortcut(text, Shortcut::ModifierSet(modifiers->get<int64_t>()));
}

}  // namespace

Reading decode(const nlohmann::json& document) {
    if (!document.is_array()) {
        throw FormatError("A keyboard binding set is a JSON array of action names and shortcuts");
    }
    Reading reading;
    for (size_t i = 0; i < document.size(); i += 2) {
        const nlohmann::json& name = document[i];
        if (!name.is_string()) {
            reading.skipped.push_back("element " + std::to_string(i + 1) + " (not an action name)");
            continue;
        }
        const std::string& rawValue = name.get_ref<const std::string&>();
        if (i + 1 >= document.size()) {
            reading.skipped.push_back(rawValue + " (no shortcut)");
            break;
        }
        const auto action = ShortcutCatalogue::actionNamed(rawValue);
        if (!action) {
            reading.skipped.push_back(rawValue);
            continue;
        }
        const auto shortcut = shortcutOf(document[i + 1]);
        if (!shortcut) {
            reading.skipped.push_back(rawValue + " (shortcut unreadable)");
            continue;
        }
        reading.bindings.insert_or_assign(*action, *shortcut);
    }
    return reading;
}

nlohmann::json encode(const BindingSet& bindings) {
    nlohmann::json array = nlohmann::json::array();
    for (const auto& [action, shortcut] : bindings) {
        array.push_back(ShortcutCatalogue::info(action).rawValue);
        array.push_back({{"key", shortcut.key()}, {"modifiers", shortcut.modifiers().rawValue()}});
    }
    return array;
}

std::string compactText(const BindingSet& bindings) {
    return formatJson(encode(bindings), JsonStyle::compact);
}

std::string exportText(const BindingSet& bindings) {
    return formatJson(encode(bindings), JsonStyle::pretty);
}

}  // namespace korvel::BindingFile

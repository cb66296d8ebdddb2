#include "core/services/export/lockit_field_mapping.h"

#include "core/platform/user_defaults.h"
#include "core/utilities/group_naming.h"
#include "services/metadata/metadata_text.h"

namespace korvel {
namespace {

constexpr std::string_view mappingKey = "lockit.fieldMapping.v1";
constexpr std::string_view customKeysKey = "lockit.fieldMapping.customKeys.v1";

struct FieldRow {
    LockitField field;
    std::string_view raw, display;
    FCPMetaTarget defaultTarget;
};
constexpr FieldRow fieldRows[] = {
    {LockitField::scene, "scene", "Scene", FCPMetaTarget::scene},
    {LockitField::take, "take", "Take", FCPMetaTarget::shotTake},
    {LockitField::shotDescription, "shotDescription", "Shot Description", FCPMetaTarget::description},
    {LockitField::takeComment, "takeComment", "Take Comment", FCPMetaTarget::notes},
    {LockitField::intExtDayNight, "intExtDayNight", "Int/Ext \u00b7 Day/Night", FCPMetaTarget::off},
    {LockitField::sceneContent, "sceneContent", "Scene Content", FCPMetaTarget::off},
    {LockitField::setName, "setName", "Set", FCPMetaTarget::off},
    {LockitField::tags, "tags", "Tags (print/PU)", FCPMetaTarget::off},
    {LockitField::episode, "episode", "Episode", FCPMetaTarget::off},
    {LockitField::cameraName, "cameraName", "Camera Name (Lockit)", FCPMetaTarget::cameraName},
};

struct TargetRow {
    FCPMetaTarget target;
    std::string_view raw, display, key;
};
constexpr TargetRow targetRows[] = {
    {FCPMetaTarget::off, "off", "\u2014 Off \u2014", ""},
    {FCPMetaTarget::scene, "scene", "Scene", "com.apple.proapps.studio.scene"},
    {FCPMetaTarget::shotTake, "shotTake", "Shot/Take", "com.apple.proapps.studio.shot"},
    {FCPMetaTarget::cameraName, "cameraName", "Camera Name",
     "com.apple.proapps.metadataField.cameraName"},
    {FCPMetaTarget::description, "description", "Description",
     "com.apple.proapps.metadataField.description"},
    {FCPMetaTarget::notes, "notes", "Notes", ""},
    {FCPMetaTarget::keyword, "keyword", "Keyword", ""},
    {FCPMetaTarget::custom, "custom", "Custom\u2026", ""},
};

const FieldRow& row(LockitField field) { return fieldRows[static_cast<size_t>(field)]; }
const TargetRow& row(FCPMetaTarget target) { return targetRows[static_cast<size_t>(target)]; }

// A stored text dictionary; none when absent or when any value is not text.
std::optional<nlohmann::json> textDictionary(const UserDefaults& store, std::string_view key) {
    const auto value = store.object(key);
    if (!value || !value->is_object()) return std::nullopt;
    for (const auto& [k, v] : value->items())
        if (!v.is_string()) return std::nullopt;
    return value;
}

}  // namespace

std::string_view rawValue(LockitField field) { return row(field).raw; }
std::string_view displayName(LockitField field) { return row(field).display; }
std::optional<LockitField> lockitFieldFromRawValue(std::string_view raw) {
    for (const FieldRow& r : fieldRows)
        if (r.raw == raw) return r.field;
    return std::nullopt;
}
const std::vector<LockitField>& allLockitFields() {
    static const std::vector<LockitField> fields = [] {
        std::vector<LockitField> out;
        for (const FieldRow& r : fieldRows) out.push_back(r.field);
        return out;
    }();
    return fields;
}

std::optional<std::string> composedTake(const std::optional<std::string>& shot,
                                        const std::optional<std::string>& take) {
    const std::string s = shot ? metadata_text::trimWhitespace(*shot) : std::string();
    const std::string t = take ? metadata_text::trimWhitespace(*take) : std::string();
    if (s.empty()) return t.empty() ? std::nullopt : std::optional<std::string>(t);
    return t.empty() ? s : s + "-" + t;
}

std::string_view rawValue(FCPMetaTarget target) { return row(target).raw; }
std::string_view displayName(FCPMetaTarget target) { return row(target).display; }
std::optional<FCPMetaTarget> metaTargetFromRawValue(std::string_view raw) {
    for (const TargetRow& r : targetRows)
        if (r.raw == raw) return r.target;
    return std::nullopt;
}
const std::vector<FCPMetaTarget>& allMetaTargets() {
    static const std::vector<FCPMetaTarget> targets = [] {
        std::vector<FCPMetaTarget> out;
        for (const TargetRow& r : targetRows) out.push_back(r.target);
        return out;
    }();
    return targets;
}

std::optional<std::string> mdKey(FCPMetaTarget target) {
    const std::string_view key = row(target).key;
    if (key.empty()) return std::nullopt;
    return std::string(key);
}

std::optional<std::string> mdKey(FCPMetaTarget target, const std::optional<std::string>& customKey) {
    if (target != FCPMetaTarget::custom) return mdKey(target);
    if (!customKey) return std::nullopt;
    std::string trimmed = GroupNaming::trimSpacesAndTabs(*customKey);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

namespace LockitFieldMapping {

const std::map<LockitField, FCPMetaTarget>& defaults() {
    static const std::map<LockitField, FCPMetaTarget> table = [] {
        std::map<LockitField, FCPMetaTarget> out;
        for (const FieldRow& r : fieldRows) out[r.field] = r.defaultTarget;
        return out;
    }();
    return table;
}

std::map<LockitField, FCPMetaTarget> current(const UserDefaults& store) {
    auto mapping = defaults();
    const auto stored = textDictionary(store, mappingKey);
    if (!stored) return mapping;
    for (const auto& [key, value] : stored->items()) {
        const auto field = lockitFieldFromRawValue(key);
        const auto target = metaTargetFromRawValue(value.get<std::string>());
        if (field && target) mapping[*field] = *target;
    }
    return mapping;
}

FCPMetaTarget target(const UserDefaults& store, LockitField field) {
    const auto mapping = current(store);
    const auto it = mapping.find(field);
    return it == mapping.end() ? FCPMetaTarget::off : it->second;
}

void set(UserDefaults& store, FCPMetaTarget target, LockitField field) {
    nlohmann::json dictionary = textDictionary(store, mappingKey).value_or(nlohmann::json::object());
    dictionary[std::string(rawValue(field))] = std::string(rawValue(target));
    store.set(mappingKey, dictionary);
}

std::string customKey(const UserDefaults& store, LockitField field) {
    const auto stored = textDictionary(store, customKeysKey);
    if (!stored) return {};
    const auto it = stored->find(std::string(rawValue(field)));
    return it == stored->end() ? std::string() : it->get<std::string>();
}

void setCustomKey(UserDefaults& store, std::string_view key, LockitField field) {
    nlohmann::json dictionary =
        textDictionary(store, customKeysKey).value_or(nlohmann::json::object());
    dictionary[std::string(rawValue(field))] = std::string(key);
    store.set(customKeysKey, dictionary);
}

void resetToDefaults(UserDefaults& store) {
    store.remove(mappingKey);
    store.remove(customKeysKey);
}

}  // namespace LockitFieldMapping
}  // namespace korvel

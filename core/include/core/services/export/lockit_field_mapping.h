#pragma once
// Where each production field of the metadata service goes in the exported document: one of
// the editing application's metadata fields, a custom metadata key, the notes, a keyword or
// nowhere. Stored globally in the settings store ("lockit.fieldMapping.v1" and
// "lockit.fieldMapping.customKeys.v1").
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

class UserDefaults;

enum class LockitField {
    scene,
    take,
    shotDescription,
    takeComment,
    intExtDayNight,
    sceneContent,
    setName,
    tags,
    episode,
    cameraName
};

enum class FCPMetaTarget { off, scene, shotTake, cameraName, description, notes, keyword, custom };

std::string_view rawValue(LockitField field);
std::string_view displayName(LockitField field);
std::optional<LockitField> lockitFieldFromRawValue(std::string_view raw);
const std::vector<LockitField>& allLockitFields();
// Shot and take trimmed: "12-3", the shot alone, the take alone, or none.
std::optional<std::string> composedTake(const std::optional<std::string>& shot,
                                        const std::optional<std::string>& take);

std::string_view rawValue(FCPMetaTarget target);
std::string_view displayName(FCPMetaTarget target);
std::optional<FCPMetaTarget> metaTargetFromRawValue(std::string_view raw);
const std::vector<FCPMetaTarget>& allMetaTargets();
// The metadata key of a target; none for off, notes, keyword and custom.
std::optional<std::string> mdKey(FCPMetaTarget target);
// As mdKey, except that `custom` gives the trimmed custom key (none when blank).
std::optional<std::string> mdKey(FCPMetaTarget target, const std::optional<std::string>& customKey);

namespace LockitFieldMapping {

const std::map<LockitField, FCPMetaTarget>& defaults();
// All ten fields: the stored targets over the defaults. A stored dictionary holding a value
// that is not text counts as absent.
std::map<LockitField, FCPMetaTarget> current(const UserDefaults& store);
FCPMetaTarget target(const UserDefaults& store, LockitField field);
void set(UserDefaults& store, FCPMetaTarget target, LockitField field);
// The empty text when none is stored.
std::string customKey(const UserDefaults& store, LockitField field);
void setCustomKey(UserDefaults& store, std::string_view key, LockitField field);
void resetToDefaults(UserDefaults& store);

}  // namespace LockitFieldMapping
}  // namespace korvel

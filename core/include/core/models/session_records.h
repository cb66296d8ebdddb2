#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/models/record_field.h"
#include "core/platform/json_file.h"
#include "core/platform/uuid.h"

// The records the session store keeps on disk, in the JSON form of session and project files
// (ISO-8601 dates to whole seconds, bytes as Base64, identifiers in upper case, absent fields
// left out).
namespace korvel {

// The listing record of one session ("session.json").
struct SessionInfo {
    Uuid id;  // equals the session directory's name
    std::string name;
    Date created;   // the first save
    Date modified;  // the last save, rename or move
    int64_t groupCount = 0;
    int64_t lockedCount = 0;
    std::optional<std::string> folder;  // the session folder it belongs to
    // True while every save derives the name from the picked folders; false once the user has
    // named the session. A file without the member reads as true.
    bool nameAutoDerived = true;

    friend bool operator==(const SessionInfo&, const SessionInfo&) = default;

    template <typename Visit, typename... Infos>
    static void forEachField(Visit&& visit, Infos&... infos) {
        using F = RecordField;
        visit(F{"id"}, infos.id...);
        visit(F{"name"}, infos.name...);
        visit(F{"created"}, infos.created...);
        visit(F{"modified"}, infos.modified...);
        visit(F{"groupCount"}, infos.groupCount...);
        visit(F{"lockedCount"}, infos.lockedCount...);
        visit(F{"folder"}, infos.folder...);
        visit(F{"nameAutoDerived"}, infos.nameAutoDerived...);
    }

    nlohmann::json toJson() const;
    // Throws JsonDecodeError for a missing or malformed required member.
    static SessionInfo fromJson(const nlohmann::json& value);
};

// The camera and audio folders of one session ("folders.json" inside its directory).
struct SessionFolders {
    std::optional<std::string> videoFolder;  // plain paths
    std::optional<std::string> audioFolder;
    std::optional<std::vector<uint8_t>> videoBookmark;  // core/platform/folder_bookmark.h
    std::optional<std::vector<uint8_t>> audioBookmark;

    friend bool operator==(const SessionFolders&, const SessionFolders&) = default;

    template <typename Visit, typename... Folders>
    static void forEachField(Visit&& visit, Folders&... folders) {
        using F = RecordField;
        visit(F{"videoFolder"}, folders.videoFolder...);
        visit(F{"audioFolder"}, folders.audioFolder...);
        visit(F{"videoBookmark"}, folders.videoBookmark...);
        visit(F{"audioBookmark"}, folders.audioBookmark...);
    }

    nlohmann::json toJson() const;
    static SessionFolders fromJson(const nlohmann::json& value);
};

// One session folder's entry in the folder registry ("folders.json" of the sessions
// directory): what belongs to a folder of sessions rather than to one session.
struct SessionFolderInfo {
    std::string name;  // the folder's identity (exact, case-sensitive)
    std::optional<std::string> lockitProjectID;
    std::optional<std::string> metadataPrefix;    // never empty when set
    std::optional<std::string> activePresetName;  // never empty when set
    // The folder's settings snapshot (PresetManager::snapshotData).
    std::optional<std::vector<uint8_t>> activeSettingsSnapshot;

    // A record with only the name set.
    static SessionFolderInfo named(std::string name) {
        SessionFolderInfo info;
        info.name = std::move(name);
        return info;
    }

    friend bool operator==(const SessionFolderInfo&, const SessionFolderInfo&) = default;

    template <typename Visit, typename... Infos>
    static void forEachField(Visit&& visit, Infos&... infos) {
        using F = RecordField;
        visit(F{"name"}, infos.name...);
        visit(F{"lockitProjectID"}, infos.lockitProjectID...);
        visit(F{"metadataPrefix"}, infos.metadataPrefix...);
        visit(F{"activePresetName"}, infos.activePresetName...);
        visit(F{"activeSettingsSnapshot"}, infos.activeSettingsSnapshot...);
    }

    // The registry file: an array of records.
    static nlohmann::json listToJson(const std::vector<SessionFolderInfo>& infos);
    // Throws JsonDecodeError when any entry does not read (no name, a snapshot that is not
    // Base64…): the registry reads whole or not at all.
    static std::vector<SessionFolderInfo> listFromJson(const nlohmann::json& value);
};

}  // namespace korvel

// Clip notes, production metadata and clip names of the export.
#include <map>

#include "core/naming/clip_names.h"
#include "core/services/export/fcpxml_exporter.h"
#include "core/services/export/lockit_field_mapping.h"
#include "core/utilities/group_naming.h"

namespace korvel {
namespace {

const IXMLData* recordingIXML(const SyncGroup& group) {
    if (group.audioMatches.empty()) return nullptr;
    const auto& ixml = group.audioMatches.front().audio.ixmlData;
    return ixml ? &*ixml : nullptr;
}

std::optional<std::string> nonEmpty(const std::optional<std::string>& text) {
    if (text && !text->empty()) return text;
    return std::nullopt;
}

std::optional<std::string> aleValue(const SyncGroup& group, const std::string& column) {
    if (!group.aleMetadata) return std::nullopt;
    const auto it = group.aleMetadata->find(column);
    if (it == group.aleMetadata->end() || it->second.empty()) return std::nullopt;
    return it->second;
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

}  // namespace

LockitMappedItems FCPXMLExporter::lockitMappedItems(const SyncGroup& group,
                                                    const ExportSettings& settings,
                                                    const UserDefaults& store) {
    LockitMappedItems result;
    if (!group.hasLockitMetadata()) return result;
    const auto mapping = LockitFieldMapping::current(store);
    std::vector<std::string> keys;  // first-use order
    std::map<std::string, std::vector<std::string>> valuesByKey;
    for (LockitField field : allLockitFields()) {
        const auto entry = group.lockitMetadata->find(std::string(rawValue(field)));
        if (entry == group.lockitMetadata->end() || entry->second.empty()) continue;
        const std::string& value = entry->second;
        const auto target = mapping.at(field);
        if (target == FCPMetaTarget::off) continue;
        if (target == FCPMetaTarget::notes) {
            result.notes.push_back(value);
            continue;
        }
        if (target == FCPMetaTarget::keyword) {
            result.keywords.push_back(value);
            continue;
        }
        const auto key = target == FCPMetaTarget::custom
                             ? mdKey(target, LockitFieldMapping::customKey(store, field))
                             : mdKey(target);
        if (!key) continue;
        auto [it, inserted] = valuesByKey.try_emplace(*key);
        if (inserted) keys.push_back(*key);
        it->second.push_back(settings.metadataPrefix + value);
    }
    for (const std::string& key : keys)
        result.items.push_back({key, join(valuesByKey[key], " \u00b7 ")});
    return result;
}

std::optional<std::string> FCPXMLExporter::bestSceneAleIxml(const SyncGroup& group) {
    if (auto scene = aleValue(group, "Scene")) return scene;
    if (const IXMLData* ixml = recordingIXML(group)) return nonEmpty(ixml->scene);
    return std::nullopt;
}

std::optional<std::string> FCPXMLExporter::bestTakeAleIxml(const SyncGroup& group) {
    if (auto take = aleValue(group, "Take")) return take;
    if (const IXMLData* ixml = recordingIXML(group)) return nonEmpty(ixml->take);
    return std::nullopt;
}

std::optional<std::string> FCPXMLExporter::buildNotesString(
    const SyncGroup& group, const ExportSettings& settings,
    const std::vector<std::string>& lockitVideoNotes) {
    if (settings.notesSource == NotesSource::none) return std::nullopt;
    const bool videoSide = settings.notesSource != NotesSource::audio;
    const bool audioSide = settings.notesSource != NotesSource::video;
    std::vector<std::string> sides;
    if (videoSide && !lockitVideoNotes.empty())
        sides.push_back(settings.notesVideoPrefix + " " + join(lockitVideoNotes, ", "));
    if (audioSide) {
        if (const IXMLData* ixml = recordingIXML(group)) {
            std::vector<std::string> parts;
            if (auto scene = nonEmpty(ixml->scene)) parts.push_back("Scene " + *scene);
            if (auto take = nonEmpty(ixml->take)) parts.push_back("Take " + *take);
            if (auto tape = nonEmpty(ixml->tape)) parts.push_back("Tape " + *tape);
            if (!parts.empty()) sides.push_back(settings.notesAudioPrefix + " " + join(parts, ", "));
        }
    }
    if (sides.empty()) return std::nullopt;
    return join(sides, " | ");
}

std::map<Uuid, std::string> FCPXMLExporter::exportClipNames(const std::vector<SyncGroup>& groups,
                                                             const ExportSettings& settings) {
    NamingSettings naming;
    naming.source = settings.clipNamingSource;
    naming.customPattern = settings.customNamingPattern.value_or(std::string());
    naming.separator = settings.namingSeparator;
    return ClipNames::names(groups, naming);
}

}  // namespace korvel

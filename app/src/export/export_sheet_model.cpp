#include "export/export_sheet_model.h"

#include <QUrl>
#include <QXmlStreamReader>
#include <algorithm>
#include <charconv>
#include <set>

#include "core/controllers/import_controller.h"
#include "core/controllers/session_manager.h"
#include "core/platform/user_defaults.h"
#include "core/services/presets/preset_manager.h"
#include "core/services/room_tone/quiet_ambient_generator.h"
#include "core/utilities/group_naming.h"
#include "playback/missing_media_note.h"

namespace korvel::app::export_sheet {

namespace {

// The whole text as a decimal integer with an optional sign, within 64 bits.
std::optional<int64_t> wholeInteger(const std::string& text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const std::string signedDigits = (negative ? "-" : "") + std::string(digits);
    int64_t value = 0;
    const auto [end, error] = std::from_chars(signedDigits.data(), signedDigits.data() + signedDigits.size(), value);
    if (error != std::errc() || end != signedDigits.data() + signedDigits.size()) return std::nullopt;
    return value;
}

bool sceneLess(const std::string& a, const std::string& b) {
    const auto x = wholeInteger(a);
    const auto y = wholeInteger(b);
    if (x && y) return *x < *y;
    return korvel::PresetManager::standardNameLess(a, b);
}

bool blank(const std::string& text) {
    return text.find_first_not_of(" \t") == std::string::npos;
}

}  // namespace

std::optional<std::string> sceneOf(const korvel::SyncGroup& group) {
    if (group.aleMetadata) {
        const auto found = group.aleMetadata->find("Scene");
        if (found != group.aleMetadata->end() && !found->second.empty()) return found->second;
    }
    if (const auto audio = group.primaryAudio(); audio && audio->ixmlData && audio->ixmlData->scene &&
                                                 !audio->ixmlData->scene->empty())
        return *audio->ixmlData->scene;
    return std::nullopt;
}

bool isExportable(const korvel::SyncGroup& group) { return group.matchStatus.isOK(); }

std::optional<std::string> suggestedEventName(const std::vector<korvel::SyncGroup>& groups) {
    std::vector<std::string> scenes;
    for (const auto& group : groups)
        if (const auto scene = sceneOf(group); scene && std::find(scenes.begin(), scenes.end(), *scene) == scenes.end())
            scenes.push_back(*scene);
    if (scenes.empty()) return std::nullopt;
    std::stable_sort(scenes.begin(), scenes.end(), sceneLess);
    if (scenes.size() == 1) return "Scene " + scenes.front();
    return "Scenes " + scenes.front() + "-" + scenes.back();
}

std::string eventNamePreview(const std::vector<korvel::SyncGroup>& groups, const std::string& pattern,
                             const std::string& eventName) {
    std::string sample = "12";
    for (const auto& group : groups)
        if (const auto scene = sceneOf(group)) {
            sample = *scene;
            break;
        }
    return korvel::GroupNaming::resolveEventName(pattern, sample, eventName);
}

int64_t projectedEventCount(const std::vector<korvel::SyncGroup>& groups, const std::string& pattern,
                            const std::string& eventName, bool wrapMOSInSyncClip) {
    std::set<std::string> names;
    bool withoutScene = false;
    for (const auto& group : groups) {
        if (!isExportable(group) && !(group.isMOS() && wrapMOSInSyncClip)) continue;
        const auto scene = sceneOf(group);
        if (!scene || blank(*scene)) {
            withoutScene = true;
            continue;
        }
        names.insert(korvel::GroupNaming::resolveEventName(pattern, *scene, eventName));
    }
    return static_cast<int64_t>(names.size()) + (withoutScene ? 1 : 0);
}

Coverage smartAudioCoverage(const std::vector<korvel::SyncGroup>& groups,
                            const std::map<korvel::Uuid, korvel::SmartAudioResult>& results) {
    Coverage coverage;
    for (const auto& group : groups) {
        if (!isExportable(group) || group.isExcludedFromExport || group.isMOS()) continue;
        ++coverage.total;
        if (!results.contains(group.id)) ++coverage.unanalyzed;
    }
    return coverage;
}

korvel::ExportSettings buildSettings(const korvel::UserDefaults& defaults, const korvel::ImportController& controller,
                                     const korvel::SessionManager* sessions) {
    const auto& groups = *controller.syncGroups;
    korvel::ExportSettings::DefaultsInput input;
    input.eventName = defaults.stringValue("eventName", kDefaultEventName);
    for (const auto& group : groups)
        if (isExportable(group)) {
            input.sourceVideo = group.video;
            break;
        }
    if (!groups.empty() && groups.front().video.width) input.aspectAnchorWidth = *groups.front().video.width;
    input.generateMulticam = defaults.boolValue("generateMulticam", true);
    input.groups = groups;
    input.smartAudioResults = *controller.smartAudio.results;
    if (const auto& room = *controller.atmo.result) {
        if (*controller.atmo.includeInExport) input.atmoFileURL = room->audioURL;
        input.atmoAudioRoleOverride = room->audioRole;
        input.atmoDurationOverride = room->durationSeconds;
    }
    if (sessions != nullptr)
        if (const auto& current = *sessions->currentSessionId)
            input.metadataPrefix = sessions->metadataPrefix(*current).value_or("");
    return korvel::ExportSettings::fromUserDefaults(defaults, input);
}

std::string sendFileName(const std::string& eventName) {
    // A blank name keeps the bare extension rather than a made-up name.
    if (blank(eventName)) return ".fcpxml";
    std::string stem = korvel::QuietAmbientGenerator::sanitizeFilenameComponent(eventName);
    // A file name holds at most 255 bytes, and the atomic write's temporary file beside it adds
    // up to 23 (".<name>.tmp-<pid>-XXXXXX"): a longer event name is cut at a whole character.
    constexpr std::size_t kMaxStem = 255 - 23 - std::string_view(".fcpxml").size();
    if (stem.size() > kMaxStem) {
        std::size_t cut = kMaxStem;
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
        stem.resize(cut);
    }
    return stem + ".fcpxml";
}

std::vector<std::string> missingMediaWarnings(const std::string& fcpxml) {
    // Each asset names its file in a media-rep; an asset with video is a camera file.
    std::vector<std::string> lines;
    std::set<std::string> named;
    QXmlStreamReader reader(QByteArray::fromStdString(fcpxml));
    MediaRole role = MediaRole::recording;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) continue;
        if (reader.name() == QLatin1String("asset")) {
            role = reader.attributes().value(QLatin1String("hasVideo")) == QLatin1String("1") ? MediaRole::cameraFile
                                                                                             : MediaRole::recording;
        } else if (reader.name() == QLatin1String("media-rep")) {
            const QUrl url(reader.attributes().value(QLatin1String("src")).toString());
            if (!url.isLocalFile()) continue;
            const std::string file = url.toLocalFile().toStdString();
            if (!named.insert(file).second) continue;
            if (const auto line = missingMediaLine(role, file)) lines.push_back(line->toStdString());
        }
    }
    if (!lines.empty()) lines.push_back(missingMediaAdvice(static_cast<qsizetype>(lines.size())).toStdString());
    return lines;
}

}  // namespace korvel::app::export_sheet

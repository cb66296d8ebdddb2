#include "core/services/room_tone/scene_room_tone.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cctype>

#include "core/audio/audio_file.h"

namespace korvel::SceneRoomTone {

namespace {

// Letters and digits by their Unicode properties, through the C library's UTF-8 tables.
bool isLetterOrNumber(char32_t c) {
    static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    if (utf8 == nullptr) return c < 0x80 && std::isalnum(static_cast<int>(c));
    return ::iswalnum_l(static_cast<wint_t>(c), utf8) != 0;
}

// Length in bytes of the leading run of letters and digits of UTF-8 text; a malformed byte
// ends the run.
size_t leadingAlphanumericBytes(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3
                                        : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) break;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        bool valid = true;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) valid = false;
            c = (c << 6) | (next & 0x3F);
        }
        if (!valid || !isLetterOrNumber(c)) break;
        i += length;
    }
    return i;
}

std::optional<std::string> nonEmptyValue(
    const std::optional<std::map<std::string, std::string>>& metadata, const std::string& key) {
    if (!metadata) return std::nullopt;
    const auto found = metadata->find(key);
    if (found == metadata->end() || found->second.empty()) return std::nullopt;
    return found->second;
}

bool takesPartInRoomTone(const MatchStatus& status) {
    return status.isOK();  // matched, split recording, MOS and manual
}

}  // namespace

std::string sceneKey(const SyncGroup& group) {
    std::optional<std::string> source = nonEmptyValue(group.lockitMetadata, "scene");
    if (!source) source = nonEmptyValue(group.aleMetadata, "Scene");
    if (!source) {
        const auto audio = group.primaryAudio();
        if (audio && audio->ixmlData && audio->ixmlData->scene && !audio->ixmlData->scene->empty()) {
            source = audio->ixmlData->scene;
        }
    }
    if (!source) return "Unscened";
    const size_t run = leadingAlphanumericBytes(*source);
    return run == 0 ? "Unscened" : source->substr(0, run);
}

std::map<std::string, std::vector<std::filesystem::path>> sceneRecordings(
    const std::vector<SyncGroup>& groups) {
    std::map<std::string, std::vector<std::filesystem::path>> scenes;
    for (const auto& group : groups) {
        if (!takesPartInRoomTone(group.matchStatus)) continue;
        for (const auto& match : group.audioMatches) {
            auto& urls = scenes[sceneKey(group)];
            if (std::find(urls.begin(), urls.end(), match.audio.url()) == urls.end()) {
                urls.push_back(match.audio.url());
            }
        }
    }
    return scenes;
}

std::map<std::string, std::vector<AtmoCandidate>> scanSceneCandidates(
    const std::vector<SyncGroup>& groups) {
    const QuietAmbientGenerator generator;
    std::map<std::string, std::vector<AtmoCandidate>> found;
    for (const auto& [scene, urls] : sceneRecordings(groups)) {
        auto candidates = generator.scanCandidates(urls);
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const AtmoCandidate& a, const AtmoCandidate& b) {
                             return a.durationSeconds() > b.durationSeconds();
                         });
        found[scene] = std::move(candidates);
    }
    return found;
}

std::string fileSceneName(const std::string& scene) {
    std::string name = scene;
    std::replace(name.begin(), name.end(), '/', '-');
    std::replace(name.begin(), name.end(), '\\', '-');
    return name;
}

std::vector<SceneBuild> buildSceneRoomTones(const std::vector<SyncGroup>& groups,
                                            const std::filesystem::path& outputDirectory,
                                            double targetSeconds, const std::string& audioRole) {
    const QuietAmbientGenerator generator;
    std::vector<SceneBuild> builds;
    for (const auto& [scene, candidates] : scanSceneCandidates(groups)) {
        SceneBuild build;
        build.scene = scene;
        try {
            build.result = generator.stitchCandidates(candidates, targetSeconds,
                                                      fileSceneName(scene), outputDirectory,
                                                      audioRole);
        } catch (const AtmoFileError& error) {
            build.error = error.what();
            build.notWritten = true;
            build.failedFile = error.file();
            build.failedReading = error.action() == AtmoFileError::Action::read;
            build.reason = error.reason();
        } catch (const QuietAtmoError& error) {
            build.error = error.what();
            build.notWritten = error.code() != QuietAtmoError::Code::noQuietSegmentsFound;
        } catch (const std::exception& error) {
            build.error = error.what();
            build.notWritten = true;
        }
        builds.push_back(std::move(build));
    }
    return builds;
}

void replaceRoomToneWildTrack(std::vector<WildTrack>& wildTracks, const AtmoResult& result) {
    // The written file's own name identifies the scene's earlier room tone: a substring test
    // would let scene 2 remove the room tone of scene 12, and the file name is the sanitised
    // one (scene 4:A writes 4-A=Atmo.wav).
    const std::string fileName = result.audioURL.filename().string();
    std::erase_if(wildTracks, [&](const WildTrack& track) {
        return track.audio().filename() == fileName;
    });
    MediaAsset audio(Uuid::random(), result.audioURL, AssetKind::audio);
    // The export states a wild track's length, rate and channels from its record.
    audio.durationSeconds = result.durationSeconds;
    audio.channelCount = 1;
    if (const auto info = audioFileInfo(result.audioURL)) {
        audio.durationSeconds = info->durationSeconds();
        audio.channelCount = info->channelCount;
        audio.sampleRate = info->sampleRate;
    }
    WildTrack track(std::move(audio));
    track.isApproved = true;
    wildTracks.push_back(std::move(track));
}

}  // namespace korvel::SceneRoomTone

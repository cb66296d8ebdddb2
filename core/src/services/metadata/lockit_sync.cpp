#include "core/services/metadata/lockit_sync.h"

#include "core/platform/http_client.h"
#include "core/services/metadata/lockit_oauth_service.h"
#include "services/metadata/metadata_text.h"

namespace korvel {

namespace {

std::optional<std::string> text(const std::optional<int64_t>& number) {
    if (!number) return std::nullopt;
    return std::to_string(*number);
}

// The first present source wins, even when it turns out blank.
std::optional<std::string> firstPresent(std::initializer_list<std::optional<std::string>> sources) {
    for (const auto& source : sources) {
        if (source) return source;
    }
    return std::nullopt;
}

template <class Part, class Member>
auto field(const std::optional<Part>& part, Member member) -> std::decay_t<decltype((*part).*member)> {
    if (!part) return std::nullopt;
    return (*part).*member;
}

int64_t countWithMetadata(const std::vector<SyncGroup>& groups) {
    int64_t count = 0;
    for (const SyncGroup& group : groups) count += group.hasLockitMetadata() ? 1 : 0;
    return count;
}

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string out;
    for (const std::string& part : parts) out += (out.empty() ? "" : separator) + part;
    return out;
}

}  // namespace

std::map<std::string, std::string> LockitSync::metadataFor(const LockitClip& clip) {
    using C = LockitClip;
    const auto& pre = clip.preformatted;
    std::optional<std::string> setName;
    if (clip.scene && clip.scene->sets && !clip.scene->sets->empty()) {
        setName = clip.scene->sets->front().name;
    }
    std::optional<std::string> tags;
    if (pre && pre->tags) tags = joined(*pre->tags, ", ");
    const std::optional<std::string> composed =
        pre ? composedTake(pre->shot, pre->take) : std::nullopt;

    const std::vector<std::pair<std::string, std::optional<std::string>>> values = {
        {"scene", firstPresent({field(pre, &C::Preformatted::scene),
                                text(field(clip.scene, &C::Scene::number))})},
        {"take", firstPresent({composed, text(field(clip.take, &C::Take::number))})},
        {"shotDescription", field(clip.slate, &C::Slate::comment)},
        {"takeComment", firstPresent({field(clip.take, &C::Take::comment),
                                      field(pre, &C::Preformatted::takeComment)})},
        {"intExtDayNight", field(clip.scene, &C::Scene::insideOutside)},
        {"sceneContent", field(clip.scene, &C::Scene::content)},
        {"setName", setName},
        {"tags", tags},
        {"episode", firstPresent({text(field(clip.episode, &C::Episode::number)),
                                  field(pre, &C::Preformatted::episode)})},
        {"cameraName", firstPresent({field(clip.camera, &C::Camera::name),
                                     field(clip.camera, &C::Camera::label)})},
    };
    std::map<std::string, std::string> metadata;
    for (const auto& [key, value] : values) {
        if (!value) continue;
        std::string kept = metadata_text::trimWhitespace(*value);
        if (!kept.empty()) metadata[key] = std::move(kept);
    }
    return metadata;
}

int64_t LockitSync::applyLockitMatches(const ClipMatchResponse& response,
                                       std::vector<SyncGroup>& groups) {
    if (!response.matches) return 0;
    int64_t written = 0;
    for (SyncGroup& group : groups) {
        const auto it = response.matches->find(group.video.filename());
        if (it == response.matches->end() || !it->second) continue;
        std::map<std::string, std::string> metadata = metadataFor(*it->second);
        if (metadata.empty()) continue;
        group.lockitMetadata = std::move(metadata);
        ++written;
    }
    return written;
}

std::string LockitSync::run(LockitOAuthService& service,
                            const std::optional<std::string>& projectID,
                            std::vector<SyncGroup>& groups) {
    if (!projectID || projectID->empty()) {
        return "No Lockit project assigned. Assign one to the folder (= production) first, via "
               "the “Lockit” pill on the folder header.";
    }
    if (!service.revalidateSignInState()) {
        return "Not signed in to LockitNetwork. Settings → Metadata → “Sign In with "
               "LockitNetwork”.";
    }
    try {
        const LockitNetworkClient client = service.makeClient();
        const std::vector<LockitShootingDay> days = client.listShootingDays(*projectID);
        if (days.empty()) {
            return "The Lockit project has no shooting days (projectdays). Sync not possible.";
        }
        std::vector<std::string> filenames;
        for (const SyncGroup& group : groups) filenames.push_back(group.video.filename());
        std::vector<std::string> matchedDays;
        for (const LockitShootingDay& day : days) {
            const ClipMatchResponse response = client.matchClips(*projectID, day.uuid, filenames);
            if (applyLockitMatches(response, groups) > 0) matchedDays.push_back(day.label());
            if (countWithMetadata(groups) >= static_cast<int64_t>(groups.size())) break;
        }
        const int64_t count = countWithMetadata(groups);
        if (count > 0) {
            return "✓ Matched " + std::to_string(count) + " of " + std::to_string(groups.size()) +
                   " clips with LockitNetwork (shooting day(s): " + joined(matchedDays, ", ") +
                   "; checked " + std::to_string(days.size()) + " days).";
        }
        return "No matches across all " + std::to_string(days.size()) +
               " shooting days.\n• Clips sent: " + std::to_string(filenames.size()) +
               ", example: " + (filenames.empty() ? std::string("—") : filenames.front()) +
               "\nSince not a single day matched, it's a filename-format mismatch: Lockit likely "
               "knows the clips under different names (e.g. without extension, or .mxf instead "
               "of .mov). Tell me how a clip is named in LockitNetwork and I'll adjust the "
               "matching.";
    } catch (const LockitError& error) {
        if (error.kind() == LockitError::Kind::httpError) {
            return "LockitNetwork server error HTTP " + std::to_string(error.statusCode()) + ".";
        }
        if (error.kind() == LockitError::Kind::unauthorized) {
            service.signOut();
            return "Not authorized (401). Please sign in again in Settings → Metadata.";
        }
        return std::string("Lockit sync failed: ") + error.what();
    } catch (const std::exception& error) {
        return std::string("Lockit sync failed: ") + error.what();
    }
}

}  // namespace korvel

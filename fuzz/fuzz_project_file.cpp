// Feeds arbitrary bytes to the project file reader, and writes back and reads again what it
// accepts: a record that reads must encode, and its encoding must read to the same record.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/models/korvelsync_project.h"
#include "core/platform/json_coding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const korvel::KorvelSyncProject project = korvel::ProjectService::decode(text);
        korvel::KorvelSyncProject again =
            korvel::ProjectService::decode(korvel::ProjectService::encode(project));
        // The date keeps whole seconds only; everything else must survive unchanged.
        again.savedAt = project.savedAt;
        if (!(again == project)) std::abort();
        std::vector<korvel::SyncGroup> groups;
        groups.emplace_back(korvel::Uuid(), korvel::MediaAsset(korvel::Uuid(), "/c/A001.mov",
                                                               korvel::AssetKind::video),
                            std::vector<korvel::AudioMatch>{}, korvel::MatchStatus::mos());
        korvel::ProjectService().applyEdits(project, groups);
    } catch (const korvel::JsonDecodeError&) {
    } catch (const korvel::JsonEncodeError&) {
    } catch (const korvel::JsonFileError&) {
    } catch (const korvel::ProjectError&) {
    }
    return 0;
}

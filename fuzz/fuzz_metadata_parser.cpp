// Feeds arbitrary bytes to the production metadata reader: text decoding (UTF-16, UTF-8,
// Windows-1252, Mac OS Roman), ALE section parsing and RFC 4180 delimited text, then merges
// what it read into a small list of groups by name and by column.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/services/metadata/ale_parser.h"
#include "core/services/metadata/metadata_field_grouping.h"
#include "core/services/metadata/metadata_merger.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<std::string> text = korvel::ALEParser::decodeText(std::span(data, size));
    if (!text) return 0;
    try {
        const korvel::ALEFile file = korvel::ALEParser().parseContent(*text);
        (void)file.fps();
        std::vector<korvel::SyncGroup> groups;
        for (const char* name : {"A001C003_230101.mov", "a001c004.MXF", "B002"}) {
            groups.emplace_back(korvel::Uuid(), korvel::MediaAsset(korvel::Uuid(), name,
                                                                   korvel::AssetKind::video),
                                std::vector<korvel::AudioMatch>{}, korvel::MatchStatus::mos());
        }
        const korvel::MetadataMerger merger;
        merger.merge(file, groups, korvel::ALEMatchStrategy::byName());
        merger.merge(file, groups,
                     korvel::ALEMatchStrategy::byColumn(file.columns.back()));
        for (const korvel::SyncGroup& group : groups) {
            if (group.aleMetadata) korvel::MetadataFieldGrouping::grouped(*group.aleMetadata);
        }
    } catch (const korvel::ALEParserError&) {
    }
    return 0;
}

#include "core/services/metadata/metadata_field_grouping.h"

#include <algorithm>

#include "utilities/ascii_text.h"

namespace korvel {

namespace {

struct GroupKeywords {
    MetadataFieldGroup group;
    std::vector<std::string_view> keywords;
};

const std::vector<GroupKeywords>& keywordsByGroup() {
    static const std::vector<GroupKeywords> table = {
        {MetadataFieldGroup::camera,
         {"camera", "sensor", "iso", "shutter", "white balance", "whitebalance", "resolution",
          "codec", "gamma", "color space", "colorspace", "lut", "aspect ratio", "frame rate",
          "framerate", "firmware"}},
        {MetadataFieldGroup::lens,
         {"lens", "focal", "iris", "t-stop", "tstop", "zoom", "focus", "filter"}},
        {MetadataFieldGroup::sound,
         {"sound", "audio", "mixer", "boom", "timecode", "channel", "track", "recordist",
          "recorder"}},
        {MetadataFieldGroup::production,
         {"production", "director", "dp", "company", "project", "client", "editor", "colorist",
          "crew", "producer", "writer"}},
        {MetadataFieldGroup::shotScene,
         {"scene", "take", "slate", "shot", "tape", "reel", "int/ext", "day/night", "circle",
          "episode", "sequence"}},
    };
    return table;
}

MetadataFieldGroup groupOf(std::string_view name) {
    const std::string lower = ascii::lowerCased(name);
    for (const GroupKeywords& entry : keywordsByGroup()) {
        for (const std::string_view keyword : entry.keywords) {
            if (lower.find(keyword) != std::string::npos) return entry.group;
        }
    }
    return MetadataFieldGroup::other;
}

}  // namespace

std::string_view rawValue(MetadataFieldGroup group) {
    switch (group) {
        case MetadataFieldGroup::camera:
            return "Camera";
        case MetadataFieldGroup::lens:
            return "Lens";
        case MetadataFieldGroup::sound:
            return "Sound";
        case MetadataFieldGroup::production:
            return "Production";
        case MetadataFieldGroup::shotScene:
            return "Shot / Scene";
        case MetadataFieldGroup::other:
            return "Other";
    }
    return "Other";
}

std::optional<MetadataFieldGroup> metadataFieldGroupFromRawValue(std::string_view text) {
    for (const MetadataFieldGroup group : allMetadataFieldGroups) {
        if (rawValue(group) == text) return group;
    }
    return std::nullopt;
}

std::vector<MetadataFieldGrouping::Section> MetadataFieldGrouping::grouped(
    const std::map<std::string, std::string>& fields) {
    std::vector<Section> sections;
    for (const MetadataFieldGroup group : allMetadataFieldGroups) sections.push_back({group, {}});
    // The map iterates in byte order of the names, so every section's rows come out sorted.
    for (const auto& [name, value] : fields) {
        if (value.empty()) continue;
        sections[static_cast<size_t>(groupOf(name))].rows.emplace_back(name, value);
    }
    std::erase_if(sections, [](const Section& section) { return section.rows.empty(); });
    return sections;
}

}  // namespace korvel

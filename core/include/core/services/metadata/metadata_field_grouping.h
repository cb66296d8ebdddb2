#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel {

// The display sections of imported metadata, in display order; the raw value is the title.
enum class MetadataFieldGroup { camera, lens, sound, production, shotScene, other };

inline constexpr std::array<MetadataFieldGroup, 6> allMetadataFieldGroups{
    MetadataFieldGroup::camera,     MetadataFieldGroup::lens,      MetadataFieldGroup::sound,
    MetadataFieldGroup::production, MetadataFieldGroup::shotScene, MetadataFieldGroup::other};

// "Camera", "Lens", "Sound", "Production", "Shot / Scene", "Other".
std::string_view rawValue(MetadataFieldGroup group);
std::optional<MetadataFieldGroup> metadataFieldGroupFromRawValue(std::string_view text);

// Sorts a flat field map into sections by keywords in the field names.
namespace MetadataFieldGrouping {

struct Section {
    MetadataFieldGroup group;
    std::vector<std::pair<std::string, std::string>> rows;  // (name as written, value)
    friend bool operator==(const Section&, const Section&) = default;
};

// A field goes to the first section one of whose keywords occurs anywhere in its lower-cased
// name (so "Script Supervisor" lands in Camera through "iso"), else to Other. Empty values are
// left out; rows are sorted by name as exact text; sections without rows are left out.
std::vector<Section> grouped(const std::map<std::string, std::string>& fields);

}  // namespace MetadataFieldGrouping

}  // namespace korvel

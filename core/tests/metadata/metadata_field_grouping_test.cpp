#include "core/services/metadata/metadata_field_grouping.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

using G = MetadataFieldGroup;

std::optional<G> groupOf(const std::string& field) {
    const auto sections = MetadataFieldGrouping::grouped({{field, "x"}});
    if (sections.size() != 1) return std::nullopt;
    return sections.front().group;
}

TEST(MetadataFieldGrouping, PlacesFieldsByFirstKeywordInTableOrder) {
    const std::vector<std::pair<std::string, G>> cases = {
        {"Sound Roll", G::sound},       {"Camera Sound", G::camera},
        {"Colorist", G::production},    {"Color Space", G::camera},
        {"Script Supervisor", G::camera},  // contains "iso"
        {"Circled", G::shotScene},      {"Start TC", G::other},
        {"Tracks", G::sound},           {"Timecode In", G::sound},
        {"INT/EXT", G::shotScene},      {"T-Stop", G::lens},
        {"Name", G::other},
    };
    for (const auto& [field, group] : cases) EXPECT_EQ(groupOf(field), group) << field;
}

TEST(MetadataFieldGrouping, OrdersSectionsAndRowsAndSkipsEmptyValues) {
    const auto sections = MetadataFieldGrouping::grouped({{"Name", "A001"},
                                                          {"Lens Type", "Prime"},
                                                          {"Camera Roll", "A001"},
                                                          {"Zoom", "1"},
                                                          {"focus", "2"},
                                                          {"Iris", "3"},
                                                          {"Empty", ""},
                                                          {"Blank", " "}});
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].group, G::camera);
    EXPECT_EQ(sections[1].group, G::lens);
    EXPECT_EQ(sections[2].group, G::other);
    using Rows = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(sections[1].rows,
              (Rows{{"Iris", "3"}, {"Lens Type", "Prime"}, {"Zoom", "1"}, {"focus", "2"}}));
    EXPECT_EQ(sections[2].rows, (Rows{{"Blank", " "}, {"Name", "A001"}}));
    EXPECT_TRUE(MetadataFieldGrouping::grouped({}).empty());
    EXPECT_TRUE(MetadataFieldGrouping::grouped({{"Scene", ""}}).empty());
}

TEST(MetadataFieldGrouping, RawValuesAreTheSectionTitles) {
    std::vector<std::string> titles;
    for (const G group : allMetadataFieldGroups) {
        titles.emplace_back(rawValue(group));
        EXPECT_EQ(metadataFieldGroupFromRawValue(rawValue(group)), group);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Camera", "Lens", "Sound", "Production",
                                                "Shot / Scene", "Other"}));
    EXPECT_EQ(metadataFieldGroupFromRawValue("camera"), std::nullopt);
}

}  // namespace
}  // namespace korvel

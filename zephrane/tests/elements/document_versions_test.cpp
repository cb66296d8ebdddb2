// A document with every resource and container kind, written for each version, validated
// against that version's document type and read back.
#include <gtest/gtest.h>

#include "dtd_check.h"
#include "zephrane/document/fcpxml.h"
#include "zephrane/model/library/library.h"
#include "zephrane/model/resources/resources.h"

namespace zephrane {

namespace {

// The document as the version can carry it: features newer than the version are left out.
FCPXML buildDocument(FCPXMLVersion version) {
    auto since = [&](FCPXMLVersion first) { return version >= first; };
    Format format(
        "r1", std::nullopt, Time(1001, 24000), FieldOrder::progressive, 1920, 1080, 1, 1,
        since(FCPXMLVersion::v1_7) ? std::optional(VideoColorSpace::rec709()) : std::nullopt,
        since(FCPXMLVersion::v1_7) ? std::optional(Projection::none) : std::nullopt,
        since(FCPXMLVersion::v1_7) ? std::optional(Stereoscopic::mono) : std::nullopt,
        since(FCPXMLVersion::v1_13) ? std::optional(HeroEye::left) : std::nullopt);
    Format named("r2", VideoFormat{"FFVideoFormat1080p24"}, std::nullopt, std::nullopt,
                 std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                 std::nullopt, std::nullopt);
    Asset asset("r3", "A001_C002", "5F3A9C", Time(0, 1), Time(240240, 24000), true,
                IDREF<Format>("r1"), true,
                since(FCPXMLVersion::v1_9) ? std::optional<std::int64_t>(1) : std::nullopt, 1, 2,
                Hertz{48000}, LUTOverride::sonySLog3SGamut3(),
                ColorSpaceOverride::video(VideoColorSpace::rec709()), std::nullopt, std::nullopt,
                since(FCPXMLVersion::v1_10) ? std::optional<std::string>("0") : std::nullopt,
                since(FCPXMLVersion::v1_13) ? std::optional(HeroEye::right) : std::nullopt,
                {MediaRep(MediaRep::Kind::original, "5F3A9C", "file:///Volumes/Media/A001_C002.mov",
                          std::nullopt, Bookmark{"L1ZvbHVtZXMvTWVkaWEvQTAwMV9DMDAyLm1vdg=="})});
    Effect effect(
        "r4", "Basic Title",
        ".../Titles.localized/Basic Text.localized/Basic Title.localized/Basic Title.moti",
        std::nullopt);
    Media multicam("r5", "Scene 12 Take 3", std::nullopt, std::nullopt, std::nullopt,
                   MediaItem(Multicam("r1", std::nullopt, Time(3600, 1), TcFormat::ndf,
                                      "FFRenderFormatProRes422")));
    Sequence compound(Time(10, 1), "r1", Time(0, 1), TcFormat::ndf, SequenceAudioLayout::stereo,
                      AudioRate::at48k, std::nullopt, std::nullopt, Spine());
    Media compoundMedia("r6", "Compound", "c1", IDREF<Project>("p1"),
                        DateTime::literal("2026-12-14 08:00:00 +0000"), MediaItem(compound));
    std::vector<ResourceItem> items{format, named, asset, effect, multicam, compoundMedia};
    if (since(FCPXMLVersion::v1_10))
        items.emplace_back(Locator("r7", "file:///Volumes/Media/drawing.bin", std::nullopt));

    Project project("Assembly", "u-project", ID("p1"),
                    DateTime::literal("2026-12-14 09:30:00 +0100"), Time(10, 1), "r2",
                    Time(3600, 1), TcFormat::ndf, {});
    CollectionFolder folder(
        "Dailies",
        {CollectionFolderItem(CollectionFolder("Day 1", {KeywordCollection("Scene 12")}))});
    Event event("Day 1", "u-event", {folder, KeywordCollection("Picks"), project});
    Library library("file:///Users/editor/Movies/Sync%20Test.fcpbundle/",
                    Library::ColorProcessing::standard, {event, Event("Empty", std::nullopt, {})});

    return FCPXML(
        version,
        ImportOptions{ImportOption("copy assets", "0"), ImportOption("library location", "x")},
        Resources(items), {FCPXMLItem(library)});
}

class DocumentVersionsTest : public ::testing::TestWithParam<FCPXMLVersion> {};

TEST_P(DocumentVersionsTest, IsValidForItsVersionAndReadsBackEqual) {
    const FCPXMLVersion version = GetParam();
    FCPXML document = buildDocument(maxFCPXMLVersion);
    std::string text = document.toXMLString(version);
    // The text exactly as written, indentation included, is valid for its own version.
    EXPECT_EQ(testing::dtdViolations(text, version), "") << text;
    FCPXML read = FCPXML::fromXMLString(text);
    FCPXML expected = buildDocument(version);
    EXPECT_EQ(read, expected) << text;
    EXPECT_EQ(std::hash<Resources>{}(*read.resources.get()),
              std::hash<Resources>{}(*expected.resources.get()));
    EXPECT_EQ(std::hash<FCPXMLItem>{}(read.items->front()),
              std::hash<FCPXMLItem>{}(expected.items->front()));
    EXPECT_EQ(read.toXMLString(version), text);
}

INSTANTIATE_TEST_SUITE_P(AllVersions, DocumentVersionsTest, ::testing::ValuesIn(allFCPXMLVersions),
                         [](const auto& info) {
                             std::string name(rawValue(info.param));
                             name[1] = '_';
                             return "v" + name;
                         });

}  // namespace
}  // namespace zephrane

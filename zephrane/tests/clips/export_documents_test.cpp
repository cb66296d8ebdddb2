// The clips the export builds (a synchronized clip, a multicam media with its angles and a
// multicam clip), written for every version, validated against that version's document
// type and read back; and the editing application's own documents read as far as the
// element types built so far allow.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "elements/dtd_check.h"
#include "zephrane/document/fcpxml.h"
#include "zephrane/model/clips/anchor_item.h"
#include "zephrane/model/clips/mc_angle_item.h"
#include "zephrane/model/clips/sync_clip_item.h"
#include "zephrane/model/library/event.h"
#include "zephrane/model/resources/resource_item.h"
#include "zephrane/model/resources/resources.h"

namespace zephrane {

namespace {

const Time tcStart(3600, 1);
const Time length(10, 1);

Asset asset(ID id, std::string name, bool video, std::int64_t channels) {
    return Asset(id, name, std::nullopt, tcStart, length, video,
                 video ? std::optional<IDREF<Format>>("r1") : std::nullopt, true, std::nullopt, 1,
                 channels, Hertz{48000}, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                 std::nullopt, std::nullopt,
                 {MediaRep(MediaRep::Kind::original, std::nullopt,
                           "file:///Volumes/Media/" + name, std::nullopt, std::nullopt)});
}

/// Channel n of a recording, at lane 1 - n when it is anchored to channel 1.
Audio channel(std::int64_t n) {
    return Audio(IDREF<AudioResource>("r3"), n == 1 ? std::nullopt : std::optional(1 - n),
                 tcStart, std::nullopt, tcStart, length, true, 1,
                 AudioRole("dialogue"), {n}, {}, std::nullopt,
                 std::nullopt, std::nullopt, std::nullopt);
}

/// A camera clip with its production sound connected, wrapped in a sync-clip.
SyncClip synchronizedClip(const std::string& name, const Time& offset) {
    Audio first = channel(1);
    first.anchored = {AnchorItem(channel(2)), AnchorItem(channel(3))};
    Clip sound(-1, tcStart, name + " audio", tcStart, length, true, IDREF<Format>("r1"),
               std::nullopt, std::nullopt, std::nullopt, TcFormat::ndf, std::nullopt,
               std::nullopt, std::nullopt, std::nullopt, AdjustAudioVideo(), ClipItem(first), {},
               {}, {}, {}, {}, std::nullopt);
    AdjustAudioVideo conform;
    conform.conform = AdjustConform(ConformType::fit);
    AssetClip camera(IDREF<Asset>("r2"), std::nullopt, tcStart, name, tcStart, length, true,
                     AssetClip::SrcEnable::all, std::nullopt, std::nullopt, IDREF<Format>("r1"),
                     std::nullopt, TcFormat::ndf, std::nullopt, std::nullopt, VideoRole::video(),
                     std::nullopt, std::nullopt, std::nullopt, conform, {AnchorItem(sound)}, {},
                     {}, {}, {}, std::nullopt);
    SyncSource source(SyncSource::SourceID::connected,
                      {AudioRoleSource(AudioRole("dialogue"), std::nullopt, std::nullopt, true,
                                       true, AdjustAudioEnhanced())});
    return SyncClip(std::nullopt, offset, name, tcStart, length, true, IDREF<Format>("r1"),
                    std::nullopt, std::nullopt, std::nullopt, TcFormat::ndf, std::nullopt,
                    std::nullopt, std::nullopt, std::nullopt, AdjustAudioVideo(), std::nullopt,
                    SyncClipItem(camera), {}, {}, {source}, {}, {});
}

FCPXML exportDocument(FCPXMLVersion version) {
    Format format("r1", VideoFormat{"FFVideoFormat1080p25"}, Time(1, 25), std::nullopt, 1920,
                  1080, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                  std::nullopt);
    // Cam B starts two seconds after Cam A: a gap pads its angle.
    MCAngle camA("Cam A", "angle_cam_a", {MCAngleItem(synchronizedClip("A001", Time()))});
    MCAngle camB("Cam B", "angle_cam_b",
                 {MCAngleItem(Gap(std::nullopt, Time(), tcStart, Time(2, 1), true, std::nullopt,
                                  {}, {}, std::nullopt)),
                  MCAngleItem(synchronizedClip("B001", Time(2, 1)))});
    Media multicam("r4", "A001 + B001", std::nullopt, std::nullopt, std::nullopt,
                   MediaItem(Multicam("r1", Time(12, 1), tcStart, TcFormat::ndf, std::nullopt,
                                      {camA, camB})));
    MCClip mcClip(IDREF<Media>("r4"), std::nullopt, std::nullopt, "A001 + B001", tcStart,
                  Time(12, 1), true, MCClip::SrcEnable::all, std::nullopt, std::nullopt,
                  std::nullopt, std::nullopt, std::nullopt, std::nullopt, AdjustAudio(),
                  {MCSource("angle_cam_a", MCSource::SrcEnable::all, AdjustVideo())}, {}, {}, {},
                  std::nullopt);
    Event event("Day 1", std::nullopt,
                {EventItem(synchronizedClip("A001", Time())), EventItem(mcClip)});
    return FCPXML(version, std::nullopt,
                  Resources({format, asset("r2", "A001.mov", true, 2),
                             asset("r3", "A001.wav", false, 3), multicam}),
                  {FCPXMLItem(event)});
}

class ExportDocumentsTest : public ::testing::TestWithParam<FCPXMLVersion> {};

TEST_P(ExportDocumentsTest, AreValidForTheirVersionAndReadBackEqual) {
    const FCPXMLVersion version = GetParam();
    const FCPXML document = exportDocument(version);
    const std::string text = document.toXMLString(version);
    EXPECT_EQ(testing::dtdViolations(text, version), "") << text;
    const FCPXML read = FCPXML::fromXMLString(text);
    EXPECT_EQ(read, document);
    EXPECT_EQ(read.toXMLString(version), text);
    EXPECT_EQ(std::hash<FCPXMLItem>{}(read.items->front()),
              std::hash<FCPXMLItem>{}(document.items->front()));
}

INSTANTIATE_TEST_SUITE_P(AllVersions, ExportDocumentsTest, ::testing::ValuesIn(allFCPXMLVersions),
                         [](const auto& info) {
                             std::string name(rawValue(info.param));
                             name[1] = '_';
                             return "v" + name;
                         });

/// Reads every item of the document's resources, library and events, writes it back and
/// reads that again; returns how many were read.
template <class Item>
int readItems(const XMLNode& parent, const XMLContext& context) {
    int count = 0;
    for (const XMLNodePtr& child : parent.childElements()) {
        if (!Item::matches(*child)) continue;
        SCOPED_TRACE(child->xmlString().substr(0, 200));
        const Item item = Item::fromNode(*child, context);
        const XMLNodePtr written = item.toXMLNode(context);
        if (!written) {
            ADD_FAILURE() << "not written";
            continue;
        }
        EXPECT_EQ(Item::fromNode(*written, context), item);
        ++count;
    }
    return count;
}

TEST(ApplicationDocumentsTest, EveryItemReadsAndWritesBack) {
    const std::filesystem::path folder =
        std::filesystem::path(KORVEL_SHARED_TESTDATA) / "fcpxml-samples";
    int documents = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream file(entry.path());
        std::stringstream text;
        text << file.rdbuf();
        const XMLNodePtr root = parseXMLDocument(text.str())->rootElement();
        const XMLContext context(*fcpxmlVersion(*root->attribute("version")));
        int read = 0;
        for (const XMLNodePtr& child : root->childElements()) {
            if (child->name() == "resources") read += readItems<ResourceItem>(*child, context);
            if (child->name() == "library") {
                for (const XMLNodePtr& event : child->childElements()) {
                    if (event->name() == "event") read += readItems<EventItem>(*event, context);
                }
            }
            if (child->name() == "event") read += readItems<EventItem>(*child, context);
        }
        read += readItems<FCPXMLItem>(*root, context);
        EXPECT_GT(read, 0);
        ++documents;
    }
    EXPECT_EQ(documents, 5);
}

}  // namespace
}  // namespace zephrane

// The kept record of the room-tone builder with quiet stretches found: a day whose scene 14 ends
// in seven seconds of room noise after the take, dropped on the import page and scanned, and the
// builder opened from the File menu, its candidate spans listed under their scene.
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <filesystem>

#include "records/record_fixture.h"
#include "room_tone/room_tone_builder.h"

namespace korvel::app::testing {
namespace {

using RoomToneRecords = RecordFixture;

TEST_F(RoomToneRecords, TheBuilderListsTheQuietStretchesOfTheScenesTakes) {
    QTemporaryDir made;
    ASSERT_TRUE(made.isValid());
    const std::filesystem::path shoot = std::filesystem::path(made.path().toStdString()) / "shoot";
    ASSERT_TRUE(makeShootWithRoomTone(shoot));
    ASSERT_TRUE(dropShoot(shoot));
    ASSERT_TRUE(scan());
    const bool came = answerModal(
        [&] { EXPECT_TRUE(chooseFromMenuBar(window_.get(), QStringLiteral("File"), QStringLiteral("Room Tone Builder…"))); },
        [&](QWidget& modal) {
            auto* builder = qobject_cast<RoomToneBuilder*>(&modal);
            ASSERT_NE(builder, nullptr) << modal.metaObject()->className();
            ASSERT_TRUE(waitUntil([&] { return !builder->isLoading(); }, 300));
            ASSERT_FALSE(builder->candidates("14").empty());
            settle(400);
            record(QStringLiteral("room-tone-candidates"), {builder});
            // The record writes a span's "MM:SS" as a time of day: the spans as drawn are read here.
            QStringList spans;
            for (QLabel* label : builder->findChildren<QLabel*>())
                if (label->isVisible() && shownText(label).contains(QStringLiteral(" – "))) spans << shownText(label);
            EXPECT_EQ(spans, QStringList{QStringLiteral("00:05.00 – 00:12.00")});
            pressKey(builder, Qt::Key_Escape);
        });
    EXPECT_TRUE(came);
}

}  // namespace
}  // namespace korvel::app::testing

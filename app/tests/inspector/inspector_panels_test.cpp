// The inspector as a person uses it: the channel list of a group, activation through the
// controller's undoable edits reaching the exported document, and the sections a clip shows.
#include <QListView>
#include <QPushButton>
#include <gtest/gtest.h>

#include "controller_bridge.h"
#include "core/controllers/import_controller.h"
#include "core/services/export/export_settings.h"
#include "inspector_panels.h"
#include "support/app_fixture.h"

namespace korvel::app {
namespace inspector_testing {

class InspectorPanelsTest : public ::testing::Test {
  protected:
    void SetUp() override { services_ = testing::makeServices(folders_, defaults_); }

    // A matched clip with a two-channel and a four-channel recording, placed on one clock.
    korvel::SyncGroup addGroup() {
        korvel::MediaAsset video(korvel::Uuid::random(), "/media/A001C003.mov", korvel::AssetKind::video);
        video.durationSeconds = 10;
        video.frameRate = 25;
        video.width = 1920;
        video.height = 1080;
        std::vector<korvel::AudioMatch> matches;
        for (const auto& [name, channels] : {std::pair{"T01.wav", 2}, std::pair{"T02.wav", 4}}) {
            korvel::MediaAsset recording(korvel::Uuid::random(), std::string("/media/") + name,
                                         korvel::AssetKind::audio);
            recording.channelCount = channels;
            recording.sampleRate = 48000;
            recording.durationSeconds = 12;
            matches.emplace_back(korvel::Uuid::random(), recording, -1, 10);
        }
        korvel::SyncGroup group(korvel::Uuid::random(), video, matches,
                                korvel::MatchStatus::matched());
        controller().syncGroups.set({group});
        return group;
    }
    korvel::ImportController& controller() { return services_->controller(); }
    std::string exported(const korvel::Uuid& id) {
        return controller()
            .exportSingleClip(id, korvel::ExportSettings::fromUserDefaults(
                                      *defaults_, korvel::ExportSettings::DefaultsInput{}))
            .fcpxmlString;
    }

    testing::XdgFolders folders_;
    std::unique_ptr<korvel::UserDefaults> defaults_;
    std::unique_ptr<AppServices> services_;
};

TEST_F(InspectorPanelsTest, ListsEveryChannelWithItsRoleAndAllActiveBeforeAnalysis) {
    const auto group = addGroup();
    BestChannelPanel panel(controller(), services_->controllerBridge());
    panel.setGroup(group.id);
    auto* model = panel.model();
    ASSERT_EQ(model->rowCount(), 6);
    const QString titles[] = {"T1  Mix", "T2  Boom", "T3  Mix", "T4  Boom", "T5  Lav 1", "T6  Lav 2"};
    for (int row = 0; row < 6; ++row) {
        const QModelIndex index = model->index(row);
        EXPECT_TRUE(model->data(index, Qt::DisplayRole).toString().startsWith(titles[row]));
        EXPECT_EQ(model->data(index, Qt::CheckStateRole).toInt(), Qt::Checked);
        EXPECT_EQ(model->data(index, Qt::AccessibleTextRole).toString(),
                  QStringLiteral("Activate channel %1").arg(row + 1));
    }
    EXPECT_EQ(model->data(model->index(4), ChannelListModel::fileNameRole).toString(), "T02.wav");
    EXPECT_EQ(panel.statusText(), "All tracks active \u2014 run Smart Audio for recommendation");
    EXPECT_EQ(panel.analyseButton()->text(), "Analyse this clip");
}

TEST_F(InspectorPanelsTest, UncheckingAChannelChangesTheExportedRoutingAsOneUndoStep) {
    const auto group = addGroup();
    BestChannelPanel panel(controller(), services_->controllerBridge());
    panel.setGroup(group.id);
    const std::string before = exported(group.id);
    EXPECT_EQ(before.find("active=\"0\""), std::string::npos);

    ASSERT_TRUE(panel.model()->setData(panel.model()->index(1), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(panel.model()->data(panel.model()->index(1), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(panel.model()->data(panel.model()->index(0), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(panel.statusText(), "Manual \u2014 5/6 tracks");
    EXPECT_EQ(controller().undoManager.undoActionName(), "Toggle Audio Track");

    const std::string after = exported(group.id);
    EXPECT_NE(after, before);
    // Exactly one channel is written inactive, and it is the second one.
    const auto inactive = after.find("active=\"0\"");
    ASSERT_NE(inactive, std::string::npos);
    EXPECT_EQ(after.find("active=\"0\"", inactive + 1), std::string::npos);
    const auto element = after.rfind('<', inactive);
    EXPECT_NE(after.substr(element, inactive - element).find("role=\"dialogue.Boom\""),
              std::string::npos)
        << after.substr(element, inactive - element);

    controller().undo();
    EXPECT_EQ(exported(group.id), before);
    EXPECT_EQ(panel.model()->data(panel.model()->index(1), Qt::CheckStateRole).toInt(), Qt::Checked);
}

TEST_F(InspectorPanelsTest, SectionsFollowTheClip) {
    auto group = addGroup();
    InspectorView inspector(controller(), services_->controllerBridge());
    inspector.setGroup(group.id);
    EXPECT_EQ(inspector.sectionTitles(), (QStringList{"Clip", "Best Channel"}));

    group.video.sensorFrameRate = 60;
    group.video.projectFrameRate = 23.976;
    group.measuredLUFS = -31;
    controller().syncGroups.set({group});
    EXPECT_EQ(inspector.sectionTitles(),
              (QStringList{"Clip", "Best Channel", "Offspeed Handling", "Smart Audio Loudness"}));
    EXPECT_EQ(inspector.offspeedText(), "Shot at 60fps for project \u2014 plays at 39% speed");

    inspector.setGroup(std::nullopt);
    EXPECT_TRUE(inspector.sectionTitles().isEmpty());
}

}  // namespace inspector_testing
}  // namespace korvel::app

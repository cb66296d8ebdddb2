// A data folder another user could write keeps none of this user's files: a start says so in its
// alert, once, and keeps its keyboard bindings elsewhere for the run.
#include <QApplication>
#include <QMessageBox>
#include <QSettings>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/shortcuts/binding_store.h"
#include "core/utilities/app_storage_helper.h"
#include "support/app_fixture.h"
#include "support/scoped_temp_folder.h"
#include "support/user_input.h"

namespace korvel::app {
namespace {

namespace fs = std::filesystem;

class HomeRefusedTest : public testing::MainWindowFixture {
  protected:
    QList<QMessageBox*> openAlerts() const {
        QList<QMessageBox*> alerts;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) alerts << box;
        return alerts;
    }
};

TEST_F(HomeRefusedTest, AStartOverADataFolderOthersCouldWriteSaysSoAndWritesNothingThere) {
    window_.reset();
    services_.reset();
    const fs::path data = folders_.root() / "data";
    const fs::path bindings = data / "KorvelSync/Korvel Plintar/keyboard-bindings.json";
    fs::remove(bindings);
    fs::permissions(data, fs::perms::all);  // as another user could leave it
    openWindow();
    ASSERT_TRUE(testing::waitUntil([&] { return !openAlerts().isEmpty(); }, 30)) << "the start said nothing";
    ASSERT_EQ(openAlerts().size(), 1);
    QMessageBox* alert = openAlerts().front();
    const QString shown = alert->text();
    EXPECT_TRUE(shown.contains(QStringLiteral("sessions, presets, keyboard bindings and models not kept: folder '%1' "
                                              "can be written by other users; nothing is kept between runs")
                                   .arg(QString::fromStdString(data.string()))))
        << shown.toStdString();
    ASSERT_TRUE(testing::click(alert->button(QMessageBox::Ok)));
    ASSERT_TRUE(testing::waitUntil([&] { return openAlerts().isEmpty(); }));
    // The bindings of this run are kept, but not in the refused folder.
    services_->bindingStore().setBinding(ShortcutAction::zoomFit, Shortcut{"z", Shortcut::ModifierSet(Shortcut::ModifierSet::option)});
    services_->finishWrites();
    EXPECT_FALSE(fs::exists(bindings));
    fs::permissions(data, fs::perms::owner_all);
}

// The window's frame is kept beside the settings: in a settings folder others could write, a
// frame planted there does not place the window, and the window's own is not written there.
TEST_F(HomeRefusedTest, AFramePlantedInASettingsFolderOthersCouldWriteIsNotUsed) {
    window_.reset();
    services_.reset();
    const fs::path settings = folders_.configFolder() / "KorvelSync";
    const fs::path frame = settings / "window.ini";
    const QRect planted(37, 41, 1400, 760);
    {
        QSettings file(QString::fromStdString(frame.string()), QSettings::IniFormat);
        file.setValue(QStringLiteral("mainWindow/frame"), planted);
    }
    const std::string plantedText = korvel::testing::readText(frame);
    ASSERT_NE(plantedText.find("37 41 1400 760"), std::string::npos) << plantedText;
    fs::permissions(settings, fs::perms::all);
    openWindow();
    EXPECT_NE(window_->geometry(), planted);
    window_->move(90, 90);
    window_->close();
    EXPECT_EQ(korvel::testing::readText(frame), plantedText);
    // This user's own folder: the frame is read there.
    fs::permissions(settings, fs::perms::owner_all);
    window_.reset();
    services_.reset();
    openWindow();
    EXPECT_EQ(window_->geometry(), planted);
}

}  // namespace
}  // namespace korvel::app

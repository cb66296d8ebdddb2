// The timeline key monitor as a person meets it: keys reach the timeline only while its
// window has the keyboard, no dialog is open and no text field takes the typing.
#include "timeline/timeline_key_monitor.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <memory>
#include <vector>

#include "core/platform/user_defaults.h"
#include "core/shortcuts/binding_store.h"

namespace korvel::app {
namespace {

using korvel::ShortcutAction;

class TimelineKeyMonitorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::filesystem::path root(folder_.path().toStdString());
        defaults_ = std::make_unique<korvel::UserDefaults>(root / "defaults.json");
        store_ = std::make_unique<korvel::BindingStore>(root / "support", *defaults_);
        host_ = std::make_unique<QWidget>();
        host_->resize(400, 300);
        field_ = new QLineEdit(host_.get());
        host_->setFocusPolicy(Qt::StrongFocus);
        auto* monitor = new TimelineKeyMonitor(*store_, host_.get());
        QObject::connect(monitor, &TimelineKeyMonitor::actionTriggered,
                         [this](ShortcutAction action) { delivered_.push_back(action); });
        host_->show();
        host_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(host_.get()));
        host_->setFocus();
    }
    QWindow* window() const { return host_->windowHandle(); }

    QTemporaryDir folder_;
    std::unique_ptr<korvel::UserDefaults> defaults_;
    std::unique_ptr<korvel::BindingStore> store_;
    std::unique_ptr<QWidget> host_;
    QLineEdit* field_ = nullptr;
    std::vector<ShortcutAction> delivered_;
};

TEST_F(TimelineKeyMonitorTest, KeysOfTheActiveWindowReachTheTimeline) {
    QTest::keyClick(window(), Qt::Key_Space);
    QTest::keyPress(window(), Qt::Key_K);
    QTest::keyRelease(window(), Qt::Key_K);
    QTest::keyPress(window(), Qt::Key_K);
    QTest::keyClick(window(), Qt::Key_L);
    QTest::keyRelease(window(), Qt::Key_K);
    QTest::keyClick(window(), Qt::Key_Comma, Qt::ShiftModifier);  // no scan code offscreen
    QTest::keyClick(window(), Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(window(), Qt::Key_Z, Qt::ControlModifier);  // undo stays with the menus
    EXPECT_EQ(delivered_, (std::vector<ShortcutAction>{
                              ShortcutAction::playPause, ShortcutAction::shuttleStop,
                              ShortcutAction::stepForward, ShortcutAction::nudgeCommaMinus10,
                              ShortcutAction::lockAllInCluster}));
}

TEST_F(TimelineKeyMonitorTest, SpaceInAnOpenDialogDoesNotStartPlayback) {
    QDialog dialog(host_.get());
    auto* button = new QPushButton(QStringLiteral("OK"), &dialog);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    dialog.setModal(true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    button->setFocus();
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Space);
    QTest::keyClick(window(), Qt::Key_Space);
    EXPECT_TRUE(delivered_.empty());
    EXPECT_EQ(clicks, 1);  // the dialog's own button took the Space

    dialog.close();
    host_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host_.get()));
    host_->setFocus();
    QTest::keyClick(window(), Qt::Key_Space);
    EXPECT_EQ(delivered_, std::vector<ShortcutAction>{ShortcutAction::playPause});
}

TEST_F(TimelineKeyMonitorTest, TypingAndOtherWindowsKeepTheirKeys) {
    field_->setFocus();
    for (const Qt::Key key : {Qt::Key_J, Qt::Key_K, Qt::Key_L, Qt::Key_Space}) {
        QTest::keyClick(window(), key);
    }
    EXPECT_EQ(field_->text(), QStringLiteral("jkl "));

    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    QTest::keyClick(other.windowHandle(), Qt::Key_Space);
    EXPECT_TRUE(delivered_.empty());
}

}  // namespace
}  // namespace korvel::app

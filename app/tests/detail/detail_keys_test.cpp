// The keys of the clip page as the Keyboard settings list them, pressed through the window:
// "]" and "[" walk the clip list, Up and Down jump between the recording's sound onsets; and
// what the page does by itself: it follows a clap found after loading, and it analyses an
// analysed clip again when a block-routing setting changes.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <cmath>
#include <gtest/gtest.h>

#include "core/controllers/clock.h"
#include "core/shortcuts/binding_store.h"
#include "core/timeline/offset_editing.h"
#include "detail/group_detail_fixture.h"
#include "group_list/group_list_pane.h"
#include "settings/settings_view.h"
#include "shell/commands.h"
#include "support/user_input.h"

namespace korvel::app::group_detail_testing {

namespace {

class DetailKeysTest : public GroupDetailTest {
  protected:
    // Keys reach the page's monitor only while its window is the active one.
    void activate() {
        window_->activateWindow();
        ASSERT_TRUE(testing::waitUntil([&] { return QApplication::activeWindow() == window_.get(); }, 5));
    }
    // The clips in the order the list shows them.
    std::vector<korvel::Uuid> listedClips() {
        std::vector<korvel::Uuid> clips;
        GroupListModel& model = *content().groupList()->model();
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.entry(row).group) clips.push_back(model.entry(row).group->id);
        return clips;
    }
    std::optional<korvel::Uuid> shownClip() {
        const auto& item = content().state().selectedSidebarItem;
        if (!item || !std::holds_alternative<selection::Group>(*item)) return std::nullopt;
        return std::get<selection::Group>(*item).id;
    }
    void clickClipRow(const korvel::Uuid& id) {
        GroupListPane& pane = *content().groupList();
        const QModelIndex index = pane.model()->index(pane.model()->rowOf(selection::Group{id}));
        pane.list()->scrollTo(index);
        ASSERT_TRUE(testing::click(pane.list()->viewport(), pane.list()->visualRect(index).center()));
    }
};

// The nearest onset more than 20 ms before or after `at`, by a plain walk of the list.
std::optional<double> onsetBeside(const std::vector<double>& onsets, double at, bool before) {
    std::optional<double> found;
    for (const double onset : onsets) {
        if (before && onset < at - 0.02) found = onset;
        if (!before && onset > at + 0.02) return onset;
    }
    return found;
}

TEST_F(DetailKeysTest, BracketsWalkTheClipListAndStopAtItsEnds) {
    scanSampleDay();
    const std::vector<korvel::Uuid> clips = listedClips();
    ASSERT_GE(clips.size(), 3u);
    clickClipRow(clips[0]);
    ASSERT_EQ(content().router()->currentPage(), Page::groupDetail);
    ASSERT_NO_FATAL_FAILURE(activate());

    for (std::size_t i = 1; i < clips.size(); ++i) {
        testing::pressKey(window_.get(), Qt::Key_BracketRight, Qt::NoModifier, QStringLiteral("]"));
        EXPECT_EQ(shownClip(), clips[i]) << "after " << i << " presses";
        EXPECT_EQ(view().groupID(), clips[i]);
    }
    // Past the last clip nothing moves.
    testing::pressKey(window_.get(), Qt::Key_BracketRight, Qt::NoModifier, QStringLiteral("]"));
    EXPECT_EQ(shownClip(), clips.back());
    testing::pressKey(window_.get(), Qt::Key_BracketLeft, Qt::NoModifier, QStringLiteral("["));
    EXPECT_EQ(shownClip(), clips[clips.size() - 2]);
    // The list marks the clip the page shows.
    GroupListPane& pane = *content().groupList();
    EXPECT_EQ(pane.list()->selectionModel()->selectedRows().value(0).row(),
              pane.model()->rowOf(selection::Group{clips[clips.size() - 2]}));
}

TEST_F(DetailKeysTest, UpAndDownJumpBetweenTheRecordingsOnsets) {
    scanSampleDay();
    const auto group = firstGroup(korvel::MatchStatus::Case::matched);
    ASSERT_TRUE(group);
    clickClipRow(group->id);
    auto& engine = view().player().engine();
    ASSERT_TRUE(testing::waitUntil([&] { return engine.transport.isLoaded.get(); }, 30));
    ASSERT_TRUE(testing::waitUntil([&] { return engine.waveform.onsetMarkers.get().size() >= 2; }, 30));
    ASSERT_NO_FATAL_FAILURE(activate());
    const std::vector<double> onsets = engine.waveform.onsetMarkers.get();
    const double total = korvel::OffsetEditing::totalOffset(current(group->id));
    const double duration = engine.playhead.clipDuration.get();
    auto clamp = [&](double onset) { return std::max(std::min(onset + total, duration), std::min(0.0, total)); };

    // From the start of the picture forward through the onsets, then back.
    engine.seek(std::max(0.0, total));
    ASSERT_TRUE(testing::waitUntil([&] { return std::fabs(engine.playhead.seconds.get() - std::max(0.0, total)) < 0.01; }, 10));
    int jumps = 0;
    for (; jumps < 3; ++jumps) {
        const auto next = onsetBeside(onsets, engine.playhead.seconds.get() - total, false);
        if (!next || clamp(*next) >= duration) break;
        testing::pressKey(window_.get(), Qt::Key_Down);
        ASSERT_TRUE(testing::waitUntil([&] { return std::fabs(engine.playhead.seconds.get() - clamp(*next)) < 0.01; }, 10))
            << "Down to the onset at " << *next << "; the playhead is at " << engine.playhead.seconds.get();
        EXPECT_TRUE(engine.userHasMovedPlayhead);
    }
    ASSERT_GE(jumps, 1) << "no onset after the picture's start";
    const auto previous = onsetBeside(onsets, engine.playhead.seconds.get() - total, true);
    ASSERT_TRUE(previous);
    testing::pressKey(window_.get(), Qt::Key_Up);
    ASSERT_TRUE(testing::waitUntil([&] { return std::fabs(engine.playhead.seconds.get() - clamp(*previous)) < 0.01; }, 10))
        << "Up to the onset at " << *previous << "; the playhead is at " << engine.playhead.seconds.get();
}

TEST_F(DetailKeysTest, ANewClapBringsThePictureThereUntilThePlayheadIsMoved) {
    scanSampleDay();
    const auto group = firstGroup(korvel::MatchStatus::Case::matched);
    ASSERT_TRUE(group);
    open(*group);
    auto& engine = view().player().engine();
    ASSERT_TRUE(testing::waitUntil([&] { return engine.playhead.clipDuration.get() > 1; }, 30));
    // A clap found after loading (as the clap search reports it): the picture goes to it.
    auto placeAnchor = [&](double inRecording) {
        auto groups = *controller().syncGroups;
        for (korvel::SyncGroup& g : groups)
            if (g.id == group->id) {
                g.audioAnchorOffsetInAudioSeconds = inRecording;
                g.pictureClapAnchorSeconds.reset();
            }
        controller().syncGroups.set(groups);
    };
    const double total = korvel::OffsetEditing::totalOffset(current(group->id));
    const double clap = std::clamp(total + 0.5, 0.2, engine.playhead.clipDuration.get() - 0.2);
    placeAnchor(clap - total);
    ASSERT_TRUE(testing::waitUntil([&] { return std::fabs(engine.playhead.seconds.get() - clap) < 0.01; }, 10))
        << engine.playhead.seconds.get() << " for the clap at " << clap;

    // Once the user has moved the playhead (a frame step with the arrow key), a new clap leaves
    // it where it is.
    ASSERT_NO_FATAL_FAILURE(activate());
    testing::pressKey(window_.get(), Qt::Key_Right);
    ASSERT_TRUE(testing::waitUntil([&] { return engine.playhead.seconds.get() > clap + 0.01; }, 10));
    const double before = engine.playhead.seconds.get();
    placeAnchor(clap - total + 0.3);
    testing::waitUntil([] { return false; }, 0.3);
    EXPECT_NEAR(engine.playhead.seconds.get(), before, 1e-9);
}

// Ctrl+Z and Ctrl+Shift+Z reach the Edit menu's items straight after an edit, without the menu
// having been opened first.
TEST_F(DetailKeysTest, CtrlZTakesBackANudgeAndCtrlShiftZBringsItAgain) {
    std::optional<korvel::SyncGroup> group;
    ASSERT_NO_FATAL_FAILURE(openInFront(korvel::MatchStatus::Case::matched, group));
    QToolButton* plusOne = nudgeButton(QStringLiteral("+1f"));
    ASSERT_NE(plusOne, nullptr);
    ASSERT_TRUE(testing::click(plusOne));
    ASSERT_EQ(view().offsetText(), "+1f");

    testing::pressKey(window_.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(view().offsetText().isEmpty()) << view().offsetText().toStdString();
    EXPECT_DOUBLE_EQ(current(group->id).manualAudioOffsetSeconds, group->manualAudioOffsetSeconds);

    testing::pressKey(window_.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(view().offsetText(), "+1f");
}

// The clip-name field writes every keystroke into the clip, so Ctrl+Z there takes back the
// clip's rename: the field, the final name and what is exported agree again.
// Keys typed into the clip-name field within the rename's merge window are one undo step; the
// controller's clock stands still here so that a slow run types them within it as a person does.
class ClipNameUndoTest : public DetailKeysTest {
  protected:
    ClipNameUndoTest() { clock_ = &typingClock_; }
    korvel::ManualClock typingClock_;
};

TEST_F(ClipNameUndoTest, CtrlZInTheClipNameFieldTakesBackTheRename) {
    std::optional<korvel::SyncGroup> group;
    ASSERT_NO_FATAL_FAILURE(openInFront(korvel::MatchStatus::Case::matched, group));
    QLineEdit* field = nullptr;
    for (auto* edit : view().findChildren<QLineEdit*>())
        if (edit->accessibleName() == QStringLiteral("Clip name")) field = edit;
    ASSERT_NE(field, nullptr);
    QLabel* finalName = nullptr;
    for (auto* label : view().findChildren<QLabel*>())
        if (label->accessibleName() == QStringLiteral("Final FCP name")) finalName = label;
    ASSERT_NE(finalName, nullptr);
    const QString name = field->text();
    const QString shownFinal = finalName->text();

    ASSERT_TRUE(testing::click(field));
    testing::pressKey(window_.get(), Qt::Key_A, Qt::ControlModifier);
    testing::type(window_.get(), QStringLiteral("Hero"));
    ASSERT_EQ(current(group->id).manualClipName, std::optional<std::string>("Hero"));
    ASSERT_TRUE(finalName->text().contains(QStringLiteral("Hero")));

    testing::pressKey(window_.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->text(), name);
    EXPECT_EQ(finalName->text(), shownFinal);
    EXPECT_EQ(current(group->id).manualClipName, group->manualClipName);

    testing::pressKey(window_.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(field->text(), QStringLiteral("Hero"));
    EXPECT_EQ(current(group->id).manualClipName, std::optional<std::string>("Hero"));
}

TEST_F(DetailKeysTest, ARoutingSettingAnalysesAnAnalysedClipAgain) {
    scanSampleDay();
    const auto group = firstGroup(korvel::MatchStatus::Case::matched);
    ASSERT_TRUE(group);
    open(*group);
    bool analysed = false;
    controller().runSmartAudioForGroup(group->id, false, [&] { analysed = true; });
    ASSERT_TRUE(testing::waitUntil([&] { return analysed; }, 120));
    ASSERT_TRUE(controller().smartAudio.results.get().contains(group->id));
    ASSERT_TRUE(testing::waitUntil([&] { return !controller().smartAudio.isAnalyzing.get(); }, 120));

    // Watching the analyses that start from now on.
    int started = 0;
    const korvel::Subscription watch = controller().smartAudio.objectDidChange().subscribe([&](std::string_view field) {
        if (field == "isAnalyzing" && controller().smartAudio.isAnalyzing.get()) ++started;
    });

    // Settings ▸ Audio ▸ Block Routing (shown in developer mode): "Inclusive", clicked where it
    // is drawn.
    defaults_->set("developerMode", true);
    CommandCenter::shared().post(QString::fromLatin1(command::openSettings));
    auto* settings = content().router()->pageWidget(Page::settings)->findChild<SettingsView*>();
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(testing::click(settings->tabButton(SettingsView::Tab::audio)));
    QWidget* inclusive = testing::findShown(settings->currentTabWidget(), QStringLiteral("Inclusive"));
    ASSERT_NE(inclusive, nullptr);
    for (QWidget* parent = inclusive->parentWidget(); parent != nullptr; parent = parent->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(parent)) scroll->ensureWidgetVisible(inclusive);
    ASSERT_TRUE(testing::click(inclusive));
    EXPECT_EQ(defaults_->stringValue("smartAudio.aggressiveness"), "inclusive");
    ASSERT_TRUE(testing::waitUntil([&] { return started == 1; }, 10));
    ASSERT_TRUE(testing::waitUntil([&] { return !controller().smartAudio.isAnalyzing.get(); }, 120));

    // A setting of the preview, not of the routing, starts no analysis.
    defaults_->set("smartAudio.voiceIso", 0.7);
    QApplication::processEvents();
    EXPECT_EQ(started, 1);
}

// The clap-point button shows the key bound to setting the clap point, follows a new binding
// made in the keyboard settings, and shows no key while the action has none.
TEST_F(DetailKeysTest, TheClapPointButtonShowsTheKeyBoundToIt) {
    std::optional<korvel::SyncGroup> group;
    ASSERT_NO_FATAL_FAILURE(openInFront(korvel::MatchStatus::Case::matched, group));
    QPushButton* clap = rowButton(QStringLiteral("Set clap point at playhead"));
    ASSERT_TRUE(clap);
    QLabel* key = nullptr;
    for (auto* label : clap->findChildren<QLabel*>())
        if (label->accessibleName() == QStringLiteral("Clap point key")) key = label;
    ASSERT_TRUE(key);
    EXPECT_TRUE(key->isVisible());
    EXPECT_EQ(key->text(), QStringLiteral("⇧C"));
    const int plainWidth = clap->sizeHint().width();

    auto& store = services_->bindingStore();
    store.setBinding(korvel::ShortcutAction::updateClapPoint,
                     korvel::Shortcut("p", korvel::Shortcut::ModifierSet(korvel::Shortcut::ModifierSet::option)));
    EXPECT_EQ(key->text(), QStringLiteral("⌥P"));
    // The key sits inside the button.
    const QRect keyRect = key->geometry();
    EXPECT_TRUE(clap->rect().contains(keyRect)) << keyRect.x() << "," << keyRect.width();

    store.setBinding(korvel::ShortcutAction::updateClapPoint, korvel::Shortcut::unbound());
    EXPECT_FALSE(key->isVisible());
    EXPECT_LT(clap->sizeHint().width(), plainWidth);
}

}  // namespace
}  // namespace korvel::app::group_detail_testing

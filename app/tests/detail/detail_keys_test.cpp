// The keys of the clip page as the Keyboard settings list them, pressed through the window:
// "]" and "[" walk the clip list, Up and Down jump between the recording's sound onsets; and
// what the page does by itself: it follows a clap found after loading, and it analyses an
// analysed clip again when a block-routing setting changes.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

#include "core/controllers/clock.h"
#include "design_kit/floating_panel.h"
#include "core/shortcuts/binding_store.h"
#include "core/timeline/offset_editing.h"
#include "detail/group_detail_fixture.h"
#include "group_list/group_list_pane.h"
#include "settings/keyboard_settings_tab.h"
#include "settings/settings_view.h"
#include "shell/commands.h"
#include "timeline/mini_timeline_view.h"
#include "support/probed_media.h"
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
    // The page's clip-name field, found by the name a screen reader gives it.
    QLineEdit* clipNameField() {
        QLineEdit* field = nullptr;
        for (auto* edit : view().findChildren<QLineEdit*>())
            if (edit->accessibleName() == QStringLiteral("Clip name")) field = edit;
        return field;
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
    const double total = testing::storedTotalOffset(current(group->id));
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
    const double total = testing::storedTotalOffset(current(group->id));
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

// What the clip page shows of the things its keys change, read from its controls.
struct ShownOnPage {
    QString shuttle;   // the shuttle readout: "STOP", "▶", "◀ 2×"…
    QString playButton;  // the symbol the play button shows
    QString timecode;
    QString offset;    // the hand-made nudge, empty while there is none
    QString approve;   // the approve button's title
    QString lock;      // the lock button's title
    QString channels;  // the disclosure's name: "Expand channels" or "Collapse channels"
    QString zoom;
    bool looping = false;  // the clap-check loop toggle is lit
};

// The zoom readout "150%" as a number; 0 when it shows none.
int percentOf(QString text) { return text.remove(QLatin1Char('%')).toInt(); }

TEST_F(DetailKeysTest, EveryKeyOfTheClipPageDoesWhatTheKeyboardSettingsSay) {
    std::optional<korvel::SyncGroup> group;
    ASSERT_NO_FATAL_FAILURE(openInFront(korvel::MatchStatus::Case::matched, group));
    auto& engine = view().player().engine();
    // From a second into the clip, so that a step back has room.
    engine.seek(1.0);
    ASSERT_TRUE(testing::waitUntil([&] { return std::fabs(engine.playhead.seconds.get() - 1.0) < 0.001; }, 10));
    auto control = [&](const QString& name) -> QWidget* {
        QWidget* found = nullptr;
        for (QWidget* widget : view().findChildren<QWidget*>())
            if (widget->isVisible() && testing::accessibleName(widget) == name) found = widget;
        return found;
    };
    auto text = [&](const QString& name) {
        QWidget* widget = control(name);
        return widget ? testing::shownText(widget) : QStringLiteral("(no %1)").arg(name);
    };
    auto shown = [&] {
        ShownOnPage now;
        now.shuttle = text(QStringLiteral("Shuttle"));
        if (QWidget* play = control(QStringLiteral("Play / Pause"))) now.playButton = play->property("symbol").toString();
        now.timecode = text(QStringLiteral("Timecode"));
        now.offset = shownOffset();
        now.approve = text(QStringLiteral("Approve clip"));
        QWidget* lock = control(QStringLiteral("Lock sync as verified"));
        if (!lock) lock = control(QStringLiteral("Unlock sync verification"));
        now.lock = lock ? testing::shownText(lock) : QString();
        now.channels = control(QStringLiteral("Collapse channels")) ? QStringLiteral("Collapse channels")
                                                                    : QStringLiteral("Expand channels");
        now.zoom = text(QStringLiteral("Zoom"));
        if (auto* loop = dynamic_cast<design_kit::PanelToggleButton*>(control(QStringLiteral("Toggle clap-check loop"))))
            now.looping = loop->isActive();
        return now;
    };
    // The timecode of the playhead, counted from the picture's start timecode and rate as
    // ffprobe reads them.
    const testing::ProbedRate rate = testing::probedPictureRate(group->video.url());
    const long long startFrame = testing::probedStartFrame(group->video.url(), rate.nominal());
    const double frame = rate.frameSeconds();
    double mark = engine.playhead.seconds.get();
    auto movedBy = [&](int frames) {
        return [&, frames](const ShownOnPage&, const ShownOnPage& now) {
            return std::fabs(engine.playhead.seconds.get() - (mark + frames * frame)) < 0.001 &&
                   now.timecode == testing::plainTimecode(startFrame + testing::frameAt(engine.playhead.seconds.get(), rate),
                                                          rate.nominal());
        };
    };
    // The zoom at which the clip alone fills the timeline, between the rolls before and after it.
    auto fitted = [&] {
        const korvel::TimelineZoomState& zoom = view().zoom();
        const double scale = std::clamp((zoom.preRollSeconds + zoom.clipDuration + zoom.postRollSeconds) / zoom.clipDuration,
                                        korvel::TimelineZoomState::minimumZoom, korvel::TimelineZoomState::maximumZoom);
        return QStringLiteral("%1%").arg(static_cast<long long>(std::trunc(scale * 100)));
    };
    using Check = std::function<bool(const ShownOnPage& before, const ShownOnPage& now)>;
    struct Press {
        const char* label;  // the action's name in the keyboard settings
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        Check shows;
    };
    const Check plays = [](const ShownOnPage&, const ShownOnPage& now) {
        return now.shuttle == QStringLiteral("▶") && now.playButton == QStringLiteral("pause.fill");
    };
    const Check stopped = [](const ShownOnPage&, const ShownOnPage& now) {
        return now.playButton == QStringLiteral("play.fill");
    };
    const Press presses[] = {
        {"Play / Pause", Qt::Key_Space, Qt::NoModifier, " ", plays},
        {"Play / Pause", Qt::Key_Space, Qt::NoModifier, " ", stopped},
        {"Shuttle Stop", Qt::Key_K, Qt::NoModifier, "k", plays},
        {"Shuttle Stop", Qt::Key_K, Qt::NoModifier, "k", stopped},
        {"Shuttle Forward", Qt::Key_L, Qt::NoModifier, "l", plays},
        {"Shuttle Forward", Qt::Key_L, Qt::NoModifier, "l",
         [](const ShownOnPage&, const ShownOnPage& now) { return now.shuttle == QStringLiteral("▶ 2×"); }},
        {"Shuttle Stop", Qt::Key_K, Qt::NoModifier, "k", stopped},
        {"Shuttle Reverse", Qt::Key_J, Qt::NoModifier, "j",
         [](const ShownOnPage&, const ShownOnPage& now) {
             return now.shuttle.startsWith(QStringLiteral("◀")) && now.playButton == QStringLiteral("pause.fill");
         }},
        {"Shuttle Stop", Qt::Key_K, Qt::NoModifier, "k", stopped},
        {"Step Forward 1 Frame", Qt::Key_Right, Qt::NoModifier, "", movedBy(1)},
        {"Step Backward 1 Frame", Qt::Key_Left, Qt::NoModifier, "", movedBy(-1)},
        {"Step Forward 5 Frames", Qt::Key_Right, Qt::ShiftModifier, "", movedBy(5)},
        {"Step Backward 5 Frames", Qt::Key_Left, Qt::ShiftModifier, "", movedBy(-5)},
        {"Nudge Clip +1 Frame", Qt::Key_Period, Qt::NoModifier, ".",
         [](const ShownOnPage&, const ShownOnPage& now) { return now.offset == QStringLiteral("+1f"); }},
        {"Nudge Clip −1 Frame", Qt::Key_Comma, Qt::NoModifier, ",",
         [](const ShownOnPage&, const ShownOnPage& now) { return now.offset.isEmpty(); }},
        {"Nudge Clip +10 Frames", Qt::Key_Period, Qt::ShiftModifier, ".",
         [](const ShownOnPage&, const ShownOnPage& now) { return now.offset == QStringLiteral("+10f"); }},
        {"Nudge Clip −10 Frames", Qt::Key_Comma, Qt::ShiftModifier, ",",
         [](const ShownOnPage&, const ShownOnPage& now) { return now.offset.isEmpty(); }},
        {"Mark Synced", Qt::Key_Return, Qt::NoModifier, "\r",
         [](const ShownOnPage&, const ShownOnPage& now) { return now.approve == QStringLiteral("Approved"); }},
        {"Mark Synced", Qt::Key_Return, Qt::NoModifier, "\r",
         [](const ShownOnPage&, const ShownOnPage& now) { return now.approve == QStringLiteral("Approve"); }},
        {"Clap Check Loop", Qt::Key_C, Qt::NoModifier, "c",
         [](const ShownOnPage&, const ShownOnPage& now) { return now.looping; }},
        {"Clear Loop", Qt::Key_Escape, Qt::NoModifier, "",
         [](const ShownOnPage&, const ShownOnPage& now) { return !now.looping; }},
        {"Toggle Audio Tracks", Qt::Key_A, Qt::NoModifier, "a",
         [](const ShownOnPage&, const ShownOnPage& now) { return now.channels == QStringLiteral("Collapse channels"); }},
        {"Toggle Audio Tracks", Qt::Key_A, Qt::NoModifier, "a",
         [](const ShownOnPage&, const ShownOnPage& now) { return now.channels == QStringLiteral("Expand channels"); }},
        {"Zoom In", Qt::Key_Plus, Qt::ShiftModifier, "+",
         [](const ShownOnPage& before, const ShownOnPage& now) { return percentOf(now.zoom) > percentOf(before.zoom); }},
        {"Zoom Out", Qt::Key_Minus, Qt::NoModifier, "-",
         [](const ShownOnPage& before, const ShownOnPage& now) { return percentOf(now.zoom) < percentOf(before.zoom); }},
        {"Zoom In", Qt::Key_Plus, Qt::ShiftModifier, "+",
         [](const ShownOnPage& before, const ShownOnPage& now) { return percentOf(now.zoom) > percentOf(before.zoom); }},
        {"Zoom Fit", Qt::Key_0, Qt::NoModifier, "0",
         [&](const ShownOnPage& before, const ShownOnPage& now) { return before.zoom != fitted() && now.zoom == fitted(); }},
        {"Lock Current Clip", Qt::Key_L, Qt::ControlModifier, "",
         [](const ShownOnPage&, const ShownOnPage& now) { return now.lock == QStringLiteral("Locked"); }},
        {"Lock Current Clip", Qt::Key_L, Qt::ControlModifier, "",
         [](const ShownOnPage&, const ShownOnPage& now) { return now.lock == QStringLiteral("Lock Sync"); }},
        {"Lock All Cams in Cluster", Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier, "",
         [](const ShownOnPage&, const ShownOnPage& now) { return now.lock == QStringLiteral("Locked"); }},
    };
    for (const Press& press : presses) {
        SCOPED_TRACE(press.label);
        if (press.key == Qt::Key_J) {
            // On a busy machine the plays before may run on to the clip's end, where a step
            // forward rightly stays on the last frame: the reverse shuttle and the steps right
            // after it start from the middle of the clip, with room either way.
            const double middle = engine.playhead.clipDuration.get() / 2;
            engine.seek(middle);
            ASSERT_TRUE(testing::waitUntil([&] { return std::fabs(engine.playhead.seconds.get() - middle) < 0.001; }, 10));
        }
        const ShownOnPage before = shown();
        mark = engine.playhead.seconds.get();
        testing::pressKey(window_.get(), press.key, press.modifiers, QString::fromUtf8(press.text));
        const bool done = testing::waitUntil([&] { return press.shows(before, shown()); }, 10);
        const ShownOnPage now = shown();
        EXPECT_TRUE(done) << "shuttle " << now.shuttle.toStdString() << ", play button " << now.playButton.toStdString()
                          << ", timecode " << now.timecode.toStdString() << ", offset " << now.offset.toStdString()
                          << ", " << now.approve.toStdString() << ", " << now.lock.toStdString() << ", "
                          << now.channels.toStdString() << ", zoom " << now.zoom.toStdString() << ", loop "
                          << now.looping << "; the playhead at " << engine.playhead.seconds.get() << " s of "
                          << engine.playhead.clipDuration.get() << ", from " << mark << " s";
        if (!done) break;
    }
}

// While the clip-name field has the keyboard, the page's keys are letters of the name: typed
// there, they neither play, nudge, loop nor lock; Return ends the name without marking the
// clip synced.
TEST_F(DetailKeysTest, TheClipNameFieldKeepsThePagesKeysAsItsText) {
    std::optional<korvel::SyncGroup> group;
    ASSERT_NO_FATAL_FAILURE(openInFront(korvel::MatchStatus::Case::matched, group));
    QLineEdit* field = clipNameField();
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(testing::click(field));
    ASSERT_TRUE(field->hasFocus());
    testing::pressKey(window_.get(), Qt::Key_A, Qt::ControlModifier);
    auto& engine = view().player().engine();
    const double playhead = engine.playhead.seconds.get();

    testing::type(window_.get(), QStringLiteral("Cal kj, fa."));
    testing::pressKey(window_.get(), Qt::Key_L, Qt::ControlModifier);
    testing::pressKey(window_.get(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    testing::waitUntil([] { return false; }, 0.3);
    EXPECT_EQ(current(group->id).manualClipName, std::optional<std::string>("Cal kj, fa."));
    EXPECT_FALSE(engine.transport.isPlaying.get());
    EXPECT_FALSE(engine.loop.isLooping.get());
    EXPECT_DOUBLE_EQ(engine.playhead.seconds.get(), playhead);
    EXPECT_TRUE(shownOffset().isEmpty()) << shownOffset().toStdString();
    EXPECT_FALSE(view().timeline().isExpanded());
    EXPECT_FALSE(current(group->id).isApproved);
    EXPECT_FALSE(current(group->id).isLocked);
    EXPECT_EQ(testing::shownText(rowButton(QStringLiteral("Approve clip"))), QStringLiteral("Approve"));
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->isVisible() && top->windowTitle() == QStringLiteral("KorvelSync Fullscreen"));
}

// A key given in the keyboard settings to an action that has none by default (its key cap
// clicked on the settings' Keyboard tab, the key pressed) does that action on the clip page, and
// the Playback menu names it.
TEST_F(DetailKeysTest, AKeyGivenToANudgeInTheKeyboardSettingsNudgesOnTheClipPage) {
    std::optional<korvel::SyncGroup> group;
    ASSERT_NO_FATAL_FAILURE(openInFront(korvel::MatchStatus::Case::matched, group));
    testing::pressKey(window_.get(), Qt::Key_N, Qt::NoModifier, QStringLiteral("n"));
    ASSERT_TRUE(shownOffset().isEmpty()) << "N nudged before it was bound";

    testing::pressKey(window_.get(), Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_EQ(content().router()->currentPage(), Page::settings);
    SettingsView& settings = *content().router()->pageWidget(Page::settings)->findChild<SettingsView*>();
    ASSERT_TRUE(testing::click(settings.tabButton(SettingsView::Tab::keyboard)));
    auto* tab = settings.currentTabWidget()->findChild<KeyboardSettingsTab*>();
    if (!tab) tab = qobject_cast<KeyboardSettingsTab*>(settings.currentTabWidget());
    ASSERT_NE(tab, nullptr);
    QPushButton* cap = tab->keyCap(korvel::ShortcutAction::audioOffsetPlus);
    for (QWidget* parent = cap->parentWidget(); parent != nullptr; parent = parent->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(parent)) scroll->ensureWidgetVisible(cap);
    ASSERT_TRUE(testing::click(cap));
    testing::pressKey(window_.get(), Qt::Key_N, Qt::NoModifier, QStringLiteral("n"));
    EXPECT_EQ(testing::shownText(cap), QStringLiteral("N"));

    content().selectTab(SidebarTab::results);
    content().select(selection::Group{group->id});
    ASSERT_EQ(content().router()->currentPage(), Page::groupDetail);
    testing::pressKey(window_.get(), Qt::Key_N, Qt::NoModifier, QStringLiteral("n"));
    EXPECT_EQ(shownOffset(), QStringLiteral("+1f"));
    EXPECT_TRUE(testing::menuBarItems(window_.get(), QStringLiteral("Playback")).contains(QStringLiteral("N — Nudge Audio +1 Frame")));
}

// Ctrl+Z and Ctrl+Shift+Z reach the Edit menu's items straight after an edit, without the menu
// having been opened first.
TEST_F(DetailKeysTest, CtrlZTakesBackANudgeAndCtrlShiftZBringsItAgain) {
    std::optional<korvel::SyncGroup> group;
    ASSERT_NO_FATAL_FAILURE(openInFront(korvel::MatchStatus::Case::matched, group));
    QToolButton* plusOne = nudgeButton(QStringLiteral("+1f"));
    ASSERT_NE(plusOne, nullptr);
    ASSERT_TRUE(testing::click(plusOne));
    ASSERT_EQ(shownOffset(), "+1f");

    testing::pressKey(window_.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(shownOffset().isEmpty()) << shownOffset().toStdString();
    EXPECT_DOUBLE_EQ(current(group->id).manualAudioOffsetSeconds, group->manualAudioOffsetSeconds);

    testing::pressKey(window_.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(shownOffset(), "+1f");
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
    QLineEdit* field = clipNameField();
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

// A nudge while the clip plays stops the picture on the clap, where the new offset can be
// judged, and it stays stopped there: the player takes the new offset without playing on.
TEST_F(DetailKeysTest, ANudgeWhilePlayingStopsOnTheClapAndStaysThere) {
    scanSampleDay();
    const auto group = firstGroup(korvel::MatchStatus::Case::matched);
    ASSERT_TRUE(group);
    clickClipRow(group->id);
    auto& engine = view().player().engine();
    ASSERT_TRUE(testing::waitUntil([&] { return engine.transport.isLoaded.get(); }, 30));
    ASSERT_TRUE(testing::waitUntil([&] { return current(group->id).audioAnchorOffsetInAudioSeconds.has_value(); }, 60));
    ASSERT_NO_FATAL_FAILURE(activate());
    auto playSymbol = [&] {
        for (QWidget* widget : view().findChildren<QWidget*>())
            if (testing::accessibleName(widget) == QStringLiteral("Play / Pause")) return widget->property("symbol").toString();
        return QString();
    };

    // The offset as the clip had it: the found offset of its first recording, and no hand-made
    // nudge yet; one nudge adds a frame of the clip's rate to it.
    const korvel::SyncGroup before = current(group->id);
    ASSERT_FALSE(before.audioMatches.empty());
    ASSERT_EQ(before.manualAudioOffsetSeconds, 0.0);
    const double frame = testing::probedPictureRate(before.video.url()).frameSeconds();
    const double offset = before.audioMatches.front().syncOffsetSeconds + frame;

    testing::pressKey(window_.get(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    ASSERT_TRUE(testing::waitUntil([&] { return playSymbol() == QStringLiteral("pause.fill"); }, 10));
    testing::waitUntil([] { return false; }, 0.3);
    testing::pressKey(window_.get(), Qt::Key_Period, Qt::NoModifier, QStringLiteral("."));
    EXPECT_EQ(shownOffset(), QStringLiteral("+1f"));
    EXPECT_NEAR(current(group->id).manualAudioOffsetSeconds, frame, 1e-12);
    // The clap's place in the picture: its time in the recording moved by the offset, kept
    // within the clip (and before its start no further than the offset reaches).
    const double clap = *before.audioAnchorOffsetInAudioSeconds + offset;
    const double picture = std::max(std::min(offset, 0.0), std::min(clap, engine.playhead.clipDuration.get()));
    // The player is rebuilt at the new offset, stopped on the clap.
    const bool rebuilt = testing::waitUntil(
        [&] {
            return std::fabs(engine.syncOffsetSeconds.get() - offset) < 1e-9 && !engine.transport.isPlaying.get() &&
                   playSymbol() == QStringLiteral("play.fill") &&
                   std::fabs(engine.playhead.seconds.get() - picture) < 1e-3;
        },
        20);
    EXPECT_TRUE(rebuilt) << "offset " << engine.syncOffsetSeconds.get() << " for " << offset << ", playing "
                         << engine.transport.isPlaying.get() << ", at " << engine.playhead.seconds.get() << " for "
                         << picture;
    // And it stays there.
    testing::waitUntil([] { return false; }, 0.5);
    EXPECT_EQ(playSymbol(), QStringLiteral("play.fill"));
    EXPECT_FALSE(engine.transport.isPlaying.get());
    EXPECT_NEAR(engine.playhead.seconds.get(), picture, 1e-3);
    EXPECT_NEAR(engine.syncOffsetSeconds.get(), offset, 1e-9);
}

// The recorder rolls before the camera, so a clap often lies before the picture's first frame:
// C then loops the clip's first frames, the picture running through them again and again, and
// the loop toggle lights. A second C ends the loop.
TEST_F(DetailKeysTest, TheClapCheckOfAClapBeforeThePictureLoopsTheClipsFirstFrames) {
    scanSampleDay();
    // The clip whose found clap lies furthest before its picture.
    std::optional<korvel::SyncGroup> group;
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            for (const korvel::SyncGroup& candidate : *controller().syncGroups) {
                const auto clap = candidate.resolvedClapPointSeconds();
                if (clap && *clap < -1 && (!group || *clap < *group->resolvedClapPointSeconds())) group = candidate;
            }
            if (group) return true;
            // The clap search runs when a clip is opened.
            for (const korvel::SyncGroup& candidate : *controller().syncGroups)
                if (!candidate.audioMatches.empty() && !candidate.audioAnchorOffsetInAudioSeconds)
                    controller().autoDetectAudioAnchorIfMissing(candidate.id);
            return false;
        },
        60));
    clickClipRow(group->id);
    auto& engine = view().player().engine();
    ASSERT_TRUE(testing::waitUntil([&] { return engine.transport.isLoaded.get(); }, 30));
    ASSERT_NO_FATAL_FAILURE(activate());
    auto* loop = dynamic_cast<design_kit::PanelToggleButton*>(
        [&]() -> QWidget* {
            for (QWidget* widget : view().findChildren<QWidget*>())
                if (testing::accessibleName(widget) == QStringLiteral("Toggle clap-check loop")) return widget;
            return nullptr;
        }());
    ASSERT_TRUE(loop);

    testing::pressKey(window_.get(), Qt::Key_C, Qt::NoModifier, QStringLiteral("c"));
    EXPECT_TRUE(loop->isActive());
    // Twelve frames on each side of the clip's first frame: the picture runs from 0 to half a
    // second and starts over.
    const double reach = 12 * testing::probedPictureRate(group->video.url()).frameSeconds();
    double furthest = 0;
    double latest = 0;
    bool wrapped = false;
    testing::waitUntil(
        [&] {
            const double now = engine.playhead.seconds.get();
            if (now < latest - reach / 2) wrapped = true;
            latest = now;
            furthest = std::max(furthest, now);
            return false;
        },
        2.5);
    EXPECT_GT(furthest, reach / 2) << "the picture stood at " << latest;
    EXPECT_LE(furthest, reach + 2 * testing::probedPictureRate(group->video.url()).frameSeconds());
    EXPECT_TRUE(wrapped);

    testing::pressKey(window_.get(), Qt::Key_C, Qt::NoModifier, QStringLiteral("c"));
    EXPECT_FALSE(loop->isActive());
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

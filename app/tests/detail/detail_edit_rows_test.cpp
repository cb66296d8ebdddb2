// The rows around the clip page's picture as a person uses them: the camera strip, the sibling
// proposal, the clip's recordings (an ambiguous clip's candidates), attaching a recording by hand,
// the sensor-rate override and the transport's toggles. Every edit is one undo step; a locked
// clip refuses the sync edits and says why.
#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include "detail/fullscreen_control.h"
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <QTextDocument>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>

#include "detail/audio_tracks_row.h"
#include "core/platform/user_defaults.h"
#include "core/timeline/offset_editing.h"
#include "core/utilities/group_naming.h"
#include "core/utilities/sync_clustering.h"
#include "design_kit/floating_panel.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"
#include "design_kit/tooltip.h"
#include "detail/detail_clip_rows.h"
#include "detail/detail_transport.h"
#include "group_detail_fixture.h"
#include "group_list/group_list_pane.h"
#include "support/user_input.h"
#include "inspector/inspector_cards.h"
#include "inspector/inspector_view.h"
#include "results/results_table.h"
#include "results/results_view.h"
#include "timeline/channel_row_views.h"
#include "timeline/mini_timeline_view.h"

namespace korvel::app::group_detail_testing {

class DetailEditRowsTest : public GroupDetailTest {
  protected:
    // The first group of the list that shares its camera cluster with another, and that other.
    std::pair<korvel::SyncGroup, korvel::SyncGroup> clusterPair() {
        const auto& groups = *controller().syncGroups;
        for (const korvel::SyncGroup& group : groups) {
            const auto siblings = korvel::SyncClustering::siblings(group, groups, korvel::GroupNaming::Source::sceneTake,
                                                                   std::string("{scene}-{take}"));
            for (const korvel::SyncGroup& sibling : siblings)
                if (sibling.id != group.id) return {group, sibling};
        }
        ADD_FAILURE() << "the sample day has no camera cluster";
        return {groups.front(), groups.front()};
    }
    // Whether a transport toggle shows itself on, as a person sees it: its symbol drawn in the
    // accent colour (an off toggle's is grey), read from the window.
    static bool drawnLit(const QWidget* toggle) {
        QApplication::processEvents();
        const QImage shown = testing::shownImage(toggle, toggle->rect());
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (testing::nearColour(shown.pixelColor(x, y), design_kit::color::accent(), 12)) return true;
        return false;
    }
    // Changes a group outside the undo history, as a test's starting point.
    void setUp(const korvel::Uuid& id, const std::function<void(korvel::SyncGroup&)>& change) {
        auto groups = *controller().syncGroups;
        for (korvel::SyncGroup& group : groups)
            if (group.id == id) change(group);
        controller().syncGroups.set(groups);
    }
    template <typename Button>
    Button* named(const QString& accessibleName) {
        for (auto* button : view().findChildren<Button*>())
            if (button->accessibleName() == accessibleName) return button;
        return nullptr;
    }
    // Opens the audio row's sensor rate menu with a click and chooses `text` in it.
    bool chooseSensorRate(const QString& text) {
        for (auto* button : view().audioRow().findChildren<QToolButton*>())
            if (button->accessibleName() == QStringLiteral("Sensor FPS")) return testing::chooseFromMenuButton(button, text);
        return false;
    }
    korvel::MediaAsset wildRecording() { return controller().wildTracks->front().audio(); }
    // The question shown before a recording that would not overlap the clip is attached.
    QMessageBox* noOverlapQuestion() {
        auto* box = window_->findChild<QMessageBox*>(QStringLiteral("noOverlapQuestion"));
        return box && box->isVisible() ? box : nullptr;
    }
    static QAbstractButton* answerButton(QMessageBox* box, const QString& text) {
        for (QAbstractButton* button : box->buttons())
            if (button->text() == text) return button;
        return nullptr;
    }
    // Chooses `file` with the audio row's "Attach Audio…", in the file dialog it opens.
    void chooseToAttach(const std::filesystem::path& file) {
        ASSERT_TRUE(testing::click(named<QToolButton>(QStringLiteral("Attach audio file"))));
        QFileDialog* dialog = nullptr;
        ASSERT_TRUE(testing::waitUntil([&] {
            dialog = window_->findChild<QFileDialog*>();
            return dialog && dialog->isVisible();
        }, 10));
        // Standing in for the platform's dialog: it answers with the file the person picked.
        emit dialog->fileSelected(QString::fromStdString(file.string()));
        dialog->close();
    }
};

TEST_F(DetailEditRowsTest, TheCameraStripNamesEveryCameraOfTheClusterWithItsMulticamClip) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    const auto [group, sibling] = clusterPair();
    ASSERT_NO_FATAL_FAILURE(open(group));
    const QStringList names = shownStripNames();
    ASSERT_EQ(names.size(), 2);
    for (const QString& name : names) EXPECT_TRUE(name.contains(QStringLiteral(" Cam "))) << name.toStdString();
    EXPECT_TRUE(showsMulticamChip());
    EXPECT_EQ(shownAudioCount(), "1 audio file");

    // Out of multicam the clip stands alone: its own chip, under the name it now goes out with.
    controller().toggleExcludedFromMulticam(group.id);
    ASSERT_EQ(shownStripNames().size(), 1);
    EXPECT_FALSE(showsMulticamChip());
    EXPECT_FALSE(shownClipName().contains(QStringLiteral(" Cam ")));
    EXPECT_EQ(shownStripNames().front(), shownClipName());
}

// What the page says a clip will be called in Final Cut Pro is what the export calls it: the
// strip's chips, the header and the final name under the clip name field agree with the
// synchronized clips of `korvelsync export` of the same day, for the lone clip named after its
// camera file and for the cameras of a cluster, with either separator.
TEST_F(DetailEditRowsTest, ThePageNamesEachClipAsTheExportDoes) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    const auto [clustered, other] = clusterPair();
    const std::optional<korvel::SyncGroup> lone = firstGroup(korvel::MatchStatus::Case::mos);
    ASSERT_TRUE(lone);
    ASSERT_TRUE(korvel::GroupNaming::cameraLetter(lone->video.filename()));
    for (const std::string separator : {"-", "_"}) {
        SCOPED_TRACE(separator);
        QTemporaryDir folder;
        const std::filesystem::path out = std::filesystem::path(folder.path().toStdString()) / "day.fcpxml";
        ASSERT_EQ(testing::cliExportSampleDay(R"({"namingSeparator": ")" + separator + R"("})", out), 0);
        std::ifstream file(out);
        const std::string document((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        QStringList exported;
        static const std::regex syncClip(R"re(<sync-clip [^>]*name="([^"]*)")re");
        for (auto it = std::sregex_iterator(document.begin(), document.end(), syncClip); it != std::sregex_iterator(); ++it)
            exported << QString::fromStdString((*it)[1].str());
        ASSERT_FALSE(exported.isEmpty());

        controller().defaults().set("namingSeparator", separator);
        for (const korvel::SyncGroup& group : {*lone, clustered}) {
            ASSERT_NO_FATAL_FAILURE(open(group));
            const QString name = shownClipName();
            EXPECT_TRUE(exported.contains(name)) << name.toStdString() << " not in " << exported.join(", ").toStdString();
            EXPECT_EQ(shownFinalName(), QStringLiteral("Final FCP name: ") + name);
            const QStringList chips = shownStripNames();
            EXPECT_TRUE(chips.contains(name)) << chips.join(", ").toStdString();
            for (const QString& chip : chips) EXPECT_TRUE(exported.contains(chip)) << chip.toStdString();
        }
    }
}

TEST_F(DetailEditRowsTest, ASiblingsShiftIsProposedAppliedAsOneUndoStepAndDismissed) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    const auto [group, sibling] = clusterPair();
    ASSERT_NO_FATAL_FAILURE(open(group));
    EXPECT_EQ(shownSiblingProposal(), QString());
    const double rate = view().player().engine().playhead.frameRate;
    const double shift = 3 / rate;
    setUp(sibling.id, [&](korvel::SyncGroup& g) { g.manualAudioOffsetSeconds = shift; });
    ASSERT_FALSE(shownSiblingProposal().isEmpty());
    EXPECT_TRUE(shownSiblingProposal().endsWith(QStringLiteral(" was shifted +3f — apply the same to this cam?")))
        << shownSiblingProposal().toStdString();

    const std::size_t steps = controller().undoManager.undoCount();
    EXPECT_TRUE(testing::click(named<QPushButton>(QStringLiteral("Apply sibling offset to this cam"))));
    EXPECT_DOUBLE_EQ(current(group.id).manualAudioOffsetSeconds, shift);
    EXPECT_EQ(controller().undoManager.undoCount(), steps + 1);
    EXPECT_EQ(controller().undoManager.undoActionName(), "Adjust Audio Offset");
    EXPECT_EQ(shownSiblingProposal(), QString());  // the two now agree

    ASSERT_NO_FATAL_FAILURE(pressUndo());
    EXPECT_DOUBLE_EQ(current(group.id).manualAudioOffsetSeconds, group.manualAudioOffsetSeconds);
    ASSERT_FALSE(shownSiblingProposal().isEmpty());

    // Locked, the clip takes no proposal: the button that would apply the sibling's shift is
    // gone until the clip is unlocked. Unlocked, a dismissal hides this sibling at this shift.
    const auto applyShows = [&] {
        QPushButton* apply = named<QPushButton>(QStringLiteral("Apply sibling offset to this cam"));
        return apply != nullptr && apply->isVisible() && testing::reachable(apply);
    };
    EXPECT_TRUE(applyShows());
    ASSERT_NO_FATAL_FAILURE(clickLock(view(), true));
    EXPECT_FALSE(applyShows());
    EXPECT_EQ(shownSiblingProposal(), QString());
    ASSERT_NO_FATAL_FAILURE(clickLock(view(), false));
    EXPECT_TRUE(applyShows());
    ASSERT_FALSE(shownSiblingProposal().isEmpty());
    EXPECT_TRUE(testing::click(named<QToolButton>(QStringLiteral("Dismiss suggestion"))));
    EXPECT_EQ(shownSiblingProposal(), QString());
    // Shifted again, the sibling is proposed again.
    setUp(sibling.id, [&](korvel::SyncGroup& g) { g.manualAudioOffsetSeconds = 2 * shift; });
    EXPECT_FALSE(shownSiblingProposal().isEmpty());
}

TEST_F(DetailEditRowsTest, TheSensorRateIsOverriddenAndResetAsUndoSteps) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    const auto group = firstGroup(korvel::MatchStatus::Case::matched);
    ASSERT_TRUE(group);
    ASSERT_NO_FATAL_FAILURE(open(*group));
    ASSERT_TRUE(chooseSensorRate(QStringLiteral("48")));
    EXPECT_EQ(current(group->id).video.sensorFrameRate, 48.0);
    EXPECT_EQ(shownSensorRate(), "48 fps");
    EXPECT_EQ(controller().undoManager.undoActionName(), "Set Sensor FPS");
    // The camera's own rate, exactly.
    ASSERT_TRUE(chooseSensorRate(QStringLiteral("Reset to detected (23.976)")));
    EXPECT_FALSE(current(group->id).video.sensorFrameRate);
    EXPECT_EQ(shownSensorRate(), "—");
    ASSERT_NO_FATAL_FAILURE(pressUndo());
    EXPECT_EQ(current(group->id).video.sensorFrameRate, 48.0);
    ASSERT_NO_FATAL_FAILURE(pressUndo());
    EXPECT_EQ(current(group->id).video.sensorFrameRate, group->video.sensorFrameRate);
}

TEST_F(DetailEditRowsTest, ARecordingAttachedByHandIsOneUndoStep) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    const auto group = firstGroup(korvel::MatchStatus::Case::matched);
    ASSERT_TRUE(group && !controller().wildTracks->empty());
    ASSERT_NO_FATAL_FAILURE(open(*group));
    const korvel::MediaAsset atmo = wildRecording();
    const std::size_t steps = controller().undoManager.undoCount();
    ASSERT_NO_FATAL_FAILURE(chooseToAttach(atmo.url()));
    // The atmo lies nowhere under this clip: the page asks first.
    QMessageBox* question = nullptr;
    ASSERT_TRUE(testing::waitUntil([&] { return (question = noOverlapQuestion()) != nullptr; }, 10));
    ASSERT_TRUE(testing::click(answerButton(question, QStringLiteral("Attach Anyway"))));
    ASSERT_TRUE(testing::waitUntil([&] { return current(group->id).audioMatches.size() == 2; }));
    EXPECT_EQ(controller().undoManager.undoCount(), steps + 1);
    EXPECT_EQ(controller().undoManager.undoActionName(), "Attach Audio");
    EXPECT_EQ(shownAudioCount(), "2 audio files");
    // The atmo by its file name alone: no other clip uses it, and the chip never names the clip
    // it stands on.
    const QString attached = QString::fromStdString(atmo.filename());
    EXPECT_TRUE(shownRecordings().contains(attached)) << shownRecordings().join(" | ").toStdString();
    ASSERT_NO_FATAL_FAILURE(pressUndo());
    EXPECT_EQ(current(group->id).audioMatches.size(), 1u);
}

// A recording that lies nowhere under the picture is named as such on the page, and no more once
// it is brought back under it.
TEST_F(DetailEditRowsTest, ARecordingThatDoesNotOverlapTheClipIsSaidToBeSo) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    const auto group = firstGroup(korvel::MatchStatus::Case::matched);
    ASSERT_TRUE(group && group->video.durationSeconds);
    const double clipLength = *group->video.durationSeconds;
    setUp(group->id, [&](korvel::SyncGroup& g) { g.audioMatches.front().syncOffsetSeconds = clipLength + 300; });
    ASSERT_NO_FATAL_FAILURE(open(current(group->id)));
    QLabel* warning = nullptr;
    ASSERT_TRUE(testing::waitUntil([&] {
        warning = view().audioRow().findChild<QLabel*>(QStringLiteral("noOverlap"));
        return warning != nullptr;
    }, 5));
    EXPECT_FALSE(warning->isHidden());
    EXPECT_EQ(testing::shownText(warning), QStringLiteral("does not overlap the clip"));
    EXPECT_TRUE(testing::accessibleName(warning).contains(QStringLiteral("starts 300.0 s after the clip ends")))
        << testing::accessibleName(warning).toStdString();

    setUp(group->id, [&](korvel::SyncGroup& g) { g.audioMatches.front().syncOffsetSeconds = 0; });
    ASSERT_TRUE(testing::waitUntil(
        [&] { return view().audioRow().findChild<QLabel*>(QStringLiteral("noOverlap")) == nullptr; }, 5));
}

// A recording chosen by hand that would land nowhere under the picture is named as such before
// it is attached, in the words the page uses after: the person attaches it anyway or leaves the
// clip as it was. One that overlaps is attached at once.
TEST_F(DetailEditRowsTest, ARecordingChosenToAttachThatWouldNotOverlapIsSaidToBeSoFirst) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    const auto group = firstGroup(korvel::MatchStatus::Case::matched);
    ASSERT_TRUE(group && group->audioMatches.size() == 1 && !controller().wildTracks->empty());
    ASSERT_NO_FATAL_FAILURE(open(*group));
    window_->activateWindow();
    const korvel::MediaAsset atmo = wildRecording();  // rolled minutes after this clip
    ASSERT_TRUE(controller().noOverlapIfAttached(group->id, atmo));
    const std::size_t steps = controller().undoManager.undoCount();

    for (const QString& answer : {QStringLiteral("Cancel"), QStringLiteral("Attach Anyway")}) {
        SCOPED_TRACE(answer.toStdString());
        ASSERT_NO_FATAL_FAILURE(chooseToAttach(atmo.url()));
        QMessageBox* question = nullptr;
        ASSERT_TRUE(testing::waitUntil([&] { return (question = noOverlapQuestion()) != nullptr; }, 10));
        QStringList shown;
        for (QLabel* label : question->findChildren<QLabel*>())
            if (label->isVisible()) shown << testing::shownText(label);
        const QString words = shown.join(QLatin1Char(' '));
        EXPECT_TRUE(words.contains(QStringLiteral("does not overlap the clip"))) << words.toStdString();
        EXPECT_TRUE(words.contains(QString::fromStdString(atmo.filename()))) << words.toStdString();
        EXPECT_TRUE(words.contains(QStringLiteral("s after the clip ends"))) << words.toStdString();
        // Nothing is attached while the person reads it.
        EXPECT_EQ(current(group->id).audioMatches.size(), 1u);
        EXPECT_EQ(controller().undoManager.undoCount(), steps);
        ASSERT_TRUE(testing::click(answerButton(question, answer)));
        ASSERT_TRUE(testing::waitUntil([&] { return noOverlapQuestion() == nullptr; }, 5));
    }
    // Cancelled once, attached the second time, as one step; the row then says the same.
    ASSERT_TRUE(testing::waitUntil([&] { return current(group->id).audioMatches.size() == 2; }, 5));
    EXPECT_EQ(controller().undoManager.undoCount(), steps + 1);
    EXPECT_TRUE(testing::waitUntil(
        [&] { return view().audioRow().findChild<QLabel*>(QStringLiteral("noOverlap")) != nullptr; }, 5));

    // The clip's own recording, once taken off, goes back on without a question.
    const korvel::MediaAsset own = group->audioMatches.front().audio;
    setUp(group->id, [&](korvel::SyncGroup& g) { g.audioMatches.clear(); });
    ASSERT_NO_FATAL_FAILURE(chooseToAttach(own.url()));
    ASSERT_TRUE(testing::waitUntil([&] { return current(group->id).audioMatches.size() == 1; }, 10));
    EXPECT_EQ(current(group->id).audioMatches.front().audio.id(), own.id());
    EXPECT_EQ(noOverlapQuestion(), nullptr);
}

// A recording attached anyway beside the clip's own lies nowhere under its picture. The export
// from the window warns of the clip ("No overlap: …"); the results page counts among its issues
// exactly the clips the export warns of, lists this one under "Issues", draws its status in the
// warning's colour (not a matched clip's green) and reads in its Issues cell what the export says.
TEST_F(DetailEditRowsTest, ARecordingAttachedAnywayBesideOneThatPlaysIsAnIssueAsTheExportWarns) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    std::optional<korvel::SyncGroup> group;
    for (const korvel::SyncGroup& candidate : *controller().syncGroups)
        if (!group && candidate.matchStatus.kind == korvel::MatchStatus::Case::matched &&
            candidate.audioMatches.size() == 1)
            group = candidate;
    ASSERT_TRUE(group && !controller().wildTracks->empty());
    ASSERT_NO_FATAL_FAILURE(open(*group));
    window_->activateWindow();
    const korvel::MediaAsset atmo = wildRecording();  // rolled minutes after this clip
    ASSERT_NO_FATAL_FAILURE(chooseToAttach(atmo.url()));
    QMessageBox* question = nullptr;
    ASSERT_TRUE(testing::waitUntil([&] { return (question = noOverlapQuestion()) != nullptr; }, 10));
    ASSERT_TRUE(testing::click(answerButton(question, QStringLiteral("Attach Anyway"))));
    ASSERT_TRUE(testing::waitUntil([&] { return current(group->id).audioMatches.size() == 2; }, 10));

    content().select(std::nullopt);
    MatchResultsView& results = *content().router()->resultsList()->view();
    ASSERT_TRUE(testing::waitUntil([&] { return results.isVisible(); }, 5));
    QStringList alerts;
    QTemporaryDir folder;
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    ASSERT_TRUE(testing::exportWithTheSheet(window_.get(), std::filesystem::path(folder.path().toStdString()) / "day.fcpxml",
                                            &alerts));
    // The clips the export warns of, by camera file: those it leaves out and those with a
    // recording nowhere under the picture, with what it says of this clip.
    std::set<QString> warned;
    QString said;
    const QString file = QString::fromStdString(group->video.filename());
    for (const QString& alert : alerts) {
        for (const QString& line : alert.section(QLatin1Char('|'), 1).split(QLatin1Char('\n'))) {
            for (const QString& prefix : {QStringLiteral("No overlap: "), QStringLiteral("Skipped (not matched): ")}) {
                if (!line.startsWith(prefix)) continue;
                const QString clip = line.mid(prefix.size()).section(QStringLiteral(" \u2014 "), 0, 0);
                warned.insert(clip);
                if (clip == file && prefix.startsWith(QLatin1Char('N'))) said = line.section(QStringLiteral(" \u2014 "), 1);
            }
        }
    }
    ASSERT_TRUE(warned.contains(file)) << alerts.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(said.contains(QString::fromStdString(atmo.filename()))) << said.toStdString();

    // The Issues segment as it reads counts the clips warned of, and lists exactly them.
    const QString issues = QStringLiteral("Issues (%1)").arg(warned.size());
    QWidget* segment = testing::findShown(&results, issues);
    ASSERT_TRUE(segment != nullptr && testing::shownText(segment) == issues)
        << "no segment reads " << issues.toStdString();
    ASSERT_TRUE(testing::click(segment));
    ResultsTableView* table = results.table();
    ResultsTableModel& model = *results.model();
    std::set<QString> listed;
    int row = -1;
    for (int r = 0; r < model.rowCount(); ++r) {
        if (model.index(r, 0).data(results::GroupIdRole).toString().isEmpty()) continue;  // a shared recording's line
        const QModelIndex name = model.index(r, results::videoColumn);
        table->scrollTo(name);
        const QString shown = testing::tooltipAt(table->viewport(), table->visualRect(name).center());
        listed.insert(shown);
        if (shown == file) row = r;
    }
    EXPECT_EQ(listed, warned);
    ASSERT_GE(row, 0) << "the clip is not listed among the issues";

    // Its status is drawn as an issue's, in the warning's colour, with no matched clip's green.
    const QModelIndex status = model.index(row, results::statusColumn);
    table->scrollTo(status);
    const QImage drawn = testing::shownImage(table->viewport(), table->visualRect(status));
    int warning = 0, green = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            warning += testing::nearColour(drawn.pixelColor(x, y), design_kit::DS::statusWarning(), 24);
            green += testing::nearColour(drawn.pixelColor(x, y), design_kit::DS::statusOK(), 24);
        }
    EXPECT_GT(warning, 10);
    EXPECT_EQ(green, 0);
    // So is its dot in the clip list beside the page.
    {
        GroupListPane& pane = *content().groupList();
        GroupListView& clips = *pane.list();
        int entry = -1;
        for (int r = 0; r < pane.model()->rowCount(); ++r)
            if (pane.model()->entry(r).group && pane.model()->entry(r).group->id == group->id) entry = r;
        ASSERT_GE(entry, 0);
        clips.scrollTo(pane.model()->index(entry));
        QApplication::processEvents();
        ASSERT_TRUE(clips.isVisible());
        const QRect line = clips.visualRect(pane.model()->index(entry));
        const QImage dot = testing::shownImage(clips.viewport(), QRect(line.left(), line.top(), 48, line.height()));
        int dotWarning = 0, dotGreen = 0;
        for (int y = 0; y < dot.height(); ++y)
            for (int x = 0; x < dot.width(); ++x) {
                dotWarning += testing::nearColour(dot.pixelColor(x, y), design_kit::DS::statusWarning(), 24);
                dotGreen += testing::nearColour(dot.pixelColor(x, y), design_kit::DS::statusOK(), 24);
            }
        EXPECT_GT(dotWarning, 10);
        EXPECT_EQ(dotGreen, 0);
    }
    // Its Issues cell, read whole where the pointer rests, says what the export said of it.
    QTextDocument tip;
    tip.setHtml(testing::tooltipAt(table->viewport(), QPoint(table->columnViewportPosition(results::issuesColumn) + 20,
                                                             table->visualRect(status).center().y())));
    EXPECT_TRUE(tip.toPlainText().contains(said)) << tip.toPlainText().toStdString() << " | " << said.toStdString();
}

// The clip page's header states the judgement of the results list: after Attach Anyway of a
// recording that lies nowhere under the picture, its icon is drawn in the warning's colour with no
// matched clip's green, as the list's status symbol and the navigator's dot are; its label reads
// the list's status text, never "Manual"; and resting on it tells the reason the Issues cell gives.
TEST_F(DetailEditRowsTest, TheHeaderStatesTheListsJudgementOfAClipWithARecordingOffThePicture) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    std::optional<korvel::SyncGroup> group;
    for (const korvel::SyncGroup& candidate : *controller().syncGroups)
        if (!group && candidate.matchStatus.kind == korvel::MatchStatus::Case::matched &&
            candidate.audioMatches.size() == 1)
            group = candidate;
    ASSERT_TRUE(group && !controller().wildTracks->empty());
    ASSERT_NO_FATAL_FAILURE(open(*group));
    window_->activateWindow();
    ASSERT_NO_FATAL_FAILURE(chooseToAttach(wildRecording().url()));
    QMessageBox* question = nullptr;
    ASSERT_TRUE(testing::waitUntil([&] { return (question = noOverlapQuestion()) != nullptr; }, 10));
    ASSERT_TRUE(testing::click(answerButton(question, QStringLiteral("Attach Anyway"))));
    ASSERT_TRUE(testing::waitUntil([&] { return current(group->id).audioMatches.size() == 2; }, 10));

    // The header, as drawn.
    QCoreApplication::processEvents();
    const QString label = shownStatus();
    QLabel* icon = nullptr;
    for (QLabel* candidate : view().findChildren<QLabel*>())
        if (candidate->isVisible() && candidate->accessibleName() == QStringLiteral("Match status icon")) icon = candidate;
    ASSERT_NE(icon, nullptr);
    const QImage drawn = testing::shownImage(icon, icon->rect());
    int warning = 0, green = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            warning += testing::nearColour(drawn.pixelColor(x, y), design_kit::DS::statusWarning(), 24);
            green += testing::nearColour(drawn.pixelColor(x, y), design_kit::DS::statusOK(), 24);
        }
    EXPECT_GT(warning, 10);
    EXPECT_EQ(green, 0);
    // What resting on the label reads (its tooltip, which is its accessible description).
    QString reason;
    for (QLabel* candidate : view().findChildren<QLabel*>())
        if (candidate->isVisible() && candidate->accessibleName() == QStringLiteral("Match status"))
            if (design_kit::Tooltip* tip = design_kit::Tooltip::of(candidate)) reason = tip->text();

    // The results list's line of the clip: its status text and its Issues cell.
    content().select(std::nullopt);
    MatchResultsView& results = *content().router()->resultsList()->view();
    ASSERT_TRUE(testing::waitUntil([&] { return results.isVisible(); }, 5));
    ResultsTableModel& model = *results.model();
    int row = -1;
    for (int r = 0; r < model.rowCount(); ++r)
        if (model.index(r, 0).data(results::GroupIdRole).toString() == QString::fromStdString(group->id.toString())) row = r;
    ASSERT_GE(row, 0);
    const QString listed = model.index(row, results::statusColumn).data(Qt::AccessibleTextRole).toString();
    const QString issue = model.index(row, results::issuesColumn).data(Qt::DisplayRole).toString();
    ASSERT_FALSE(issue.isEmpty());
    EXPECT_EQ(label, listed);
    EXPECT_NE(label, QStringLiteral("Manual"));
    EXPECT_EQ(reason, issue);
}

TEST_F(DetailEditRowsTest, AnAmbiguousClipShowsItsCandidatesToDropOrConfirm) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    const auto group = firstGroup(korvel::MatchStatus::Case::matched);
    ASSERT_TRUE(group && !controller().wildTracks->empty());
    const korvel::MediaAsset atmo = wildRecording();
    setUp(group->id, [&](korvel::SyncGroup& g) {
        g.audioMatches.emplace_back(korvel::Uuid::random(), atmo, 0.0, 0.5);
        g.matchStatus = korvel::MatchStatus::ambiguous(2);
    });
    ASSERT_NO_FATAL_FAILURE(open(current(group->id)));
    EXPECT_EQ(shownStatus(), "Ambiguous (2)");
    EXPECT_TRUE(showsCandidates());
    EXPECT_EQ(shownRecordings().size(), 2);

    // Dropping the weak candidate leaves the clip with one recording, as one step.
    QToolButton* drop = named<QToolButton>(QStringLiteral("Remove candidate %1").arg(QString::fromStdString(atmo.filename())));
    ASSERT_TRUE(drop);
    EXPECT_TRUE(testing::click(drop));
    EXPECT_EQ(current(group->id).audioMatches.size(), 1u);
    EXPECT_FALSE(showsCandidates());
    EXPECT_EQ(controller().undoManager.undoActionName(), "Remove Audio Match");
    ASSERT_NO_FATAL_FAILURE(pressUndo());
    ASSERT_TRUE(showsCandidates());

    // Keeping both confirms the match.
    EXPECT_TRUE(testing::click(named<QPushButton>(QStringLiteral("Confirm audio matches"))));
    EXPECT_EQ(current(group->id).matchStatus.kind, korvel::MatchStatus::Case::manual);
    EXPECT_EQ(current(group->id).audioMatches.size(), 2u);
    EXPECT_EQ(controller().undoManager.undoActionName(), "Confirm Audio Matches");
}

TEST_F(DetailEditRowsTest, ALockedClipRefusesEveryEditOfItsSyncAndRecordingsWithTheReason) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    const auto group = firstGroup(korvel::MatchStatus::Case::matched);
    ASSERT_TRUE(group && !controller().wildTracks->empty());
    ASSERT_NO_FATAL_FAILURE(open(*group));
    const korvel::MediaAsset atmo = wildRecording();
    const QStringList dropped{QString::fromStdString(atmo.url().string())};
    ASSERT_NO_FATAL_FAILURE(clickLock(view(), true));
    const korvel::SyncGroup locked = current(group->id);
    QLabel* note = refusalNote();
    ASSERT_NE(note, nullptr);
    // The clip's row in the results list beside the page, where a recording is dropped on it.
    QListView* list = content().groupList()->list();
    GroupListModel* rows = content().groupList()->model();
    QModelIndex row;
    for (int at = 0; at < rows->rowCount(); ++at)
        if (rows->entry(at).group && (*rows->entry(at).group).id == group->id) row = rows->index(at, 0);
    ASSERT_TRUE(row.isValid() && list->isVisible());
    const struct {
        const char* edit;
        std::function<void()> run;
        bool saysWhy;
        std::size_t stepsAdded;
    } edits[] = {
        {"sensor rate", [&] { EXPECT_TRUE(chooseSensorRate(QStringLiteral("120"))); }, true, 0},
        {"attach dialog", [&] { EXPECT_TRUE(testing::click(named<QToolButton>(QStringLiteral("Attach audio file")))); }, true, 0},
        // The page itself takes no dropped file.
        {"drop on the page", [&] { EXPECT_FALSE(testing::dropFiles(&view(), testing::centreOf(&view()), dropped)); }, false, 0},
        // The clip's row takes it, and the locked clip keeps its recordings; the controller
        // registers the step of the attach it leaves undone, as for every edit of a locked clip.
        {"drop on its row",
         [&] {
             list->scrollTo(row);
             EXPECT_TRUE(testing::dropFiles(list->viewport(), list->visualRect(row).center(), dropped));
         },
         false, 1},
    };
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.edit);
        // Unlocked and locked again, the page says nothing until an edit is refused.
        ASSERT_NO_FATAL_FAILURE(clickLock(view(), false));
        ASSERT_NO_FATAL_FAILURE(clickLock(view(), true));
        ASSERT_EQ(testing::shownText(note), QString());
        const std::size_t steps = controller().undoManager.undoCount();
        edit.run();
        QApplication::processEvents();
        EXPECT_EQ(testing::shownText(note),
                  edit.saysWhy ? QString::fromUtf8(korvel::ImportController::lockedSyncReason) : QString());
        if (edit.saysWhy) {
            EXPECT_TRUE(note->isVisible());
        }
        EXPECT_EQ(controller().undoManager.undoCount(), steps + edit.stepsAdded);
        EXPECT_EQ(current(group->id).video.sensorFrameRate, locked.video.sensorFrameRate);
        EXPECT_EQ(current(group->id).audioMatches.size(), locked.audioMatches.size());
        EXPECT_DOUBLE_EQ(current(group->id).manualAudioOffsetSeconds, locked.manualAudioOffsetSeconds);
    }
    EXPECT_FALSE(QApplication::activeModalWidget());  // no file was asked for
}

// A nudge key on a locked clip says why on one line: the row keeps its height and the picture
// its size, during the refusal and after it.
TEST_F(DetailEditRowsTest, ANudgeRefusedOnALockedClipKeepsThePageItsShape) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    const auto group = firstGroup(korvel::MatchStatus::Case::matched);
    ASSERT_TRUE(group);
    ASSERT_NO_FATAL_FAILURE(open(*group));
    ASSERT_NO_FATAL_FAILURE(clickLock(view(), true));
    QWidget* picture = view().pictureLockOverlay()->parentWidget();
    ASSERT_NE(picture, nullptr);
    const QSize pictureBefore = picture->size();
    window_->activateWindow();
    for (int press = 0; press < 3; ++press) testing::pressKey(window_.get(), Qt::Key_Period, Qt::NoModifier, QStringLiteral("."));
    QApplication::processEvents();
    QLabel* note = refusalNote();
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(testing::shownText(note), QString::fromUtf8(korvel::ImportController::lockedSyncReason));
    EXPECT_LE(note->height(), 2 * note->fontMetrics().height());
    EXPECT_EQ(picture->size(), pictureBefore);
    ASSERT_NO_FATAL_FAILURE(clickLock(view(), false));
    EXPECT_EQ(picture->size(), pictureBefore);
}

TEST_F(DetailEditRowsTest, TheTransportTogglesSwitchWhatTheyNameAndItsButtonsAreUndoSteps) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    const auto group = firstGroup(korvel::MatchStatus::Case::matched);
    ASSERT_TRUE(group);
    ASSERT_NO_FATAL_FAILURE(open(*group));
    auto& defaults = services_->defaults();
    using Toggle = design_kit::PanelToggleButton;

    // Settings toggles flip their setting; the overlay toggle hides the timecode box.
    for (const auto& [name, key] : {std::pair{"Toggle frame-step audio scrubbing", "playback.audioScrubbing"},
                                    std::pair{"Toggle Smart Audio in playback", "playback.applySmartAudio"}}) {
        SCOPED_TRACE(name);
        Toggle* toggle = named<Toggle>(QString::fromLatin1(name));
        ASSERT_TRUE(toggle);
        const bool before = defaults.boolValue(key, true);
        EXPECT_TRUE(testing::click(toggle));
        EXPECT_EQ(defaults.boolValue(key, true), !before);
        EXPECT_EQ(drawnLit(toggle), !before);
    }
    EXPECT_TRUE(testing::click(named<Toggle>(QStringLiteral("Toggle timecode overlay"))));
    EXPECT_EQ(shownOverlay(), QString());
    EXPECT_FALSE(named<QLabel>(QStringLiteral("Timecode overlay"))->isVisible());

    // Zoom: not below 1; three steps in read 195%.
    QToolButton* zoomOut = named<QToolButton>(QStringLiteral("Zoom out (-)"));
    QToolButton* zoomIn = named<QToolButton>(QStringLiteral("Zoom in (+ or Ctrl-scroll)"));
    ASSERT_TRUE(zoomOut && zoomIn);
    EXPECT_TRUE(testing::click(zoomOut));
    EXPECT_EQ(shownZoom(), "100%");
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(testing::click(zoomIn));
    EXPECT_EQ(shownZoom(), "195%");
    // Fit lets the clip fill the timeline, the span around it off to the sides: one zoom, from
    // wherever the zoom was.
    QToolButton* fit = named<QToolButton>(QStringLiteral("Fit (0)"));
    ASSERT_TRUE(fit);
    ASSERT_TRUE(testing::click(fit));
    const QString fitted = shownZoom();
    EXPECT_GT(fitted.chopped(1).toInt(), 100) << fitted.toStdString();
    EXPECT_NE(fitted, QStringLiteral("195%"));
    for (int i = 0; i < 12; ++i) EXPECT_TRUE(testing::click(zoomOut));
    EXPECT_EQ(shownZoom(), "100%");
    ASSERT_TRUE(testing::click(fit));
    EXPECT_EQ(shownZoom(), fitted);

    // The meters toggle shows the channel meters beside the picture and hides them again.
    Toggle* meters = named<Toggle>(QStringLiteral("Audio level meters"));
    ASSERT_TRUE(meters);
    auto metersShown = [&] { return testing::findShown(&view(), QStringLiteral("Channel meters")) != nullptr; };
    EXPECT_FALSE(metersShown());
    ASSERT_TRUE(testing::click(meters));
    EXPECT_TRUE(drawnLit(meters));
    EXPECT_TRUE(metersShown());
    ASSERT_TRUE(testing::click(meters));
    EXPECT_FALSE(drawnLit(meters));
    EXPECT_FALSE(metersShown());

    // The clap-check toggle starts and stops the loop; the fullscreen control is in the row.
    Toggle* loop = named<Toggle>(QStringLiteral("Toggle clap-check loop"));
    EXPECT_TRUE(testing::click(loop));
    EXPECT_TRUE(view().player().engine().loop.isLooping.get());
    EXPECT_TRUE(drawnLit(loop));
    EXPECT_TRUE(testing::click(loop));
    EXPECT_FALSE(view().player().engine().loop.isLooping.get());
    EXPECT_FALSE(drawnLit(loop));
    // The fullscreen control, with its display menu, stands in the timeline row.
    EXPECT_NE(view().transport().findChild<FullscreenControl*>(), nullptr);

    // Exclusion twice: two steps and the clip as it was.
    QPushButton* exclude = named<QPushButton>(QStringLiteral("Exclude from export"));
    ASSERT_TRUE(exclude);
    const std::size_t steps = controller().undoManager.undoCount();
    EXPECT_TRUE(testing::click(exclude));
    EXPECT_TRUE(current(group->id).isExcludedFromExport);
    EXPECT_EQ(testing::shownText(exclude), "Excluded — won't export");
    EXPECT_TRUE(testing::click(exclude));
    EXPECT_FALSE(current(group->id).isExcludedFromExport);
    EXPECT_EQ(controller().undoManager.undoCount(), steps + 2);
    EXPECT_EQ(controller().undoManager.undoActionName(), "Toggle Excluded");

    // A nudge shows in the row until its reset, which is one step.
    EXPECT_TRUE(testing::click(nudgeButton(QStringLiteral("+1f"))));
    EXPECT_EQ(shownOffset(), "+1f");
    EXPECT_TRUE(testing::click(named<QToolButton>(QStringLiteral("Reset manual nudge to 0"))));
    EXPECT_DOUBLE_EQ(current(group->id).manualAudioOffsetSeconds, 0);
    EXPECT_EQ(controller().undoManager.undoActionName(), "Reset Audio Offset");
    EXPECT_TRUE(shownOffset().isEmpty());
    EXPECT_TRUE(testing::click(named<QPushButton>(QStringLiteral("Approve clip"))));
    ASSERT_TRUE(current(group->id).isApproved);
    EXPECT_TRUE(testing::click(named<QToolButton>(QStringLiteral("Reset clip to defaults"))));
    EXPECT_FALSE(current(group->id).isApproved);
    EXPECT_EQ(controller().undoManager.undoActionName(), "Reset Clip");
}

TEST_F(DetailEditRowsTest, PlaybackFollowsTheGroupsVoiceIsolationRenderAndTheSmartAudioToggle) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    const auto [group, other] = clusterPair();
    ASSERT_TRUE(!controller().wildTracks->empty());
    ASSERT_NO_FATAL_FAILURE(open(group));
    auto& engine = view().player().engine();
    EXPECT_FALSE(engine.mixdownAudioPath());
    const std::filesystem::path render = wildRecording().url();

    // Another group's render leaves this clip's playback alone; its own is played.
    controller().smartAudio.viProcessedURLs.set({{other.id, render}});
    EXPECT_FALSE(engine.mixdownAudioPath());
    controller().smartAudio.viProcessedURLs.set({{other.id, render}, {group.id, render}});
    EXPECT_EQ(engine.mixdownAudioPath(), render.string());

    // Raw playback: the controller drops the render and the clip's own recording plays again.
    EXPECT_TRUE(testing::click(named<design_kit::PanelToggleButton>(QStringLiteral("Toggle Smart Audio in playback"))));
    const korvel::Uuid id = group.id;
    ASSERT_TRUE(testing::waitUntil([&] { return !controller().smartAudio.viProcessedURLs->contains(id); }));
    EXPECT_FALSE(engine.mixdownAudioPath());
}

// The headphones of an expanded channel row solo it: once its render is made it is what
// plays, and a second click plays the clip's recording again. Raw playback first, so that no
// voice-isolation preview stands before the solo.
TEST_F(DetailEditRowsTest, ASoloedChannelIsWhatPlaysAndItsReleasePlaysTheRecordingAgain) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    const auto group = firstGroup(korvel::MatchStatus::Case::matched);
    ASSERT_TRUE(group);
    ASSERT_NO_FATAL_FAILURE(open(*group));
    auto& engine = view().player().engine();
    const korvel::Uuid id = group->id;
    const std::string recording = group->audioMatches.front().audio.url().string();
    // What the player plays: the audio handed to it over the recording it was loaded with.
    auto playing = [&] { return engine.mixdownAudioPath().value_or(recording); };
    auto* smart = named<design_kit::PanelToggleButton>(QStringLiteral("Toggle Smart Audio in playback"));
    ASSERT_TRUE(smart);
    if (smart->isActive()) {
        ASSERT_TRUE(testing::click(smart));
    }
    ASSERT_TRUE(testing::waitUntil([&] { return !controller().smartAudio.viProcessedURLs->contains(id); }, 30));
    ASSERT_EQ(playing(), recording);

    ASSERT_TRUE(testing::click(named<QAbstractButton>(QStringLiteral("Expand channels"))));
    auto soloOf = [&](std::size_t row) -> QAbstractButton* {
        const auto rows = view().timeline().channelRows();
        return row < rows.size() ? rows[row]->soloButton() : nullptr;
    };
    ASSERT_TRUE(soloOf(1));
    ASSERT_TRUE(testing::click(soloOf(1)));
    EXPECT_EQ(soloOf(1)->accessibleName(), QStringLiteral("Stop solo monitoring"));
    ASSERT_TRUE(testing::waitUntil([&] { return controller().smartAudio.soloMonitorURLs->contains(id); }, 60));
    const std::string render = controller().smartAudio.soloMonitorURLs->at(id).string();
    EXPECT_TRUE(testing::waitUntil([&] { return playing() == render; }, 10))
        << "plays " << playing() << " instead of the render " << render;

    ASSERT_TRUE(testing::click(soloOf(1)));
    EXPECT_EQ(soloOf(1)->accessibleName(), QStringLiteral("Solo this channel (listen alone)"));
    EXPECT_TRUE(testing::waitUntil([&] { return playing() == recording; }, 10))
        << "plays " << playing();
}

TEST(AudioTracksRowTest, CountsTheTracksAndListsThemWhenOpened) {
    const struct {
        std::vector<korvel::IXMLTrack> tracks;
        const char* button;
        QStringList lines;
    } cases[] = {
        {{}, "0 tracks", {}},
        {{{1, "Boom"}}, "1 track", {"Ch 1  Boom"}},
        {{{1, "Boom"}, {3, ""}}, "2 tracks", {"Ch 1  Boom", "Ch 3  —"}},
    };
    // Each track line as shown: the channel label beside the track's name.
    auto shownLines = [](AudioTracksRow& row) {
        QStringList lines;
        for (QLabel* name : shownControls<QLabel>(&row, QStringLiteral("Track name"))) {
            QString channel;
            for (QLabel* label : name->parentWidget()->findChildren<QLabel*>())
                if (label != name && testing::inSight(label) && label->x() < name->x()) channel = testing::shownText(label);
            if (testing::inSight(name)) lines << channel + QStringLiteral("  ") + testing::shownText(name);
        }
        return lines;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        AudioTracksRow row;
        row.setTracks(c.tracks);
        row.resize(300, 120);
        row.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
        EXPECT_EQ(readShown<QToolButton>(&row, QStringLiteral("Recorder tracks")), c.button);
        EXPECT_TRUE(shownLines(row).isEmpty());  // folded at first
        EXPECT_TRUE(testing::click(row.findChild<QToolButton*>()));
        EXPECT_EQ(shownLines(row), c.lines);
    }
}

}  // namespace korvel::app::group_detail_testing

namespace korvel::app::group_detail_testing {

TEST_F(DetailEditRowsTest, TheInspectorStandsBesideTheMainPaneAndItsToggleHidesIt) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    const auto [group, sibling] = clusterPair();
    ASSERT_NO_FATAL_FAILURE(open(group));
    window_->show();
    InspectorView& inspector = view().inspector();
    ASSERT_TRUE(testing::waitUntil([&] { return inspector.isVisible(); }));
    EXPECT_GE(inspector.width(), 240);
    EXPECT_LE(inspector.width(), InspectorView::widest);
    // It follows the page's clip.
    EXPECT_EQ(inspector.groupID(), group.id);
    ASSERT_NO_FATAL_FAILURE(open(sibling));
    EXPECT_EQ(inspector.groupID(), sibling.id);

    auto* toggle = named<QAbstractButton>(QStringLiteral("Toggle metadata panel"));
    ASSERT_TRUE(toggle);
    const int paneBefore = view().player().width();
    EXPECT_TRUE(testing::click(toggle));
    EXPECT_FALSE(inspector.isVisible());
    EXPECT_FALSE(view().transport().showsInspector());
    // Its width goes to the main pane.
    ASSERT_TRUE(testing::waitUntil([&] { return view().player().width() > paneBefore; }));
    EXPECT_TRUE(testing::click(toggle));
    EXPECT_TRUE(inspector.isVisible());
}

}  // namespace korvel::app::group_detail_testing

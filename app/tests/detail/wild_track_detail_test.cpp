// A wild track of the sample shooting day as a person reviews it: picked in the clip list, its
// page shows the file's facts, renames it on Return, approves it, plays it and moves the
// playhead where the waveform is clicked; the list row follows every change.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <map>
#include <gtest/gtest.h>

#include "core/controllers/import_controller.h"
#include "core/playback/video_engine.h"
#include "detail/wild_track_detail_view.h"
#include "group_list/group_list_pane.h"
#include "shell/content_view.h"
#include "shell/detail_routing.h"
#include "support/app_fixture.h"
#include "support/probed_media.h"
#include "support/user_input.h"

namespace korvel::app::wild_track_testing {

class WildTrackDetailTest : public testing::MainWindowFixture {
  protected:
    korvel::ImportController& controller() { return services_->controller(); }
    ContentView& content() { return *window_->contentView(); }
    GroupListPane& pane() { return *content().groupList(); }
    WildTrackDetailView& page() {
        return *static_cast<WildTrackDetailView*>(content().router()->pageWidget(Page::wildTrack));
    }
    void scanSampleDay() {
        ASSERT_NO_FATAL_FAILURE(testing::scanSampleDayInto(controller()));
        ASSERT_TRUE(testing::waitUntil([&] { return content().state().selectedTab == SidebarTab::results; }));
        ASSERT_FALSE(controller().wildTracks->empty());
    }
    const korvel::WildTrack& track(const korvel::Uuid& id) {
        for (const korvel::WildTrack& candidate : *controller().wildTracks)
            if (candidate.id() == id) return candidate;
        ADD_FAILURE() << "the wild track is gone";
        return controller().wildTracks->front();
    }
    int rowOf(const korvel::Uuid& id) { return pane().model()->rowOf(selection::WildTrack{id}); }
    // What the list row of the track reads.
    QString rowText(const korvel::Uuid& id) {
        return pane().model()->index(rowOf(id)).data(Qt::AccessibleTextRole).toString();
    }
    // Clicks the track's row where it is drawn in the list.
    void clickRow(const korvel::Uuid& id) {
        const QModelIndex index = pane().model()->index(rowOf(id));
        pane().list()->scrollTo(index);
        ASSERT_TRUE(testing::click(pane().list()->viewport(), pane().list()->visualRect(index).center()));
    }
    // The file's facts as the page lists them, each "caption: value" as a person reads a row:
    // a caption the page shows and the text shown beside it on its right.
    QStringList shownFacts() {
        static const QStringList captions{"File", "Format", "Duration", "Start TC", "Scene", "Take", "Tape"};
        QList<QLabel*> shown;
        for (QLabel* label : page().findChildren<QLabel*>())
            if (testing::inSight(label)) shown << label;
        const auto at = [](const QWidget* widget) { return widget->mapTo(widget->window(), QPoint()); };
        std::stable_sort(shown.begin(), shown.end(), [&](const QLabel* a, const QLabel* b) {
            return at(a).y() != at(b).y() ? at(a).y() < at(b).y() : at(a).x() < at(b).x();
        });
        QStringList facts;
        for (const QLabel* caption : shown) {
            if (!captions.contains(testing::shownText(caption))) continue;
            const QLabel* value = nullptr;
            for (const QLabel* beside : shown) {
                const bool right = at(beside).x() >= at(caption).x() + caption->width();
                const bool sameLine = std::abs(at(beside).y() - at(caption).y()) < caption->height();
                if (right && sameLine && (!value || at(beside).x() < at(value).x())) value = beside;
            }
            facts << testing::shownText(caption) + QStringLiteral(": ") + (value ? testing::shownText(value) : QString());
        }
        return facts;
    }
    // Scans the day and opens its first wild track, waiting until it can play and shows its waveform.
    void openFirstTrackLoaded() {
        ASSERT_NO_FATAL_FAILURE(scanSampleDay());
        ASSERT_NO_FATAL_FAILURE(clickRow(controller().wildTracks->front().id()));
        korvel::playback::VideoEngine& engine = page().engine();
        ASSERT_TRUE(testing::waitUntil([&] { return engine.transport.isLoaded.get(); }, 30));
        ASSERT_TRUE(testing::waitUntil([&] { return !engine.waveform.peaks.get().empty(); }, 30));
    }
};

TEST_F(WildTrackDetailTest, ThePageShowsTheFileAndTheRowItsFormatLine) {
    scanSampleDay();
    const korvel::WildTrack first = controller().wildTracks->front();
    const korvel::MediaAsset& audio = first.audio();
    ASSERT_TRUE(audio.durationSeconds && audio.channelCount && audio.sampleRate);

    // The row: the name over "<channels>ch <kHz>kHz <whole seconds>s", worked out here from the probe.
    const QString format = QStringLiteral("%1ch %2kHz").arg(*audio.channelCount).arg(static_cast<long long>(*audio.sampleRate / 1000));
    const QString seconds = QStringLiteral("%1s").arg(static_cast<long long>(std::trunc(*audio.durationSeconds)));
    EXPECT_EQ(rowText(first.id()), QString::fromStdString(first.displayName()) + QStringLiteral(", ") + format +
                                       QStringLiteral(" ") + seconds);

    clickRow(first.id());
    EXPECT_EQ(content().router()->currentPage(), Page::wildTrack);
    ASSERT_TRUE(page().isVisible());
    EXPECT_EQ(testing::shownText(page().nameField()), QString::fromStdString(first.customName));
    EXPECT_TRUE(testing::findShown(&page(), QString::fromStdString(audio.filename())) != nullptr);
    EXPECT_EQ(testing::shownText(page().approveButton()), QStringLiteral("Approve for export"));
    QStringList expected{QStringLiteral("File: ") + QString::fromStdString(audio.filename()), QStringLiteral("Format: ") + format,
                         QStringLiteral("Duration: ") + QString::asprintf("%.1f s", *audio.durationSeconds)};
    if (audio.startTimecode) expected << QStringLiteral("Start TC: ") + QString::fromStdString(audio.startTimecode->text);
    if (audio.ixmlData) {
        if (audio.ixmlData->scene) expected << QStringLiteral("Scene: ") + QString::fromStdString(*audio.ixmlData->scene);
        if (audio.ixmlData->take) expected << QStringLiteral("Take: ") + QString::fromStdString(*audio.ixmlData->take);
        if (audio.ixmlData->tape) expected << QStringLiteral("Tape: ") + QString::fromStdString(*audio.ixmlData->tape);
    }
    EXPECT_EQ(shownFacts(), expected);
    // The same rows from the file itself: ffprobe's channels, sample rate and length, the start
    // timecode counted from its time reference at the rate the sample day's recordings carry
    // (24000/1001, the sample-media tool's own), and the scene, take and tape the recording was
    // written with (the sample-media script's, the tool's tape "SAMPLE").
    const std::filesystem::path file = audio.url();
    const std::map<std::string, std::pair<QString, QString>> written = {
        {"240315_T02_12A-2.wav", {QStringLiteral("12A"), QStringLiteral("2")}},
        {"240315_ATMO_12.wav", {QStringLiteral("12"), QStringLiteral("1")}}};
    ASSERT_TRUE(written.contains(file.filename().string())) << file;
    const auto& [scene, take] = written.at(file.filename().string());
    const long long sampleRate = testing::probedSampleRate(file);
    ASSERT_GT(sampleRate, 0);
    const std::string channels = testing::probed(file, "-select_streams a:0 -show_entries stream=channels");
    const double length = std::stod("0" + testing::probed(file, "-show_entries format=duration"));
    const long long startFrame = testing::probedTimeReference(file) * 24000 / (sampleRate * 1001);
    EXPECT_EQ(shownFacts(),
              (QStringList{QStringLiteral("File: ") + QString::fromStdString(file.filename().string()),
                           QStringLiteral("Format: %1ch %2kHz").arg(QString::fromStdString(channels)).arg(sampleRate / 1000),
                           QStringLiteral("Duration: ") + QString::asprintf("%.1f s", length),
                           QStringLiteral("Start TC: ") + testing::plainTimecode(startFrame, 24),
                           QStringLiteral("Scene: ") + scene, QStringLiteral("Take: ") + take,
                           QStringLiteral("Tape: SAMPLE")}));

    // A track that is gone (a new session) leaves the page saying so.
    controller().wildTracks.set({});
    ASSERT_TRUE(testing::waitUntil([&] { return testing::findShown(&page(), QStringLiteral("Wild track not found")); }, 5));
}

TEST_F(WildTrackDetailTest, RenameOnReturnAndApprovalAreUndoStepsTheRowFollows) {
    scanSampleDay();
    const korvel::Uuid id = controller().wildTracks->front().id();
    const std::string fileStem = [&] {
        const std::string name = track(id).audio().filename();
        return name.substr(0, name.rfind('.'));
    }();
    clickRow(id);
    ASSERT_EQ(content().router()->currentPage(), Page::wildTrack);

    // Typing alone stores nothing; Return stores the trimmed name and the row shows it.
    // The field is reached with Tab from the list, its text selected as Tab selects it.
    QLineEdit* field = page().nameField();
    for (int presses = 0; presses < 60 && !field->hasFocus(); ++presses) testing::pressKey(window_.get(), Qt::Key_Tab);
    ASSERT_TRUE(field->hasFocus());
    EXPECT_EQ(field->selectedText(), field->text());
    testing::type(window_.get(), QStringLiteral("  Room tone hall  "));
    EXPECT_EQ(track(id).customName, fileStem);
    testing::pressKey(window_.get(), Qt::Key_Return);
    EXPECT_EQ(track(id).customName, "Room tone hall");
    EXPECT_EQ(field->text(), QStringLiteral("  Room tone hall  "));
    EXPECT_EQ(controller().undoManager.undoMenuItemTitle(), "Undo Rename Wild Track");
    ASSERT_TRUE(testing::waitUntil([&] { return rowText(id).startsWith(QStringLiteral("Room tone hall, ")); }, 5));
    // An empty name gives the file's name back.
    testing::pressKey(window_.get(), Qt::Key_A, Qt::ControlModifier);
    testing::pressKey(window_.get(), Qt::Key_Backspace);
    testing::pressKey(window_.get(), Qt::Key_Return);
    EXPECT_EQ(track(id).customName, fileStem);

    // Approving (the button reached with Tab from the name and pressed with Space, then
    // clicked): it turns green with its new text, the row gets its check; each press is one
    // undo step.
    QPushButton* approve = page().approveButton();
    for (int presses = 0; presses < 60 && !approve->hasFocus(); ++presses) testing::pressKey(window_.get(), Qt::Key_Tab);
    ASSERT_TRUE(approve->hasFocus());
    testing::pressKey(window_.get(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    EXPECT_TRUE(track(id).isApproved);
    EXPECT_EQ(testing::shownText(approve), QStringLiteral("Approved"));
    EXPECT_EQ(controller().undoManager.undoMenuItemTitle(), "Undo Toggle Wild Track Approved");
    ASSERT_TRUE(testing::waitUntil([&] { return rowText(id).endsWith(QStringLiteral(", Approved")); }, 5));
    const QColor fill = testing::colourAt(approve, QPoint(4, approve->height() / 2));
    EXPECT_GT(fill.green(), fill.red() + 60) << fill.name().toStdString();
    testing::pressKey(window_.get(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    EXPECT_FALSE(track(id).isApproved);
    EXPECT_EQ(testing::shownText(approve), QStringLiteral("Approve for export"));
    controller().undoManager.undo();
    EXPECT_TRUE(track(id).isApproved);
    EXPECT_EQ(testing::shownText(approve), QStringLiteral("Approved"));
}

TEST_F(WildTrackDetailTest, PlaysAndAClickOnTheWaveformPausesThere) {
    ASSERT_NO_FATAL_FAILURE(openFirstTrackLoaded());
    const korvel::WildTrack first = controller().wildTracks->front();
    korvel::playback::VideoEngine& engine = page().engine();

    ASSERT_TRUE(testing::click(page().playButton()));
    EXPECT_TRUE(engine.transport.isPlaying.get());
    EXPECT_EQ(testing::accessibleName(page().playButton()), QStringLiteral("Pause"));

    // A click at three quarters of the width: paused, at three quarters of the file.
    WildTrackWaveform* waveform = page().waveform();
    const double duration = *first.audio().durationSeconds;
    ASSERT_TRUE(testing::click(waveform, QPoint(waveform->width() * 3 / 4, waveform->height() / 2)));
    EXPECT_FALSE(engine.transport.isPlaying.get());
    const double expected = duration * (waveform->width() * 3 / 4) / waveform->width();
    ASSERT_TRUE(testing::waitUntil([&] { return std::fabs(engine.playhead.seconds.get() - expected) < 0.05; }, 10))
        << engine.playhead.seconds.get() << " for " << expected;
    EXPECT_EQ(testing::accessibleName(page().playButton()), QStringLiteral("Play"));
    // The readout counts the file's own time from 00:00:00:00, at 24 frames a second for a file
    // without picture.
    const testing::ProbedRate rate{24, 1};
    EXPECT_EQ(testing::shownText(page().timecode()),
              testing::plainTimecode(testing::frameAt(engine.playhead.seconds.get(), rate), rate.nominal()));

    // Leaving the page while it plays stops it.
    ASSERT_TRUE(testing::click(page().playButton()));
    EXPECT_TRUE(engine.transport.isPlaying.get());
    ASSERT_TRUE(testing::click(pane().allClipsTab()));
    EXPECT_EQ(content().router()->currentPage(), Page::resultsList);
    EXPECT_FALSE(engine.transport.isPlaying.get());
}

TEST_F(WildTrackDetailTest, PlayOnceTheTrackHasEndedPlaysItAgainFromTheStart) {
    ASSERT_NO_FATAL_FAILURE(openFirstTrackLoaded());
    korvel::playback::VideoEngine& engine = page().engine();

    // A click at the waveform's right edge and Play: the last moment plays out and it stops.
    WildTrackWaveform* waveform = page().waveform();
    ASSERT_TRUE(testing::click(waveform, QPoint(waveform->width() - 1, waveform->height() / 2)));
    ASSERT_TRUE(testing::click(page().playButton()));
    ASSERT_TRUE(testing::waitUntil([&] { return !engine.transport.isPlaying.get(); }, 10));
    EXPECT_EQ(testing::accessibleName(page().playButton()), QStringLiteral("Play"));

    // Play again: the track plays from its start, and goes on playing.
    ASSERT_TRUE(testing::click(page().playButton()));
    EXPECT_LT(engine.playhead.seconds.get(), 0.5);
    ASSERT_TRUE(testing::waitUntil([&] { return engine.playhead.seconds.get() > 0.3; }, 10))
        << engine.playhead.seconds.get();
    EXPECT_TRUE(engine.transport.isPlaying.get());
    EXPECT_LT(engine.playhead.seconds.get(), 2.0);
    EXPECT_EQ(testing::accessibleName(page().playButton()), QStringLiteral("Pause"));
    ASSERT_TRUE(testing::click(page().playButton()));
    EXPECT_FALSE(engine.transport.isPlaying.get());
}

}  // namespace korvel::app::wild_track_testing

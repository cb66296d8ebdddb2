// The inspector beside a clip's page, worked with clicks: what its clip card changes shows in the
// page's header and the clip list, and the export sheet opened afterwards counts as before; its
// audio, sync and video buttons change the clip they name; its analyse button asks before it
// replaces channels chosen by hand.
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include "core/tests/support/fixture_ffmpeg.h"
#include "design_kit/chip.h"
#include "design_kit/glass_section.h"
#include "detail/group_detail_fixture.h"
#include "export/export_sheet.h"
#include "group_list/group_list_pane.h"
#include "inspector/best_channel_panel.h"
#include "inspector/channel_list_model.h"
#include "inspector/inspector_cards.h"
#include "inspector/inspector_rows.h"
#include "inspector/inspector_view.h"
#include "support/probed_media.h"
#include "support/user_input.h"

namespace korvel::app::group_detail_testing {
namespace {

// Scrolls `area` of `control` (all of it by default) into view as a person scrolls to it, once
// the layouts waiting to run have placed it.
void scrollTo(QWidget* control, QRect area = {}) {
    if (area.isNull()) area = control->rect();
    QApplication::processEvents();
    for (QWidget* parent = control->parentWidget(); parent != nullptr; parent = parent->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(parent); scroll && scroll->widget()) {
            const QPoint at = control->mapTo(scroll->widget(), area.center());
            scroll->ensureVisible(at.x(), at.y(), area.width() / 2 + 20, area.height() / 2 + 20);
        }
    QApplication::processEvents();
}

// Opens `button`'s menu with a click, then its submenu whose title starts with `submenu` with a
// click on that, and clicks the item there whose text starts with `item`. The item's whole
// text; empty when there was no such submenu or item (the menus are closed again then).
QString chooseFromSubmenu(QToolButton* button, const QString& submenu, const QString& item) {
    QString chosen;
    QMenu* top = nullptr;
    bool done = false;
    auto closeAll = [] {
        while (QWidget* open = QApplication::activePopupWidget()) open->close();
    };
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (done || menu == nullptr || !menu->isVisible()) return;
        if (top == nullptr) {
            top = menu;
            QString title;
            for (QAction* action : menu->actions())
                if (action->menu() && action->text().startsWith(submenu)) title = action->text();
            if (!title.isEmpty() && testing::chooseMenuItem(menu, title)) return;
            done = true;
            closeAll();
            return;
        }
        if (menu == top) return;  // the submenu is still on its way
        done = true;
        QString text;
        for (QAction* action : menu->actions())
            if (action->text().startsWith(item)) text = action->text();
        // The click may take the menu and its items away.
        if (!text.isEmpty() && testing::chooseMenuItem(menu, text))
            chosen = text;
        else
            closeAll();
    });
    poll.start();
    testing::click(button);
    poll.stop();
    QApplication::processEvents();
    return chosen;
}

// Clicks `control` where it is drawn, scrolled into view first.
bool clickInView(QWidget* control) {
    if (control == nullptr) return false;
    scrollTo(control);
    return testing::click(control);
}

TEST_F(GroupDetailTest, TheInspectorsPickupAndExclusionChipsShowInThePageAndTheClipList) {
    std::optional<korvel::SyncGroup> group;
    ASSERT_NO_FATAL_FAILURE(openInFront(korvel::MatchStatus::Case::matched, group));
    ClipNameSection& clip = *view().inspector().clipSection();
    GroupListModel& list = *content().groupList()->model();
    auto listed = [&] { return list.entry(list.rowOf(selection::Group{group->id})).label; };
    // What the export sheet counts, read from the sheet that Ctrl+E brings.
    auto exportTiles = [&] {
        QString tiles;
        // The window in front again, as the desktop brings it back when a sheet closes.
        window_->activateWindow();
        testing::waitUntil([&] { return QApplication::activeWindow() == window_.get(); }, 5);
        testing::answerModal([&] { testing::pressKey(window_.get(), Qt::Key_E, Qt::ControlModifier); },
                             [&](QWidget& modal) {
                                 if (auto* sheet = qobject_cast<ExportSheet*>(&modal))
                                     for (const QString& tile : sheet->tileTexts()) tiles += tile + QStringLiteral("; ");
                                 testing::pressKey(&modal, Qt::Key_Escape);
                             });
        return tiles;
    };
    const QString name = shownClipName();
    const QString tilesBefore = exportTiles();
    ASSERT_FALSE(tilesBefore.isEmpty());

    ASSERT_TRUE(clickInView(clip.pickupChip()));
    EXPECT_TRUE(clip.pickupChip()->isSelected());
    EXPECT_EQ(shownFinalName(), QStringLiteral("Final FCP name: %1 PU").arg(name));
    EXPECT_EQ(shownClipName(), name + QStringLiteral(" PU"));
    EXPECT_TRUE(listed().contains(QStringLiteral("PU"))) << listed().toStdString();

    ASSERT_TRUE(clickInView(clip.excludeChip()));
    EXPECT_TRUE(clip.excludeChip()->isSelected());
    EXPECT_TRUE(current(group->id).isExcludedFromExport);
    auto readOut = [&] { return list.index(list.rowOf(selection::Group{group->id})).data(Qt::AccessibleTextRole).toString(); };
    EXPECT_TRUE(readOut().contains(QStringLiteral("Excluded from export"))) << readOut().toStdString();
    // The sheet's tiles count the clips by their match, the exclusion aside.
    EXPECT_EQ(exportTiles(), tilesBefore);

    // A second click on each takes it back.
    ASSERT_TRUE(clickInView(clip.excludeChip()));
    ASSERT_TRUE(clickInView(clip.pickupChip()));
    EXPECT_EQ(shownClipName(), name);
    EXPECT_EQ(exportTiles(), tilesBefore);
}


// The master gain is set to the tenth of a decibel from the keyboard: clicked, its slider takes
// the arrow keys, a tenth each, where the clip's page would otherwise step its playhead; the
// slider keeps its range. Clicked away, the arrows step the picture again.
TEST_F(GroupDetailTest, TheGainSliderStepsByATenthOfADecibelWithTheArrowKeys) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    std::optional<korvel::SyncGroup> group = firstGroup(korvel::MatchStatus::Case::matched);
    ASSERT_TRUE(group);
    auto groups = *controller().syncGroups;
    for (korvel::SyncGroup& each : groups)
        if (each.id == group->id) each.measuredLUFS = -30;
    controller().syncGroups.set(groups);
    controller().resetMasterGain(group->id);
    ASSERT_NO_FATAL_FAILURE(open(*group));
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    LoudnessPanel* panel = view().inspector().loudnessPanel();
    ASSERT_NE(panel, nullptr);
    QSlider* slider = panel->gainSlider();
    EXPECT_EQ(slider->minimum(), -120);
    EXPECT_EQ(slider->maximum(), 180);
    for (QWidget* parent = slider->parentWidget(); parent != nullptr; parent = parent->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(parent)) scroll->ensureWidgetVisible(slider);
    QApplication::processEvents();
    // The automatic gain need not lie on the slider's tenths; the first step goes from the tenth shown.
    const double before = slider->value() / 10.0;
    const auto& playhead = view().player().engine().playhead.seconds;
    const double at = playhead.get();

    const QPoint handle = testing::sliderHandleCentre(slider);
    ASSERT_TRUE(testing::click(slider, handle));
    ASSERT_TRUE(current(group->id).masterGainAuto) << "a click on the handle moves nothing";
    testing::pressKey(window_.get(), Qt::Key_Right);
    EXPECT_NEAR(current(group->id).masterGainDB, before + 0.1, 1e-9);
    EXPECT_EQ(panel->gainText()->text(), QString::asprintf("%+.1f dB", before + 0.1));
    for (int i = 0; i < 3; ++i) testing::pressKey(window_.get(), Qt::Key_Left);
    EXPECT_NEAR(current(group->id).masterGainDB, before - 0.2, 1e-9);
    EXPECT_EQ(panel->gainText()->text(), QString::asprintf("%+.1f dB", before - 0.2));
    EXPECT_EQ(controller().undoManager.undoActionName(), "Set Master Gain");
    EXPECT_DOUBLE_EQ(playhead.get(), at) << "the arrows went to the picture too";

    // The keyboard back with the page, the arrow steps the picture and leaves the gain.
    ASSERT_TRUE(testing::click(&view().player()));
    testing::pressKey(window_.get(), Qt::Key_Right);
    EXPECT_NEAR(current(group->id).masterGainDB, before - 0.2, 1e-9);
    EXPECT_TRUE(testing::waitUntil([&] { return playhead.get() > at; }, 5)) << "the arrow no longer steps the picture";
}

// The inspector's audio, sync and video buttons on a clip's page: the recording taken off with
// its bin comes back from the Attach audio menu, Re-sync puts the
// clip back as the scan matched it, the sensor rate chosen here is the one the page shows, and
// Remove video from sync asks first, then takes the clip off the list and its page.
TEST_F(GroupDetailTest, TheInspectorsAudioSyncAndVideoButtonsChangeTheClip) {
    std::optional<korvel::SyncGroup> group;
    ASSERT_NO_FATAL_FAILURE(openInFront(korvel::MatchStatus::Case::matched, group));
    ASSERT_EQ(group->audioMatches.size(), 1u);
    InspectorView& inspector = view().inspector();
    const QString recording = QString::fromStdString(group->audioMatches.front().audio.filename());
    auto inCard = [&](const QString& title, const QString& text) -> QWidget* {
        QWidget* card = inspector.card(title);
        return card ? testing::findShown(card, text) : nullptr;
    };
    // The card's control scrolled to and found again: the page's work in the background may
    // have made the card anew meanwhile.
    auto seenInCard = [&](const QString& title, const QString& text) -> QWidget* {
        if (QWidget* control = inCard(title, text)) scrollTo(control);
        return inCard(title, text);
    };
    auto files = [&] {
        QStringList names;
        if (QWidget* card = inspector.card(QStringLiteral("Audio Files")))
            for (QLabel* label : card->findChildren<QLabel*>())
                if (auto* name = dynamic_cast<ElidedTextLabel*>(label);
                    name && name->isVisible() && name->accessibleName() == QStringLiteral("Audio file"))
                    names << name->fullText();
        return names;
    };
    auto syncRows = [&] { return inspector.rowsOf(QStringLiteral("Sync Match")); };
    const QStringList matchedRows = syncRows();
    EXPECT_EQ(files(), QStringList{recording});
    EXPECT_TRUE(matchedRows.contains(QStringLiteral("Status: Matched"))) << matchedRows.join(", ").toStdString();

    // The bin: the clip has no sound now.
    ASSERT_TRUE(testing::click(seenInCard(QStringLiteral("Audio Files"), QStringLiteral("Remove audio match"))));
    ASSERT_TRUE(testing::waitUntil([&] { return inspector.card(QStringLiteral("Audio (none \u2014 MOS)")) != nullptr; }, 5));
    EXPECT_EQ(inspector.card(QStringLiteral("Sync Match")), nullptr);
    EXPECT_NE(inCard(QStringLiteral("Audio (none \u2014 MOS)"), QStringLiteral("Mark as intentional MOS")), nullptr);
    EXPECT_EQ(current(group->id).matchStatus, korvel::MatchStatus::unmatched());

    // Attached again from the Attach audio menu: a match made by hand.
    auto* attach = qobject_cast<QToolButton*>(seenInCard(QStringLiteral("Audio (none \u2014 MOS)"), QStringLiteral("Attach audio")));
    ASSERT_NE(attach, nullptr);
    // Another clip holds the recording too: it is among the imported files the menu offers.
    const QString item = chooseFromSubmenu(attach, QStringLiteral("Raw Files ("), recording);
    EXPECT_TRUE(item.startsWith(recording + QStringLiteral("  \u00b7  also on "))) << item.toStdString();
    // Named as the views name the other clip (alone on its take's name now that this one has
    // no sound), never by its camera file nor counting this clip.
    EXPECT_EQ(item.toStdString(), (recording + QStringLiteral("  \u00b7  also on 12A-1")).toStdString());
    ASSERT_TRUE(testing::waitUntil([&] { return files() == QStringList{recording}; }, 5));
    EXPECT_TRUE(syncRows().contains(QStringLiteral("Status: Manual"))) << syncRows().join(", ").toStdString();

    // Re-sync: matched as the scan matched it, with the same overlap.
    ASSERT_TRUE(testing::click(seenInCard(QStringLiteral("Sync Match"), QStringLiteral("Re-sync this clip"))));
    ASSERT_TRUE(testing::waitUntil([&] { return syncRows().contains(QStringLiteral("Status: Matched")); }, 5))
        << syncRows().join(", ").toStdString();
    EXPECT_EQ(syncRows(), matchedRows);
    EXPECT_EQ(current(group->id).audioMatches.front().audio.id(), group->audioMatches.front().audio.id());
    EXPECT_EQ(current(group->id).audioMatches.front().syncOffsetSeconds, group->audioMatches.front().syncOffsetSeconds);

    // The sensor rate chosen in the Video card (its button, beside a caption of the same words)
    // is the one the inspector and the page show.
    auto sensorButton = [&]() -> QToolButton* {
        if (QWidget* card = inspector.card(QStringLiteral("Video")))
            for (auto* button : card->findChildren<QToolButton*>())
                if (button->isVisible() && button->accessibleName() == QStringLiteral("Sensor FPS")) return button;
        return nullptr;
    };
    ASSERT_NE(sensorButton(), nullptr);
    scrollTo(sensorButton());
    QToolButton* sensor = sensorButton();
    ASSERT_NE(sensor, nullptr);
    ASSERT_TRUE(testing::chooseFromMenuButton(sensor, QStringLiteral("50")));
    ASSERT_TRUE(testing::waitUntil([&] {
        QToolButton* shown = sensorButton();
        return shown && shown->text() == QStringLiteral("50 fps");
    }, 5));
    EXPECT_EQ(shownSensorRate(), QStringLiteral("50 fps"));

    // Remove video from sync: Cancel keeps the clip on its page; Remove takes it off the list.
    GroupListModel& list = *content().groupList()->model();
    auto removeAnswering = [&](const QString& answer) {
        QString asked;
        const bool came = testing::answerModal(
            [&] {
                QWidget* remove = seenInCard(QStringLiteral("Video"), QStringLiteral("Remove video from sync"));
                ASSERT_NE(remove, nullptr);
                EXPECT_TRUE(testing::click(remove));
            },
            [&](QWidget& modal) {
                asked = modal.windowTitle();
                EXPECT_TRUE(testing::click(testing::findShown(&modal, answer))) << answer.toStdString();
            });
        EXPECT_TRUE(came);
        EXPECT_EQ(asked, QStringLiteral("Remove video from sync?"));
        QApplication::processEvents();
    };
    removeAnswering(QStringLiteral("Cancel"));
    EXPECT_GE(list.rowOf(selection::Group{group->id}), 0);
    EXPECT_EQ(content().router()->currentPage(), Page::groupDetail);
    removeAnswering(QStringLiteral("Remove"));
    ASSERT_TRUE(testing::waitUntil([&] { return content().router()->currentPage() == Page::resultsList; }, 5));
    EXPECT_LT(list.rowOf(selection::Group{group->id}), 0);
    const auto& groups = *controller().syncGroups;
    EXPECT_TRUE(std::none_of(groups.begin(), groups.end(), [&](const korvel::SyncGroup& g) { return g.id == group->id; }));
}

// The channel card's analyse button on a clip's page: the first analysis ticks the channels it
// chooses; once a channel is taken off by hand, analysing again first asks, keeps the hand's
// choice when told to, and puts the analysis' choice back when told to overwrite.
TEST_F(GroupDetailTest, AnalysingAgainAsksBeforeItReplacesChannelsChosenByHand) {
    std::optional<korvel::SyncGroup> group;
    ASSERT_NO_FATAL_FAILURE(openInFront(korvel::MatchStatus::Case::matched, group));
    InspectorView& inspector = view().inspector();
    auto* panel = inspector.findChild<BestChannelPanel*>();
    ASSERT_NE(panel, nullptr);
    QListView* list = panel->channelList();
    ChannelListModel* model = panel->model();
    auto ticked = [&] {
        QList<int> rows;
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->data(model->index(row), Qt::CheckStateRole).toInt() == Qt::Checked) rows << row;
        return rows;
    };
    auto analysing = [&] { return *controller().smartAudio.isAnalyzing; };
    auto analyseButton = [&]() -> QWidget* {
        for (const char* name : {"Analyse this clip", "Re-analyse this clip"})
            if (QWidget* button = testing::findShown(panel, QString::fromUtf8(name))) return button;
        return nullptr;
    };
    ASSERT_GE(model->rowCount(), 2);
    // Whatever the opening of the page started is over first.
    ASSERT_TRUE(testing::waitUntil([&] { return !analysing(); }, 120));

    ASSERT_TRUE(clickInView(analyseButton()));
    ASSERT_TRUE(testing::waitUntil([&] { return !analysing() && testing::findShown(panel, QStringLiteral("Re-analyse this clip")); }, 120));
    const QList<int> chosen = ticked();
    ASSERT_FALSE(chosen.isEmpty());

    // One channel's box clicked: one of the analysis' taken off, or one more put on when it chose one.
    int row = chosen.front();
    if (chosen.size() == 1) row = chosen.front() == 0 ? 1 : 0;
    QList<int> byHand = chosen;
    if (byHand.contains(row)) {
        byHand.removeAll(row);
    } else {
        byHand << row;
        std::sort(byHand.begin(), byHand.end());
    }
    scrollTo(list->viewport(), ChannelRowDelegate::checkboxRect(list->visualRect(model->index(row))));
    const QRect box = ChannelRowDelegate::checkboxRect(list->visualRect(model->index(row)));
    ASSERT_TRUE(testing::click(list->viewport(), box.center()));
    ASSERT_TRUE(testing::waitUntil([&] { return ticked() == byHand; }, 5)) << ticked().size();
    // The hand's choice is analysed in its turn; the button waits for that.
    ASSERT_TRUE(testing::waitUntil([&] { return !analysing(); }, 120));
    EXPECT_EQ(ticked(), byHand);
    EXPECT_TRUE(testing::shownText(testing::findShown(panel, QStringLiteral("Channel status"))).startsWith(QStringLiteral("Manual")));

    const struct {
        const char* answer;
        QList<int> ticked;
    } answers[] = {{"Keep my selection", byHand}, {"Overwrite", chosen}};
    for (const auto& a : answers) {
        SCOPED_TRACE(a.answer);
        QString asked;
        const bool came = testing::answerModal([&] { EXPECT_TRUE(clickInView(analyseButton())); },
                                               [&](QWidget& modal) {
                                                   asked = modal.windowTitle();
                                                   EXPECT_TRUE(testing::click(testing::findShown(&modal, QString::fromUtf8(a.answer))));
                                               });
        ASSERT_TRUE(came);
        EXPECT_EQ(asked, QStringLiteral("Overwrite manual channel selection?"));
        ASSERT_TRUE(testing::waitUntil([&] { return !analysing() && ticked() == a.ticked; }, 120)) << ticked().size();
    }
}


// What ffprobe reads of a camera file's picture: its size and its frame rate as the stream
// declares it ("24000/1001"), worked out to the thousandth with trailing zeros dropped.
QString probedFormat(const std::filesystem::path& file) {
    const std::string command = "ffprobe -v error -select_streams v:0 -show_entries stream=width,height,r_frame_rate "
                                "-of csv=p=0 '" + file.string() + "'";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
        ::pclose(pipe);
    }
    const QStringList fields = QString::fromStdString(out).trimmed().split(QLatin1Char(','));
    if (fields.size() != 3) return {};
    const QStringList ratio = fields[2].split(QLatin1Char('/'));
    const double rate = ratio.size() == 2 ? ratio[0].toDouble() / ratio[1].toDouble() : ratio[0].toDouble();
    QString rateText = QString::number(rate, 'f', 3);
    while (rateText.endsWith(QLatin1Char('0'))) rateText.chop(1);
    if (rateText.endsWith(QLatin1Char('.'))) rateText.chop(1);
    return QStringLiteral("%1x%2 %3 fps").arg(fields[0], fields[1], rateText);
}

// A camera at 23.976 reads "23.976 fps" in the clip's header and in the inspector, as ffprobe
// reads its rate, never its whole neighbour "24 fps".
TEST_F(GroupDetailTest, TheHeaderAndTheInspectorShowTheCamerasExactRate) {
    std::optional<korvel::SyncGroup> group;
    ASSERT_NO_FATAL_FAILURE(openInFront(korvel::MatchStatus::Case::matched, group));
    const QString expected = probedFormat(group->video.url());
    ASSERT_TRUE(expected.endsWith(QStringLiteral(" 23.976 fps"))) << expected.toStdString();
    const QString header = QString::fromStdString(group->video.filename()) + QStringLiteral("  \u00b7  ") + expected;
    auto shown = [&](const QString& text) {
        for (QLabel* label : view().findChildren<QLabel*>())
            if (label->isVisible() && label->text() == text) return true;
        return false;
    };
    EXPECT_TRUE(testing::waitUntil([&] { return shown(header); }, 5)) << "header: " << header.toStdString();
    EXPECT_TRUE(testing::waitUntil([&] { return shown(QStringLiteral("Resolution")) && shown(expected); }, 5))
        << "inspector: " << expected.toStdString();
}

// The sample day with a camera at 29.97 beside its cameras at 23.976, rolling on take 12A-1
// (camera/ and sound/ of `folder`); false when a tool failed.
bool makeShootWithA2997Camera(const std::filesystem::path& folder) {
    std::filesystem::copy(testing::sampleShoot(), folder, std::filesystem::copy_options::recursive);
    const std::string command = korvel::testing::fixtureFfmpeg(
        "-f lavfi -i testsrc2=size=160x90:rate=30000/1001 -t 3 -timecode 10:00:12:00 -c:v mpeg4 '" +
        (folder / "camera" / "C001C001_240315.mov").string() + "'");
    return std::system(command.c_str()) == 0;
}

// "Sensor FPS" of a camera at 23.976 and of one at 29.97 reads, in the clip page's audio row and
// in the inspector, the rate ffprobe reads of the file and "Resolution" shows, exactly (it read
// "24 fps" and "30 fps"); both menus offer those rates, and the one chosen is the rate the
// command line's scan reads of the camera shot at it, and reads so in both places.
TEST_F(GroupDetailTest, SensorFpsShowsAndOffersTheCamerasExactRates) {
    QTemporaryDir temporary;
    const std::filesystem::path shoot = std::filesystem::path(temporary.path().toStdString()) / "day";
    ASSERT_TRUE(makeShootWithA2997Camera(shoot));
    controller().videoFolderURL.set(shoot / "camera");
    controller().audioFolderURL.set(shoot / "sound");
    bool done = false;
    controller().startScan([&] { done = true; });
    ASSERT_TRUE(testing::waitUntil([&] { return done; }));
    int exitCode = -1;
    const nlohmann::json scan = nlohmann::json::parse(
        testing::cliOutput({QStringLiteral("scan"), QStringLiteral("--video"), QString::fromStdString((shoot / "camera").string()),
                            QStringLiteral("--audio"), QString::fromStdString((shoot / "sound").string())},
                           &exitCode)
            .toStdString());
    ASSERT_EQ(exitCode, 0);
    const auto scannedSensorRate = [&](const std::string& file) {
        for (const nlohmann::json& group : scan.at("groups"))
            if (group.at("video").value("filename", std::string()) == file)
                return group.at("video").value("sensorFrameRate", 0.0);
        return 0.0;
    };
    const auto groupOf = [&](const std::string& file) {
        for (const korvel::SyncGroup& group : *controller().syncGroups)
            if (group.video.filename() == file) return std::optional<korvel::SyncGroup>(group);
        return std::optional<korvel::SyncGroup>();
    };
    const auto inspectorRate = [&]() -> QToolButton* {
        const QList<QToolButton*> found = shownControls<QToolButton>(&view().inspector(), QStringLiteral("Sensor FPS"));
        if (found.size() != 1) return nullptr;
        testing::scrollIntoView(found.front());
        return found.front();
    };
    const auto headerRate = [&]() -> QToolButton* {
        const QList<QToolButton*> found = shownControls<QToolButton>(&view().audioRow(), QStringLiteral("Sensor FPS"));
        return found.size() == 1 ? found.front() : nullptr;
    };

    for (const std::string file : {"A001C001_240315.mov", "C001C001_240315.mov"}) {
        SCOPED_TRACE(file);
        const auto group = groupOf(file);
        ASSERT_TRUE(group);
        ASSERT_NO_FATAL_FAILURE(open(*group));
        // "160x90 29.97 fps" as ffprobe reads it: the rate and its unit.
        const QString rate = probedFormat(shoot / "camera" / file).section(QLatin1Char(' '), 1);
        ASSERT_TRUE(rate == QStringLiteral("23.976 fps") || rate == QStringLiteral("29.97 fps")) << rate.toStdString();
        EXPECT_TRUE(testing::waitUntil([&] { return shownSensorRate() == rate; }, 5)) << shownSensorRate().toStdString();
        QToolButton* inInspector = inspectorRate();
        ASSERT_NE(inInspector, nullptr);
        EXPECT_EQ(readShown<QToolButton>(&view().inspector(), QStringLiteral("Sensor FPS")), rate);
        for (QToolButton* button : {headerRate(), inInspector}) {
            ASSERT_NE(button, nullptr);
            const QStringList offered = testing::menuButtonItems(button);
            EXPECT_TRUE(offered.contains(QStringLiteral("23.976")) && offered.contains(QStringLiteral("29.97")))
                << offered.join(QStringLiteral(", ")).toStdString();
        }
    }

    // The 23.976 camera set to 29.97 by hand runs at the rate of the camera shot at 29.97.
    const auto slow = groupOf("A001C001_240315.mov");
    ASSERT_NO_FATAL_FAILURE(open(*slow));
    ASSERT_TRUE(testing::chooseFromMenuButton(headerRate(), QStringLiteral("29.97")));
    ASSERT_TRUE(testing::waitUntil([&] { return current(slow->id).video.sensorFrameRate.has_value(); }, 5));
    const double shot = scannedSensorRate("C001C001_240315.mov");
    EXPECT_NEAR(*current(slow->id).video.sensorFrameRate, shot, 1e-9);
    EXPECT_TRUE(testing::waitUntil([&] { return shownSensorRate() == QStringLiteral("29.97 fps"); }, 5))
        << shownSensorRate().toStdString();
    ASSERT_NE(inspectorRate(), nullptr);
    EXPECT_EQ(readShown<QToolButton>(&view().inspector(), QStringLiteral("Sensor FPS")), QStringLiteral("29.97 fps"));
    // The reset names the rate the clip goes back to, as exactly.
    EXPECT_TRUE(testing::menuButtonItems(headerRate()).contains(QStringLiteral("Reset to detected (23.976)")))
        << testing::menuButtonItems(headerRate()).join(QStringLiteral(", ")).toStdString();
}

// "Mar 15, 2024, " then the time of day, of an ISO 8601 moment in UTC as the scan writes it, in
// the local time zone, counted with the C library: each short clock style a locale may use (the
// C locale's keeps the seconds).
QStringList recordedTexts(const std::string& iso) {
    std::tm utc{};
    if (std::sscanf(iso.c_str(), "%d-%d-%dT%d:%d:%d", &utc.tm_year, &utc.tm_mon, &utc.tm_mday, &utc.tm_hour, &utc.tm_min,
                    &utc.tm_sec) != 6)
        return {};
    utc.tm_year -= 1900;
    utc.tm_mon -= 1;
    const std::time_t moment = ::timegm(&utc);
    std::tm local{};
    ::localtime_r(&moment, &local);
    char date[64], seconds24[16], hours24[16], hours12[16];
    std::strftime(date, sizeof date, "%b %-d, %Y, ", &local);
    std::strftime(seconds24, sizeof seconds24, "%H:%M:%S", &local);
    std::strftime(hours24, sizeof hours24, "%H:%M", &local);
    std::strftime(hours12, sizeof hours12, "%-I:%M %p", &local);
    QStringList texts;
    for (const char* time : {seconds24, hours24, hours12}) texts << QString::fromLatin1(date) + QString::fromLatin1(time);
    return texts;
}

// Seconds with one decimal and an "s", as a person reads a length: worked out from a count of
// tenths, halves rounded away from zero.
QString tenthsText(double seconds) {
    const long long tenths = std::llround(seconds * 10);
    return QStringLiteral("%1.%2s").arg(tenths / 10).arg(tenths % 10);
}

// Every row the inspector's Video, Audio Files and Sync Match cards show of a matched clip of
// the sample day, their More blocks and the recording's track list opened with clicks, says
// what ffprobe reads of the two files, what the command line's scan of the same folders says of
// them, or what the test works out from those readings.
TEST_F(GroupDetailTest, TheInspectorsRowsShowTheFilesAsFfprobeAndTheCommandLineScanReadThem) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    const auto group = firstGroup(korvel::MatchStatus::Case::matched);
    ASSERT_TRUE(group);
    ASSERT_FALSE(group->audioMatches.empty());
    ASSERT_NO_FATAL_FAILURE(open(*group));
    const QString file = QString::fromStdString(group->audioMatches.front().audio.filename());
    const std::filesystem::path videoFile = testing::sampleShoot() / "camera" / group->video.filename();
    const std::filesystem::path audioFile = testing::sampleShoot() / "sound" / file.toStdString();

    // The command line's scan of the same folders, the clip and the recording found there by
    // their names.
    int exitCode = -1;
    const QByteArray output = testing::cliScanSampleDay(&exitCode);
    ASSERT_EQ(exitCode, 0);
    const nlohmann::json scan = nlohmann::json::parse(output.toStdString());
    nlohmann::json audio, video;
    for (const nlohmann::json& entry : scan.at("audios"))
        if (entry.value("filename", std::string()) == file.toStdString()) audio = entry;
    for (const nlohmann::json& entry : scan.at("videos"))
        if (entry.value("filename", std::string()) == group->video.filename()) video = entry;
    ASSERT_TRUE(audio.is_object() && video.is_object()) << "the scan lists " << file.toStdString() << " and "
                                                        << group->video.filename();
    const nlohmann::json ixml = audio.at("ixmlData");
    ASSERT_TRUE(ixml.is_object()) << "the scan lists no iXML of " << file.toStdString();
    ASSERT_NE(ixml.value("project", std::string()), ixml.value("tape", std::string()))
        << "the recording must tell its project and tape apart";

    auto* inspector = view().findChild<InspectorView*>();
    ASSERT_NE(inspector, nullptr);
    // A row of a card as shown, the breaks allowed in paths and file names left out.
    const auto shownRow = [&](const QString& title, const QString& name) {
        design_kit::GlassSection* card = inspector->card(title);
        if (card == nullptr) return QStringLiteral("(no %1 card)").arg(title);
        for (QLabel* label : card->findChildren<QLabel*>())
            if (label->isVisible() && label->accessibleName() == name) return testing::shownText(label).remove(QChar(0x200b));
        return QStringLiteral("(no %1 row)").arg(name);
    };
    // A card's More block opened with a click. The card is built again as the fresh scan's late
    // results come in (the block stays open then): the button is looked for anew until the row
    // `shows` names is there, and clicked only while closed.
    const auto openMore = [&](const QString& title, const QString& shows) {
        bool clicked = false;
        const bool opened = testing::waitUntil(
            [&] {
                if (!shownRow(title, shows).startsWith('(')) return true;
                design_kit::GlassSection* card = inspector->card(title);
                if (card == nullptr) return false;
                QPointer<QToolButton> more;
                for (QToolButton* button : card->findChildren<QToolButton*>())
                    if (!more && button->isVisible() && testing::accessibleName(button) == QStringLiteral("More")) more = button;
                if (!more || more->isChecked()) return false;
                for (QWidget* parent = more->parentWidget(); parent != nullptr; parent = parent->parentWidget())
                    if (auto* scroll = qobject_cast<QScrollArea*>(parent)) scroll->ensureWidgetVisible(more);
                QApplication::processEvents();
                if (more) clicked = testing::click(more) || clicked;
                return false;
            },
            20);
        EXPECT_TRUE(opened) << title.toStdString() << (clicked ? ": the More block shows no row " : ": no More block was clicked for ")
                            << shows.toStdString();
        return opened;
    };

    // The recording's More block: its iXML as the scan reads it, its sample rate, channels and
    // time reference as ffprobe reads them.
    const QString files = QStringLiteral("Audio Files");
    ASSERT_TRUE(openMore(files, QStringLiteral("Project")));
    for (const char* field : {"project", "tape"}) {
        const QString name = field == std::string("project") ? QStringLiteral("Project") : QStringLiteral("Tape");
        EXPECT_EQ(shownRow(files, name), QString::fromStdString(ixml.value(field, std::string()))) << field;
    }
    const long long sampleRate = testing::probedSampleRate(audioFile);
    const long long timeReference = testing::probedTimeReference(audioFile);
    ASSERT_GT(sampleRate, 0);
    EXPECT_EQ(shownRow(files, QStringLiteral("Sample Rate")), QStringLiteral("%1 Hz").arg(sampleRate));
    const QString channels = QString::fromStdString(testing::probed(audioFile, "-select_streams a:0 -show_entries stream=channels"));
    EXPECT_EQ(shownRow(files, QStringLiteral("Channels")), channels);
    EXPECT_EQ(shownRow(files, QStringLiteral("BWF Time Ref")), QStringLiteral("%1 samples").arg(timeReference));
    EXPECT_EQ(shownRow(files, QStringLiteral("Recorder")), QString::fromStdString(audio.value("bextOriginator", std::string())));
    EXPECT_EQ(shownRow(files, QStringLiteral("iXML TC Rate")), QString::fromStdString(ixml.value("timecodeRate", std::string())));
    EXPECT_TRUE(recordedTexts(audio.value("contentCreatedDate", std::string())).contains(shownRow(files, QStringLiteral("Recorded"))))
        << shownRow(files, QStringLiteral("Recorded")).toStdString() << " for " << audio.value("contentCreatedDate", std::string());
    EXPECT_EQ(shownRow(files, QStringLiteral("Path")), QString::fromStdString(audioFile.string()));
    // Neither circled nor a wild track, and no note: no such rows.
    ASSERT_EQ(ixml.value("circled", std::string()), "FALSE");
    ASSERT_EQ(ixml.value("wildTrack", std::string()), "FALSE");
    ASSERT_FALSE(ixml.contains("note"));
    for (const char* absent : {"Circled", "Wild Track", "Note"})
        EXPECT_TRUE(shownRow(files, QString::fromLatin1(absent)).startsWith('(')) << absent;

    // The recording's own rows: its format, start timecode, length, scene and take.
    EXPECT_EQ(shownRow(files, QStringLiteral("Format")), QStringLiteral("%1ch %2kHz").arg(channels).arg(sampleRate / 1000));
    // The start: the time reference in seconds, counted in frames at the iXML's timecode rate
    // and named at its whole frames a second.
    testing::ProbedRate tcRate;
    ASSERT_EQ(std::sscanf(ixml.value("timecodeRate", std::string()).c_str(), "%lld/%lld", &tcRate.numerator, &tcRate.denominator), 2);
    EXPECT_EQ(shownRow(files, QStringLiteral("Start TC")),
              testing::plainTimecode(testing::frameAt(static_cast<double>(timeReference) / static_cast<double>(sampleRate), tcRate),
                                     tcRate.nominal()));
    const double audioSeconds = std::stod("0" + testing::probed(audioFile, "-show_entries format=duration"));
    EXPECT_EQ(shownRow(files, QStringLiteral("Duration")), tenthsText(audioSeconds));
    EXPECT_EQ(shownRow(files, QStringLiteral("Scene")), QString::fromStdString(ixml.value("scene", std::string())));
    EXPECT_EQ(shownRow(files, QStringLiteral("Take")), QString::fromStdString(ixml.value("take", std::string())));
    // Its tracks: the count on the button, and each channel with its name once it is clicked open.
    QStringList tracks;
    for (const nlohmann::json& track : ixml.at("tracks"))
        tracks << QStringLiteral("%1  %2").arg(track.value("channelIndex", 0)).arg(QString::fromStdString(track.value("name", std::string())));
    ASSERT_FALSE(tracks.isEmpty());
    QToolButton* showTracks = nullptr;
    for (QToolButton* button : inspector->card(files)->findChildren<QToolButton*>())
        if (button->isVisible() && testing::accessibleName(button) == QStringLiteral("Show tracks")) showTracks = button;
    ASSERT_NE(showTracks, nullptr);
    EXPECT_EQ(showTracks->text(), QString::number(tracks.size()));
    ASSERT_TRUE(clickInView(showTracks));
    EXPECT_TRUE(testing::waitUntil([&] { return shownRow(files, QStringLiteral("Tracks")) == tracks.join(QLatin1Char('\n')); }, 5))
        << shownRow(files, QStringLiteral("Tracks")).toStdString();

    // The camera's card: its file, start timecode, length, codec and camera letter, and its More
    // block's size, rate, recording date and path.
    const QString card = QStringLiteral("Video");
    EXPECT_EQ(shownRow(card, QStringLiteral("File")), QString::fromStdString(group->video.filename()));
    EXPECT_EQ(shownRow(card, QStringLiteral("Start TC")),
              QString::fromStdString(testing::probed(videoFile, "-select_streams v:0 -show_entries stream_tags=timecode")));
    const double videoSeconds = std::stod("0" + testing::probed(videoFile, "-show_entries format=duration"));
    EXPECT_EQ(shownRow(card, QStringLiteral("Duration")), tenthsText(videoSeconds));
    EXPECT_EQ(shownRow(card, QStringLiteral("Codec")),
              QString::fromStdString(testing::probed(videoFile, "-select_streams v:0 -show_entries stream=codec_tag_string")));
    EXPECT_EQ(shownRow(card, QStringLiteral("Camera")), QStringLiteral("Cam ") + QChar::fromLatin1(group->video.filename().front()));
    ASSERT_TRUE(openMore(card, QStringLiteral("Dimensions")));
    const QString format = probedFormat(videoFile);  // "640x360 23.976 fps"
    const QStringList sizeAndRate = format.split(QLatin1Char(' '));
    ASSERT_EQ(sizeAndRate.size(), 3) << format.toStdString();
    EXPECT_EQ(shownRow(card, QStringLiteral("Dimensions")), QString(sizeAndRate[0]).replace(QLatin1Char('x'), QStringLiteral(" \u00d7 ")));
    EXPECT_EQ(shownRow(card, QStringLiteral("Frame Rate")), sizeAndRate[1] + QStringLiteral(" fps"));
    EXPECT_TRUE(recordedTexts(video.value("contentCreatedDate", std::string())).contains(shownRow(card, QStringLiteral("Recorded"))))
        << shownRow(card, QStringLiteral("Recorded")).toStdString() << " for " << video.value("contentCreatedDate", std::string());
    EXPECT_EQ(shownRow(card, QStringLiteral("Path")), QString::fromStdString(videoFile.string()));

    // The match: matched on timecode, over the stretch where the picture's and the recording's
    // times meet, worked out from the two starts and lengths ffprobe reads.
    const QString sync = QStringLiteral("Sync Match");
    EXPECT_EQ(shownRow(sync, QStringLiteral("Status")), QStringLiteral("Matched"));
    EXPECT_EQ(shownRow(sync, QStringLiteral("Method")), QStringLiteral("Timecode"));
    const testing::ProbedRate pictureRate = testing::probedPictureRate(videoFile);
    const long long pictureStart = testing::probedStartFrame(videoFile, pictureRate.nominal());
    ASSERT_GE(pictureStart, 0);
    const double videoStart = static_cast<double>(pictureStart) * pictureRate.frameSeconds();
    const double audioStart = static_cast<double>(timeReference) / static_cast<double>(sampleRate);
    const double overlap = std::min(videoStart + videoSeconds, audioStart + audioSeconds) - std::max(videoStart, audioStart);
    EXPECT_EQ(shownRow(sync, QStringLiteral("Overlap")), tenthsText(overlap));
    EXPECT_TRUE(shownRow(sync, QStringLiteral("Manual Nudge")).startsWith('(')) << "no nudge was made";
}

}  // namespace
}  // namespace korvel::app::group_detail_testing

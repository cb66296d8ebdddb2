// The inspector as a person uses it: the channel list of a group, activation through the
// controller's undoable edits reaching the exported document, the cards a clip shows, and the
// offspeed, loudness and clip-name edits, each an undo step.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/controller_bridge.h"
#include "core/controllers/import_controller.h"
#include "core/services/export/export_settings.h"
#include "design_kit/chip.h"
#include "design_kit/glass_section.h"
#include "design_kit/status.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"
#include "design_kit/tooltip.h"
#include "inspector/inspector_cards.h"
#include "inspector/best_channel_panel.h"
#include "inspector/channel_list_model.h"
#include "inspector/inspector_view.h"
#include "inspector/inspector_rows.h"
#include "support/app_fixture.h"
#include "support/user_input.h"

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
    // Shows `inspector` 320 wide and `height` tall, as the window's side shows it.
    static void show(InspectorView& inspector, int height = 700) {
        inspector.resize(320, height);
        inspector.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&inspector));
    }
    // Scrolls the inspector with the wheel until `control` shows and clicks it.
    static bool press(QWidget* control) {
        return testing::scrollIntoView(control) && testing::click(control);
    }
    // The text of the shown label of `root` whose accessible name is `name`: what a person reads
    // there. Empty when no such label shows.
    static QString shownLabel(QWidget* root, const QString& name) {
        if (root == nullptr) return QStringLiteral("(nowhere to read)");
        for (QLabel* label : root->findChildren<QLabel*>())
            if (label->isVisible() && label->accessibleName() == name) return testing::shownText(label);
        return {};
    }
    // The texts of every label `root` shows.
    static QStringList shownLabels(QWidget* root) {
        QStringList texts;
        for (QLabel* label : root->findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty()) texts << testing::shownText(label);
        return texts;
    }
    // The chips `root` shows, each read as drawn: its lines joined by a blank.
    static QStringList shownChips(QWidget* root) {
        QStringList chips;
        for (auto* chip : root->findChildren<design_kit::Chip*>()) {
            if (!chip->isVisible()) continue;
            QStringList lines;
            for (const testing::DrawnText& run : testing::drawnTexts(chip)) lines << run.text.trimmed();
            chips << lines.join(QLatin1Char(' '));
        }
        return chips;
    }
    // Whether what is drawn over `area` of `control` stands out from its ground in `tone`, as the
    // window shows it. The ground is the most common colour over `groundArea` (the whole control
    // when empty). A drawn pixel lies between the ground and the colour it is drawn in, as far
    // along as the shape covers it: the pixel farthest from the ground must lie in the direction
    // of `tone` (its opacity aside, which only shortens the way).
    static bool drawnInTone(const QWidget* control, QRect area, const QColor& tone, QRect groundArea = {}) {
        const QImage ground = testing::shownImage(control, groundArea.isEmpty() ? control->rect() : groundArea);
        std::map<QRgb, int> counts;
        for (int y = 0; y < ground.height(); ++y)
            for (int x = 0; x < ground.width(); ++x) ++counts[ground.pixel(x, y)];
        if (counts.empty()) return false;
        const QColor most(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                              return a.second < b.second;
                          })->first);
        const auto away = [&](const QColor& c) {
            return std::array<double, 3>{double(c.red() - most.red()), double(c.green() - most.green()),
                                         double(c.blue() - most.blue())};
        };
        const auto length = [](const std::array<double, 3>& v) { return std::hypot(v[0], v[1], v[2]); };
        const QImage image = testing::shownImage(control, area);
        std::array<double, 3> strongest{0, 0, 0};
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (const auto v = away(image.pixelColor(x, y)); length(v) > length(strongest)) strongest = v;
        const auto wanted = away(tone);
        if (length(strongest) < 40 || length(wanted) < 1) return false;
        const double cosine = (strongest[0] * wanted[0] + strongest[1] * wanted[1] + strongest[2] * wanted[2]) /
                              (length(strongest) * length(wanted));
        return cosine > 0.97;
    }
    // Whether the text of the shown label of `root` called `name` is drawn in `tone`, once the
    // label is scrolled into view.
    static bool drawnIn(QWidget* root, const QString& name, const QColor& tone) {
        QLabel* shown = nullptr;
        for (QLabel* label : root->findChildren<QLabel*>())
            if (label->isVisible() && label->accessibleName() == name) shown = label;
        if (shown == nullptr || !testing::scrollIntoView(shown)) return false;
        return drawnInTone(shown, shown->rect(), tone);
    }
    // The label of `root` whose accessible name is `name` as a person reads it: scrolled to with
    // the wheel and read where nothing lies over it. Empty when no such label shows; "(covered)"
    // when one is there but cannot be seen.
    static QString readLabel(QWidget* root, const QString& name) {
        QApplication::processEvents();  // what was put up shows once the loop turns
        if (root == nullptr) return QStringLiteral("(nowhere to read)");
        for (QLabel* label : root->findChildren<QLabel*>()) {
            if (!label->isVisible() || label->accessibleName() != name) continue;
            if (!testing::scrollIntoView(label) || !testing::reachable(label)) return QStringLiteral("(covered)");
            return testing::shownText(label);
        }
        return {};
    }
    // Whether a person sees `control`: shown, and once scrolled to, with nothing over it.
    static bool shows(QWidget* control) {
        QApplication::processEvents();
        return control->isVisible() && testing::scrollIntoView(control) && testing::reachable(control);
    }
    // The texts a control draws, each trimmed, joined by a blank: a button's or a chip's words, as
    // a person reads them once scrolled to; "(hidden)" when it does not show, "(covered)" when
    // something lies over it.
    static QString drawnLine(QWidget* control) {
        QApplication::processEvents();
        if (!control->isVisible()) return QStringLiteral("(hidden)");
        if (!testing::scrollIntoView(control) || !testing::reachable(control)) return QStringLiteral("(covered)");
        QStringList words;
        for (const testing::DrawnText& run : testing::drawnTexts(control)) words << run.text.trimmed();
        return words.join(QLatin1Char(' '));
    }
    // The tooltip that resting the pointer on `control` brings up, read as its bubble draws it;
    // empty when none comes (within the tests' long wait). The pointer comes from the window's corner, as from elsewhere.
    static QString hoverTooltip(QWidget* control) {
        if (!testing::scrollIntoView(control) || !testing::reachable(control)) return QStringLiteral("(covered)");
        QWidget* top = control->window();
        const auto bubble = [&]() -> QWidget* {
            for (auto* shown : top->findChildren<design_kit::TooltipBubble*>())
                if (shown->isVisible()) return shown;
            return nullptr;
        };
        // Through the window system, which tells the widgets the pointer came in and went out.
        QWindow* window = top->windowHandle();
        if (window == nullptr) return QStringLiteral("(no window)");
        QTest::mouseMove(window, QPoint(1, 1));
        QApplication::processEvents();
        QTest::mouseMove(window, control->mapTo(top, testing::centreOf(control)));
        // Waited for as long as a busy machine takes: the bubble comes after the tooltip's own
        // delay, and its fade-in runs on the event loop.
        if (!testing::waitUntil([&] { return bubble() != nullptr; })) return {};
        // It fades in: its words are read once it is drawn whole.
        QStringList lines;
        (void)testing::waitUntil([&] {
            lines.clear();
            QWidget* shown = bubble();
            if (shown == nullptr) return true;  // gone: nothing more to read
            for (const testing::DrawnText& run : testing::drawnTexts(shown)) lines << run.text.trimmed();
            return !lines.isEmpty();
        });
        // Lines wrap between words, or after a hyphen within one.
        QString text;
        for (const QString& line : lines)
            text += (text.isEmpty() || text.endsWith(QLatin1Char('-')) ? QString() : QStringLiteral(" ")) + line;
        QTest::mouseMove(window, QPoint(1, 1));
        QApplication::processEvents();
        return text;
    }
    // The inspector's cards as their headers read, top to bottom.
    static QStringList shownCardTitles(InspectorView& inspector) {
        QApplication::processEvents();
        std::vector<std::pair<int, QString>> headers;
        for (auto* header : inspector.widget()->findChildren<design_kit::SectionHeader*>())
            if (header->isVisible())
                headers.emplace_back(header->mapTo(inspector.widget(), QPoint(0, 0)).y(), testing::shownText(header));
        std::stable_sort(headers.begin(), headers.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        QStringList titles;
        for (const auto& header : headers) titles << header.second;
        return titles;
    }
    // The card whose header reads `title`, null when none shows.
    static QWidget* shownCard(InspectorView& inspector, const QString& title) {
        for (auto* header : inspector.widget()->findChildren<design_kit::SectionHeader*>())
            if (header->isVisible() && testing::shownText(header) == title) return header->parentWidget();
        return nullptr;
    }
    // How a chip looks once scrolled to: "selected" when its fill is the accent's faint tint over
    // the card beside it, "plain" when it is the kit's faint white chip fill, else the colour.
    static std::string chipLook(QWidget* chip) {
        if (!testing::scrollIntoView(chip) || !testing::reachable(chip)) return "covered";
        const int middle = chip->height() / 2;
        const QColor fill = testing::colourAt(chip, QPoint(4, middle));
        const QColor ground = testing::colourAt(chip, QPoint(-3, middle));
        // Source-over by hand: `over` at `opacity` on `ground`.
        const auto blend = [&](const QColor& over, double opacity) {
            return QColor(int(std::lround(over.red() * opacity + ground.red() * (1 - opacity))),
                          int(std::lround(over.green() * opacity + ground.green() * (1 - opacity))),
                          int(std::lround(over.blue() * opacity + ground.blue() * (1 - opacity))));
        };
        const QColor accent = design_kit::color::accent();
        if (testing::nearColour(fill, blend(accent, 0.2 * accent.alphaF()), 3)) return "selected";
        if (testing::nearColour(fill, blend(QColor(255, 255, 255), 0.06), 3)) return "plain";
        return fill.name().toStdString() + " on " + ground.name().toStdString();
    }
    // A channel row of the list as drawn: its texts in the order drawn, and whether its checkbox
    // and, in developer mode, its "ALGO" toggle are drawn on.
    struct ShownChannel {
        QRect place;  // in the list's viewport
        QStringList texts;
        QList<testing::DrawnText> runs;
        std::string box;  // "ticked", "unticked", or "blank"
        std::string algorithm;  // "on", "off", or "blank"
    };
    static std::vector<ShownChannel> shownChannels(QListView* list) {
        QWidget* viewport = list->viewport();
        std::vector<ShownChannel> rows;
        if (!viewport->isVisible()) return rows;  // a list that does not show has no rows to read
        for (int y = 0; y < viewport->height(); ++y) {
            const QModelIndex at = list->indexAt(QPoint(viewport->width() / 2, y));
            if (!at.isValid()) continue;
            const QRect place = list->visualRect(at);
            if (!rows.empty() && rows.back().place == place) continue;
            rows.push_back(ShownChannel{place, {}, {}, {}, {}});
        }
        const QList<testing::DrawnText> drawn = testing::drawnTexts(viewport);
        for (ShownChannel& row : rows) {
            for (const testing::DrawnText& run : drawn)
                if (row.place.contains(run.where.center().toPoint())) {
                    row.texts << run.text.trimmed();
                    row.runs << run;
                }
            const auto look = [&](QRect area, const QColor& on, const QColor& off, const char* onWord,
                                  const char* offWord) -> std::string {
                if (drawnInTone(viewport, area, on, row.place)) return onWord;
                if (drawnInTone(viewport, area, off, row.place)) return offWord;
                return "blank";
            };
            row.box = look(ChannelRowDelegate::checkboxRect(row.place), design_kit::color::accent(),
                           design_kit::color::textTertiary(), "ticked", "unticked");
            row.algorithm = look(ChannelRowDelegate::algorithmRect(row.place), design_kit::DS::statusOK(),
                                 design_kit::color::textTertiary(), "on", "off");
        }
        return rows;
    }
    // Shows the channel panel 300 × 600 on its own.
    static void show(BestChannelPanel& panel) {
        panel.resize(300, 600);
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    }
    // A clip whose loudness is measured, its gain automatic, in an inspector shown 300 × 420: too
    // short for its cards, so it scrolls.
    std::unique_ptr<InspectorView> showMeasuredClipInAShortInspector() {
        auto group = addGroup();
        group.measuredLUFS = -30;
        controller().syncGroups.set({group});
        controller().resetMasterGain(group.id);
        auto inspector = std::make_unique<InspectorView>(controller(), services_->controllerBridge(), *defaults_);
        inspector->resize(300, 420);
        inspector->setGroup(group.id);
        inspector->show();
        return inspector;
    }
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
    BestChannelPanel panel(controller(), services_->controllerBridge(), *defaults_);
    panel.setGroup(group.id);
    ASSERT_NO_FATAL_FAILURE(show(panel));
    // Each row draws its number, its role and its file; the two-channel file's channels first.
    const QStringList rows[] = {{"T1", "Mix", "T01.wav"},  {"T2", "Boom", "T01.wav"},  {"T3", "Mix", "T02.wav"},
                                {"T4", "Boom", "T02.wav"}, {"T5", "Lav 1", "T02.wav"}, {"T6", "Lav 2", "T02.wav"}};
    const std::vector<ShownChannel> shown = shownChannels(panel.channelList());
    ASSERT_EQ(shown.size(), std::size(rows));
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(panel.channelList());
    ASSERT_NE(list, nullptr);
    for (std::size_t row = 0; row < shown.size(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(shown[row].texts, rows[row]);
        EXPECT_EQ(shown[row].box, "ticked");
        EXPECT_EQ(shown[row].algorithm, "blank");  // no "ALGO" toggle outside developer mode
        // What assistive technology says of the row.
        QAccessibleInterface* cell = list->child(static_cast<int>(row));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("Activate channel %1").arg(row + 1));
    }
    EXPECT_EQ(readLabel(&panel, QStringLiteral("Channel status")),
              "All tracks active \u2014 run Smart Audio for recommendation");
    EXPECT_EQ(drawnLine(panel.analyseButton()), "Analyse this clip");
}

TEST_F(InspectorPanelsTest, UncheckingAChannelChangesTheExportedRoutingAsOneUndoStep) {
    const auto group = addGroup();
    BestChannelPanel panel(controller(), services_->controllerBridge(), *defaults_);
    panel.setGroup(group.id);
    ASSERT_NO_FATAL_FAILURE(show(panel));
    const std::string before = exported(group.id);
    EXPECT_EQ(before.find("active=\"0\""), std::string::npos);
    const auto boxes = [&] {
        std::vector<std::string> drawn;
        for (const ShownChannel& row : shownChannels(panel.channelList())) drawn.push_back(row.box);
        return drawn;
    };
    const std::vector<std::string> allTicked(6, "ticked");
    std::vector<std::string> secondOff = allTicked;
    secondOff[1] = "unticked";

    // The second channel's checkbox clicked where it is drawn.
    const std::vector<ShownChannel> rows = shownChannels(panel.channelList());
    ASSERT_EQ(rows.size(), 6u);
    ASSERT_TRUE(testing::click(panel.channelList()->viewport(), ChannelRowDelegate::checkboxRect(rows[1].place).center()));
    EXPECT_EQ(boxes(), secondOff);
    EXPECT_EQ(readLabel(&panel, QStringLiteral("Channel status")), "Manual \u2014 5/6 tracks");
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
    EXPECT_EQ(boxes(), allTicked);
    EXPECT_EQ(readLabel(&panel, QStringLiteral("Channel status")),
              "All tracks active \u2014 run Smart Audio for recommendation");
}

TEST_F(InspectorPanelsTest, CardsFollowTheClip) {
    auto group = addGroup();
    InspectorView inspector(controller(), services_->controllerBridge(), *defaults_);
    inspector.setGroup(group.id);
    ASSERT_NO_FATAL_FAILURE(show(inspector));
    EXPECT_EQ(shownCardTitles(inspector),
              (QStringList{"FCP Clip", "Video", "Audio", "Audio Files", "Sync Match", "Audio Channels"}));

    group.video.sensorFrameRate = 60;
    group.video.projectFrameRate = 23.976;
    group.measuredLUFS = -31;
    group.aleMetadata = std::map<std::string, std::string>{};  // present but empty: no card
    group.lockitMetadata = std::map<std::string, std::string>{{"Camera", "A"}};
    controller().syncGroups.set({group});
    QApplication::processEvents();
    EXPECT_EQ(shownCardTitles(inspector),
              (QStringList{"FCP Clip", "Video", "Audio", "Audio Files", "Sync Match", "Offspeed Handling",
                           "LockitNetwork", "Smart Audio Loudness", "Audio Channels"}));
    QWidget* videoCard = shownCard(inspector, QStringLiteral("Video"));
    ASSERT_NE(videoCard, nullptr);
    // Both rates as exactly as the Resolution row gives them: 23.976, not 24.
    EXPECT_EQ(readLabel(videoCard, QStringLiteral("Offspeed")), "60 / 23.976 fps (2.5x slow)");

    defaults_->set("developerMode", true);
    ASSERT_TRUE(testing::waitUntil([&] { return shownCardTitles(inspector).contains("Audio Routing (Dev)"); }));

    // A clip without sound: only the clip, its video and the MOS audio card.
    korvel::MediaAsset video(korvel::Uuid::random(), "/media/A002C001.mov", korvel::AssetKind::video);
    korvel::SyncGroup silent(korvel::Uuid::random(), video, {}, korvel::MatchStatus::unmatched());
    controller().syncGroups.set({silent});
    inspector.setGroup(silent.id);
    QApplication::processEvents();
    EXPECT_EQ(shownCardTitles(inspector), (QStringList{"FCP Clip", "Video", "Audio (none \u2014 MOS)"}));

    inspector.setGroup(std::nullopt);
    QApplication::processEvents();
    EXPECT_TRUE(shownCardTitles(inspector).isEmpty()) << shownCardTitles(inspector).join(", ").toStdString();
}

// ---- Channel list in developer mode ---------------------------------------------------------

TEST_F(InspectorPanelsTest, DeveloperModeShowsCoverageStatisticsAndTheMusicWarning) {
    const auto group = addGroup();
    korvel::SmartAudioResult result;
    result.bestTrackIndex = 2;
    // Track 1 gets 4 of 10 seconds, track 3 the rest.
    for (const auto& [start, end, track] : {std::tuple{0.0, 4.0, 1}, std::tuple{4.0, 10.0, 3}}) {
        korvel::BlockDecision block;
        block.startSeconds = start;
        block.endSeconds = end;
        block.activeTrack = track;
        result.blocks.push_back(block);
    }
    struct StatCase {
        float snr;
        const char* line;
        int level;
    };
    const StatCase stats[] = {{42, "SNR 35dB", 2}, {25.5f, "SNR 25dB", 2}, {25, "SNR 25dB", 1}, {15, "SNR 15dB", 0}};
    for (int i = 0; i < 4; ++i) {
        korvel::TrackAdjustment track(i + 1);
        track.estimatedSNR = stats[i].snr;
        track.speechRatio = 0.805f;
        if (i == 0) track.voiceIsolationAmount = 0.4f;
        result.tracks.push_back(track);
    }
    result.stemMetrics = korvel::StemMetrics{};
    result.stemMetrics->musicProbability = 0.3f;
    auto results = *controller().smartAudio.results;
    results[group.id] = result;
    controller().smartAudio.results.set(results);

    BestChannelPanel panel(controller(), services_->controllerBridge(), *defaults_);
    panel.setGroup(group.id);
    ASSERT_NO_FATAL_FAILURE(show(panel));
    QListView* list = panel.channelList();
    const auto legendStarting = [&](const char* start) {
        const QStringList texts = shownLabels(&panel);
        return std::any_of(texts.begin(), texts.end(),
                           [&](const QString& text) { return text.startsWith(QString::fromUtf8(start)); });
    };
    // Blocks name tracks 1 and 3: those are ticked although the best track is 2.
    {
        const std::vector<ShownChannel> rows = shownChannels(list);
        const char* const ticked[] = {"ticked", "unticked", "ticked", "unticked", "unticked", "unticked"};
        ASSERT_EQ(rows.size(), std::size(ticked));
        for (std::size_t row = 0; row < rows.size(); ++row) {
            EXPECT_EQ(rows[row].box, ticked[row]) << row;
            // Outside developer mode a row draws its name and file alone.
            EXPECT_EQ(rows[row].texts.size(), 3) << row << ": " << rows[row].texts.join(" | ").toStdString();
        }
    }
    EXPECT_EQ(readLabel(&panel, QStringLiteral("Channel status")), "Smart Audio active");
    EXPECT_EQ(drawnLine(panel.analyseButton()), "Re-analyse");
    EXPECT_TRUE(legendStarting("Checked channels are activated in FCP."));
    EXPECT_FALSE(legendStarting("ALGO = "));
    EXPECT_TRUE(readLabel(&panel, QStringLiteral("Music warning")).isEmpty());

    defaults_->set("developerMode", true);
    ASSERT_TRUE(testing::waitUntil([&] { return legendStarting("ALGO = algorithm may use this channel"); }));
    EXPECT_FALSE(legendStarting("Checked channels are activated in FCP."));
    // Each row draws its "ALGO" toggle, the voice isolation, the statistics (the figure capped at
    // 35 dB and cut to whole decibels), the name, the share of the take the router gave it, and
    // its file.
    const QStringList drawn[] = {
        {"ALGO", "VI 40%", "SNR 35dB", "Speech 80%", "T1", "Mix", "40%", "T01.wav"},
        {"ALGO", "SNR 25dB", "Speech 80%", "T2", "Boom", "T01.wav"},
        {"ALGO", "SNR 25dB", "Speech 80%", "T3", "Mix", "60%", "T02.wav"},
        {"ALGO", "SNR 15dB", "Speech 80%", "T4", "Boom", "T02.wav"},
        {"ALGO", "T5", "Lav 1", "T02.wav"},
        {"ALGO", "T6", "Lav 2", "T02.wav"},
    };
    // Above 25 dB good, above 15 dB fair, else poor.
    const QColor snrTones[] = {design_kit::DS::statusOK(), design_kit::DS::statusOK(), design_kit::DS::statusWarning(),
                               design_kit::DS::statusError()};
    const std::vector<ShownChannel> rows = shownChannels(list);
    ASSERT_EQ(rows.size(), std::size(drawn));
    for (std::size_t row = 0; row < rows.size(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(rows[row].texts, drawn[row]);
        EXPECT_EQ(rows[row].algorithm, "on");
        if (row >= std::size(snrTones)) continue;
        const auto snr = std::find_if(rows[row].runs.begin(), rows[row].runs.end(),
                                      [](const testing::DrawnText& run) { return run.text.startsWith("SNR"); });
        ASSERT_NE(snr, rows[row].runs.end());
        for (std::size_t tone = 0; tone < std::size(snrTones); ++tone) {
            const bool expected = snrTones[tone] == snrTones[row];
            EXPECT_EQ(drawnInTone(list->viewport(), snr->where.toAlignedRect(), snrTones[tone], rows[row].place), expected)
                << "tone " << tone;
        }
    }
    // Resting the pointer: on the checkbox, the "ALGO" toggle, and elsewhere on a row the router
    // used (the share cut to whole percent) or did not.
    {
        QWidget* viewport = list->viewport();
        const QRect first = rows[0].place;
        const QPoint elsewhere(first.center().x(), first.top() + 4);
        EXPECT_EQ(testing::tooltipAt(viewport, ChannelRowDelegate::checkboxRect(first).center()),
                  "Activate this channel in FCP. Alt-click to solo (only this).");
        EXPECT_EQ(testing::tooltipAt(viewport, ChannelRowDelegate::algorithmRect(first).center()),
                  "Algorithm considers this channel for routing. Alt-click to solo (only this).");
        EXPECT_EQ(testing::tooltipAt(viewport, elsewhere), "Algorithm picks this channel for 40% of the take");
        EXPECT_EQ(testing::tooltipAt(viewport, elsewhere + (rows[1].place.topLeft() - first.topLeft())), "");
    }
    // Exactly 0.3 is no music; just above it is.
    EXPECT_TRUE(readLabel(&panel, QStringLiteral("Music warning")).isEmpty());
    result.stemMetrics->musicProbability = 0.31f;
    results[group.id] = result;
    controller().smartAudio.results.set(results);
    panel.setGroup(group.id);
    EXPECT_EQ(readLabel(&panel, QStringLiteral("Music warning")), "Music detected (31%) \u2014 using conservative routing");
}

TEST_F(InspectorPanelsTest, AlgorithmToggleAndSoloGoThroughTheController) {
    const auto group = addGroup();
    defaults_->set("developerMode", true);
    BestChannelPanel panel(controller(), services_->controllerBridge(), *defaults_);
    panel.setGroup(group.id);
    ASSERT_NO_FATAL_FAILURE(show(panel));
    QListView* list = panel.channelList();
    const auto toggles = [&] {
        std::vector<std::string> drawn;
        for (const ShownChannel& row : shownChannels(list)) drawn.push_back(row.algorithm);
        return drawn;
    };
    EXPECT_EQ(toggles(), std::vector<std::string>(6, "on"));
    const std::vector<ShownChannel> rows = shownChannels(list);
    ASSERT_EQ(rows.size(), 6u);
    ASSERT_TRUE(testing::click(list->viewport(), ChannelRowDelegate::algorithmRect(rows[2].place).center()));
    EXPECT_EQ(controller().undoManager.undoActionName(), "Toggle Algo Inclusion");
    EXPECT_EQ(toggles(), (std::vector<std::string>{"on", "on", "off", "on", "on", "on"}));
    // Alt-clicked: every other channel left out.
    ASSERT_TRUE(testing::click(list->viewport(), ChannelRowDelegate::algorithmRect(rows[4].place).center(),
                               Qt::LeftButton, Qt::AltModifier));
    EXPECT_EQ(controller().syncGroups->front().algorithmExcludedTracks, (std::set<int64_t>{1, 2, 3, 4, 6}));
    EXPECT_EQ(controller().undoManager.undoActionName(), "Toggle Algo Inclusion");
    EXPECT_EQ(toggles(), (std::vector<std::string>{"off", "off", "off", "off", "on", "off"}));
    // The checkboxes are another matter: every channel stays active.
    for (const ShownChannel& row : shownChannels(list)) EXPECT_EQ(row.box, "ticked");
}

TEST_F(InspectorPanelsTest, OptionClickOnACheckboxSolosAndOtherModifiersClickPlainly) {
    const auto group = addGroup();
    BestChannelPanel panel(controller(), services_->controllerBridge(), *defaults_);
    panel.setGroup(group.id);
    ASSERT_NO_FATAL_FAILURE(show(panel));
    QListView* list = panel.channelList();
    ASSERT_TRUE(testing::waitUntil([&] { return shownChannels(list).size() == 6; }));
    const std::vector<ShownChannel> rows = shownChannels(list);
    auto clickBox = [&](std::size_t row, Qt::KeyboardModifiers modifiers) {
        return testing::click(list->viewport(), ChannelRowDelegate::checkboxRect(rows[row].place).center(),
                              Qt::LeftButton, modifiers);
    };
    auto active = [&] { return controller().syncGroups->front().manualActiveTracks; };
    // Shift or Control: a plain toggle, one undo step.
    ASSERT_TRUE(clickBox(1, Qt::ShiftModifier));
    EXPECT_EQ(active(), (std::set<int64_t>{1, 3, 4, 5, 6}));
    EXPECT_EQ(controller().undoManager.undoActionName(), "Toggle Audio Track");
    ASSERT_TRUE(clickBox(1, Qt::ControlModifier));
    EXPECT_EQ(active(), (std::set<int64_t>{1, 2, 3, 4, 5, 6}));
    // Option: only this channel, and no undo step of its own.
    const auto steps = controller().undoManager.undoCount();
    ASSERT_TRUE(clickBox(3, Qt::AltModifier));
    EXPECT_EQ(active(), (std::set<int64_t>{4}));
    EXPECT_EQ(controller().undoManager.undoCount(), steps);
    EXPECT_EQ(readLabel(&panel, QStringLiteral("Channel status")), "Manual \u2014 1/6 tracks");
    std::vector<std::string> boxes;
    for (const ShownChannel& row : shownChannels(list)) boxes.push_back(row.box);
    EXPECT_EQ(boxes, (std::vector<std::string>{"unticked", "unticked", "unticked", "ticked", "unticked", "unticked"}));
}

// ---- Offspeed -------------------------------------------------------------------------------

TEST_F(InspectorPanelsTest, OffspeedPanelReadsTheSpeedAndWhetherTheClipKeepsItsSound) {
    struct Case {
        double sensor, project, fileRate;
        std::optional<korvel::SourceRateDomain> override;
        const char* rate;
        bool videoOnly;
        const char* retime;
    };
    const Case cases[] = {
        {120, 24, 120, {}, "Shot at 120fps for project \u2014 plays at 20% speed", true, "a 20%-speed retime"},
        {60, 23.976, 60, {}, "Shot at 60fps for project \u2014 plays at 39% speed", true, "a 39%-speed retime"},
        {48, 24, 48, {}, "Shot at 48fps for project \u2014 plays at 50% speed", true, "a 50%-speed retime"},
        {12, 24, 12, {}, "Shot at 12fps for project \u2014 plays at 200% speed", true, "a 200%-speed retime"},
        // Conformed outside the program: the file already runs at the project rate.
        {120, 24, 24, {}, "Shot at 120fps for project \u2014 plays at 20% speed", false, ""},
        {120, 24, 24, korvel::SourceRateDomain::sensorRate, "Shot at 120fps for project \u2014 plays at 20% speed", true,
         "a 20%-speed retime"},
    };
    auto group = addGroup();
    InspectorView inspector(controller(), services_->controllerBridge(), *defaults_);
    inspector.setGroup(group.id);
    ASSERT_NO_FATAL_FAILURE(show(inspector));
    const QString withoutSound = QStringLiteral("Synced clip (slow-motion, no audio)");
    const QString withSound = QStringLiteral("Synced clip (slow-motion, with audio)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        group.video.sensorFrameRate = c.sensor;
        group.video.projectFrameRate = c.project;
        group.video.frameRate = c.fileRate;
        group.video.sourceRateDomainOverride = c.override;
        controller().syncGroups.set({group});
        inspector.setGroup(group.id);
        QApplication::processEvents();
        QWidget* panel = shownCard(inspector, QStringLiteral("Offspeed Handling"));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(shownLabel(panel, QStringLiteral("Offspeed rate")), c.rate);
        const QStringList chips = shownChips(panel);
        EXPECT_TRUE(chips.contains(c.videoOnly ? withoutSound : withSound)) << chips.join(" | ").toStdString();
        EXPECT_FALSE(chips.contains(c.videoOnly ? withSound : withoutSound)) << chips.join(" | ").toStdString();
        const QString warning = shownLabel(panel, QStringLiteral("Video-only warning"));
        EXPECT_EQ(warning.isEmpty(), !c.videoOnly) << warning.toStdString();
        if (c.videoOnly) {
            EXPECT_TRUE(warning.startsWith(QStringLiteral("Real-time audio can't follow %1").arg(c.retime)))
                << warning.toStdString();
        }
    }
}

TEST_F(InspectorPanelsTest, OffspeedChipsAndSyncMethodAreUndoSteps) {
    auto group = addGroup();
    group.clipName = "A001";
    group.video.sensorFrameRate = 120;
    group.video.projectFrameRate = 24;
    controller().syncGroups.set({group});
    InspectorView inspector(controller(), services_->controllerBridge(), *defaults_);
    inspector.setGroup(group.id);
    ASSERT_NO_FATAL_FAILURE(show(inspector));
    OffspeedPanel* panel = inspector.offspeedPanel();
    // The names of the extra clips the panel shows under its chips, native MOS first.
    const auto nameLines = [&] {
        QStringList lines;
        for (const char* name : {"Native MOS clip name", "Project-rate clip name"})
            if (const QString line = shownLabel(panel, QString::fromLatin1(name)); !line.isEmpty()) lines << line;
        return lines;
    };
    EXPECT_EQ(chipLook(panel->nativeMOSChip()), "plain");
    EXPECT_EQ(chipLook(panel->projectRateChip()), "plain");
    EXPECT_TRUE(nameLines().isEmpty());

    ASSERT_TRUE(press(panel->nativeMOSChip()));
    EXPECT_EQ(chipLook(panel->nativeMOSChip()), "selected");
    EXPECT_EQ(chipLook(panel->projectRateChip()), "plain");
    EXPECT_EQ(nameLines(), QStringList{"Name: A001 [120 FPS]"});
    ASSERT_TRUE(press(panel->projectRateChip()));  // an unset flag becomes true
    EXPECT_EQ(nameLines(), (QStringList{"Name: A001 [120 FPS]", "Name: A001 24fps"}));
    EXPECT_EQ(chipLook(panel->projectRateChip()), "selected");
    EXPECT_EQ(controller().syncGroups->front().generateProjectRateClipFlag, std::optional<bool>(true));
    controller().undo();
    ASSERT_TRUE(press(panel->nativeMOSChip()));
    EXPECT_EQ(controller().undoManager.undoActionName(), "Toggle Native MOS");
    controller().undo();
    EXPECT_EQ(controller().undoManager.undoActionName(), "Toggle Native MOS");
    controller().undo();
    EXPECT_EQ(chipLook(panel->nativeMOSChip()), "plain");
    EXPECT_EQ(chipLook(panel->projectRateChip()), "plain");
    EXPECT_TRUE(nameLines().isEmpty());

    const double offset = controller().syncGroups->front().manualAudioOffsetSeconds;
    QPushButton* manual = panel->methodButtons()[2];
    EXPECT_EQ(testing::shownText(manual), "Manual");
    ASSERT_TRUE(press(manual));
    EXPECT_EQ(shownLabel(panel, QStringLiteral("Sync method description")),
              "Use the sync anchor + arrow keys to set offset manually");
    EXPECT_EQ(controller().undoManager.undoActionName(), "Change Sync Method");
    EXPECT_EQ(controller().syncGroups->front().manualAudioOffsetSeconds, offset);
    EXPECT_EQ(shownLabel(shownCard(inspector, QStringLiteral("Sync Match")), QStringLiteral("Method")), "Manual");

    // A suffix starting with "_" is put on without a blank.
    group = controller().syncGroups->front();
    group.generateNativeMOSClip = true;
    group.nativeMOSNameSuffix = "_{fps}";
    controller().syncGroups.set({group});
    EXPECT_EQ(nameLines(), QStringList{"Name: A001_120"});
}

// ---- Loudness -------------------------------------------------------------------------------

TEST_F(InspectorPanelsTest, LoudnessPanelPredictsFromThePresetAndWarnsOfClipping) {
    struct Case {
        const char* preset;
        double measured;
        std::optional<double> gain;  // none: the automatic gain
        const char* gainText;
        const char* predicted;
        bool onTarget;
        bool clipping;
    };
    const Case cases[] = {
        {"Documentary", -40, {}, "+13.0 dB", "Predicted: -27.0 LUFS", true, true},
        {"Cinematic", -30, {}, "+7.0 dB", "Predicted: -27.0 LUFS", true, false},
        {"cinematic", -29.25, {}, "+4.5 dB", "Predicted: -27.0 LUFS", true, false},  // lower case: Drama
        {"Documentary", -40, 12.0, "+12.0 dB", "Predicted: -28.0 LUFS", false, false},
        {"Documentary", -40, 12.1, "+12.1 dB", "Predicted: -27.9 LUFS", true, true},
        {"Documentary", -40, 14.0, "+14.0 dB", "Predicted: -26.0 LUFS", false, true},
    };
    auto group = addGroup();
    InspectorView inspector(controller(), services_->controllerBridge(), *defaults_);
    inspector.setGroup(group.id);
    ASSERT_NO_FATAL_FAILURE(show(inspector));
    const QString predicted = QStringLiteral("Predicted loudness");
    // The warning and the notice, each a line of the panel's own words.
    const auto showsLineStarting = [](QWidget* panel, const QString& start) {
        const QStringList texts = shownLabels(panel);
        return std::any_of(texts.begin(), texts.end(), [&](const QString& text) { return text.startsWith(start); });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.preset) + " " + c.gainText);
        defaults_->set("smartAudio.preset", c.preset);
        group.measuredLUFS = c.measured;
        controller().syncGroups.set({group});
        if (c.gain) {
            controller().setMasterGain(group.id, *c.gain, false);
        } else {
            controller().resetMasterGain(group.id);
        }
        inspector.setGroup(group.id);
        QApplication::processEvents();
        QWidget* panel = shownCard(inspector, QStringLiteral("Smart Audio Loudness"));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(shownLabel(panel, QStringLiteral("Master Gain value")), c.gainText);
        EXPECT_EQ(shownLabel(panel, predicted), c.predicted);
        // Green on the target, yellow off it.
        const QColor onTarget = design_kit::DS::statusOK();
        const QColor offTarget = design_kit::DS::statusWarning();
        EXPECT_TRUE(drawnIn(panel, predicted, c.onTarget ? onTarget : offTarget));
        EXPECT_FALSE(drawnIn(panel, predicted, c.onTarget ? offTarget : onTarget));
        EXPECT_EQ(showsLineStarting(panel, QStringLiteral("Master Gain > +12 dB \u2014 risk of clipping.")), c.clipping);
        EXPECT_EQ(testing::findShown(panel, QStringLiteral("Reset to auto")) != nullptr, c.gain.has_value());
        EXPECT_TRUE(showsLineStarting(panel, QStringLiteral("Smart Audio is using estimated values.")));
    }
    defaults_->set("smartAudio.preset", "Drama");
    inspector.setGroup(group.id);
    QApplication::processEvents();
    QWidget* panel = shownCard(inspector, QStringLiteral("Smart Audio Loudness"));
    ASSERT_NE(panel, nullptr);
    QStringList rows;
    for (const char* row : {"Source", "Preset", "Target"}) rows << shownLabel(panel, QString::fromLatin1(row));
    EXPECT_EQ(rows, (QStringList{"-40 LUFS", "Drama  \u00b7  VI 40  L 25  U 25", "-27 LUFS"}));
}

TEST_F(InspectorPanelsTest, MovingTheGainIsAnUndoStepAndResetReturnsToAuto) {
    auto group = addGroup();
    group.measuredLUFS = -30;
    defaults_->set("smartAudio.preset", "Cinematic");
    controller().syncGroups.set({group});
    controller().resetMasterGain(group.id);
    InspectorView inspector(controller(), services_->controllerBridge(), *defaults_);
    inspector.setGroup(group.id);
    ASSERT_NO_FATAL_FAILURE(show(inspector));
    LoudnessPanel* panel = inspector.loudnessPanel();
    const QString gain = QStringLiteral("Master Gain value");
    // The automatic gain reads in the secondary text colour, a gain set by hand in the accent.
    const QColor automatic = design_kit::color::textSecondary();
    const QColor byHand = design_kit::color::accent();
    EXPECT_TRUE(drawnIn(panel, gain, automatic));
    EXPECT_FALSE(drawnIn(panel, gain, byHand));

    // The handle taken and let go where it is, then one step up with the arrow key.
    QSlider* slider = panel->gainSlider();
    ASSERT_TRUE(testing::scrollIntoView(slider));
    ASSERT_TRUE(testing::click(slider, testing::sliderHandleCentre(slider)));
    testing::pressKey(slider, Qt::Key_Right);
    EXPECT_EQ(controller().undoManager.undoActionName(), "Set Master Gain");
    EXPECT_EQ(shownLabel(panel, gain), "+7.1 dB");
    EXPECT_FALSE(controller().syncGroups->front().masterGainAuto);
    EXPECT_TRUE(drawnIn(panel, gain, byHand));
    EXPECT_FALSE(drawnIn(panel, gain, automatic));
    QWidget* reset = testing::findShown(panel, QStringLiteral("Reset to auto"));
    ASSERT_NE(reset, nullptr);

    ASSERT_TRUE(press(reset));
    EXPECT_EQ(controller().undoManager.undoActionName(), "Reset Master Gain");
    EXPECT_EQ(shownLabel(panel, gain), "+7.0 dB");
    EXPECT_EQ(testing::findShown(panel, QStringLiteral("Reset to auto")), nullptr);
    EXPECT_TRUE(drawnIn(panel, gain, automatic));
}

// Dragged with the inspector scrolled down to it, the gain slider stays under the mouse: the cards
// built afresh for each new gain leave the scroll position where the person put it.
TEST_F(InspectorPanelsTest, DraggingTheGainKeepsTheInspectorScrolledWhereItWas) {
    auto inspectorOwner = showMeasuredClipInAShortInspector();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(inspectorOwner.get()));
    InspectorView& inspector = *inspectorOwner;
    QScrollBar* bar = inspector.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    QSlider* slider = inspector.loudnessPanel()->gainSlider();
    // Scrolled down with the wheel as far as the slider still shows: the most the cards below it
    // can be scrolled while it is dragged.
    ASSERT_TRUE(testing::scrollIntoView(slider));
    const auto sliderShows = [&] {
        return inspector.viewport()->rect().contains(QRect(slider->mapTo(inspector.viewport(), QPoint(0, 0)), slider->size()));
    };
    for (int turn = 0; turn < 100 && bar->value() < bar->maximum(); ++turn) {
        testing::wheel(bar, testing::centreOf(bar), QPoint(0, -120));
        if (!sliderShows()) {
            testing::wheel(bar, testing::centreOf(bar), QPoint(0, 120));
            break;
        }
    }
    ASSERT_TRUE(sliderShows());
    const int scrolled = bar->value();
    ASSERT_GT(scrolled, 0);
    const QPoint sliderOnScreen = slider->mapToGlobal(QPoint(0, 0));
    const QPoint handle = testing::sliderHandleCentre(slider);
    ASSERT_TRUE(testing::reachable(slider, handle));

    // The handle taken and moved right a few pixels at a time, through the window.
    QWindow* window = inspector.windowHandle();
    ASSERT_NE(window, nullptr);
    const QPoint start = slider->mapTo(&inspector, handle);
    QTest::mousePress(window, Qt::LeftButton, {}, start);
    for (int step = 1; step <= 4; ++step) {
        QTest::mouseMove(window, start + QPoint(3 * step, 0));
        QCoreApplication::processEvents();
        EXPECT_EQ(bar->value(), scrolled) << "step " << step;
        EXPECT_EQ(slider->mapToGlobal(QPoint(0, 0)), sliderOnScreen) << "step " << step;
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(12, 0));
    QCoreApplication::processEvents();
    EXPECT_FALSE(controller().syncGroups->front().masterGainAuto);
    EXPECT_EQ(bar->value(), scrolled);
    // "Reset to auto" beside the prediction leaves the cards as wide as the column.
    ASSERT_NE(testing::findShown(inspector.loudnessPanel(), QStringLiteral("Reset to auto")), nullptr);
    EXPECT_LE(inspector.widget()->width(), inspector.viewport()->width());
}

// The wheel that scrolls the inspector scrolls on when the gain slider passes under the pointer:
// a person reading the cards does not set the gain by scrolling past it.
TEST_F(InspectorPanelsTest, ScrollingOverTheGainSliderScrollsTheInspectorAndLeavesTheGain) {
    auto inspectorOwner = showMeasuredClipInAShortInspector();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(inspectorOwner.get()));
    InspectorView& inspector = *inspectorOwner;
    QSlider* slider = inspector.loudnessPanel()->gainSlider();
    inspector.ensureWidgetVisible(slider, 0, 200);
    QCoreApplication::processEvents();
    QScrollBar* bar = inspector.verticalScrollBar();
    const int scrolled = bar->value();
    ASSERT_GT(scrolled, 0);
    const QString gain = shownLabel(inspector.loudnessPanel(), QStringLiteral("Master Gain value"));
    ASSERT_FALSE(gain.isEmpty());
    const QString undo = QString::fromStdString(controller().undoManager.undoActionName());

    // Left unaccepted by the slider, a turn of the wheel over it goes on to the scroll area, as
    // every wheel turn the slider does not take does: one notch up, then one down where the
    // slider has come to lie.
    for (const int notch : {120, -120}) {
        const int before = bar->value();
        ASSERT_TRUE(testing::inSight(slider)) << notch;
        testing::wheel(slider, slider->rect().center(), QPoint(0, notch));
        if (notch > 0) {
            EXPECT_LT(bar->value(), before) << "the inspector did not scroll up";
        } else {
            EXPECT_GT(bar->value(), before) << "the inspector did not scroll down";
        }
        EXPECT_EQ(shownLabel(inspector.loudnessPanel(), QStringLiteral("Master Gain value")), gain) << notch;
    }
    EXPECT_TRUE(controller().syncGroups->front().masterGainAuto);
    EXPECT_EQ(testing::findShown(inspector.loudnessPanel(), QStringLiteral("Reset to auto")), nullptr);
    EXPECT_EQ(QString::fromStdString(controller().undoManager.undoActionName()), undo);
}

// ---- Rows and cards -------------------------------------------------------------------------

TEST(InspectorRowsTest, CodecNamesAndMoreBlocks) {
    const std::pair<QString, QString> codecs[] = {{"apch", "ProRes 422 HQ (apch)"},
                                                  {"APCH", "ProRes 422 HQ (APCH)"},
                                                  {"hev1", "H.265 / HEVC (hev1)"},
                                                  {"xyz1", "xyz1"},
                                                  {"", "Unknown"}};
    for (const auto& [code, name] : codecs) EXPECT_EQ(humanReadableCodec(code), name);

    korvel::MediaAsset video(korvel::Uuid::random(), "/media/A001C003.mov", korvel::AssetKind::video);
    video.frameRate = 25;
    video.sensorFrameRate = 120;
    video.projectFrameRate = 24;
    video.width = 3840;
    EXPECT_TRUE(moreVideoRows(video).empty());  // offspeed, no date, no full dimensions
    video.sensorFrameRate.reset();
    EXPECT_EQ(moreVideoRows(video), (InspectorRowList{{"Frame Rate", "25 fps"}, {"Path", "/media/A001C003.mov"}}));
    video.frameRate = 29.97;
    video.height = 2160;
    EXPECT_EQ(moreVideoRows(video), (InspectorRowList{{"Dimensions", "3840 \u00d7 2160"},
                                                      {"Frame Rate", "29.97 fps"},
                                                      {"Path", "/media/A001C003.mov"}}));

    korvel::MediaAsset audio(korvel::Uuid::random(), "/media/T01.wav", korvel::AssetKind::audio);
    audio.ixmlData = korvel::IXMLData{};
    audio.ixmlData->scene = "12A";
    audio.ixmlData->take = "3";
    EXPECT_TRUE(moreAudioRows(audio).empty());  // scene and take belong to the file's own rows
    audio.sampleRate = 48000.0;
    audio.ixmlData->circled = "TRUE";
    audio.ixmlData->tape = "";
    EXPECT_EQ(moreAudioRows(audio), (InspectorRowList{{"Sample Rate", "48000 Hz"},
                                                      {"Circled", "yes (recordist marked as keeper)"},
                                                      {"Path", "/media/T01.wav"}}));
}

TEST_F(InspectorPanelsTest, AudioFilesAndSyncMatchShowHowTheMatchWasMade) {
    auto group = addGroup();
    InspectorView inspector(controller(), services_->controllerBridge(), *defaults_);
    inspector.setGroup(group.id);
    ASSERT_NO_FATAL_FAILURE(show(inspector));
    auto badges = [&] {
        QStringList texts;
        QApplication::processEvents();
        QWidget* card = shownCard(inspector, "Audio Files");
        if (card == nullptr) return QStringList{"(no card)"};
        for (QLabel* label : card->findChildren<QLabel*>())
            if (label->isVisible() && label->accessibleName() == "Match badge") texts << testing::shownText(label);
        return texts;
    };
    auto buttons = [&](const QString& title) {
        QStringList texts;
        QApplication::processEvents();
        QWidget* card = shownCard(inspector, title);
        if (card == nullptr) return QStringList{"(no card)"};
        for (QPushButton* button : card->findChildren<QPushButton*>())
            if (button->isVisible()) texts << drawnLine(button) + (button->isEnabled() ? "" : " (off)");
        return texts;
    };
    const auto syncRow = [&](const QString& caption) {
        QApplication::processEvents();
        QWidget* card = shownCard(inspector, QStringLiteral("Sync Match"));
        return card ? readLabel(card, caption) : QStringLiteral("(no card)");
    };
    struct Case {
        korvel::MatchStatus status;
        QStringList badges;
        QStringList syncButtons;
        const char* shownStatus;
    };
    const Case cases[] = {
        {korvel::MatchStatus::ambiguous(2), {"Primary", "Alt 1"}, {"Keep all 2 audio files", "Re-sync this clip"},
         "Ambiguous (2)"},
        {korvel::MatchStatus::splitRecording(2), {"Part 1", "Part 2"}, {"Re-sync this clip"}, "Split Recording (2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shownStatus);
        group.matchStatus = c.status;
        controller().syncGroups.set({group});
        inspector.setGroup(group.id);
        EXPECT_EQ(badges(), c.badges);
        EXPECT_EQ(buttons("Sync Match"), c.syncButtons);
        EXPECT_EQ(syncRow(QStringLiteral("Status")), c.shownStatus);
    }
    // A nudge of exactly 0.0001 s is no nudge.
    for (const auto& [nudge, shown] : {std::pair{0.0001, false}, std::pair{0.00011, true}, std::pair{0.12, true}}) {
        group.manualAudioOffsetSeconds = nudge;
        controller().syncGroups.set({group});
        EXPECT_EQ(!syncRow(QStringLiteral("Manual Nudge")).isEmpty(), shown) << nudge;
    }
    // 0.12 s at 25 fps is three frames.
    EXPECT_EQ(syncRow(QStringLiteral("Manual Nudge")), "+3f");

    group.isLocked = true;
    group.matchStatus = korvel::MatchStatus::ambiguous(2);
    controller().syncGroups.set({group});
    EXPECT_EQ(buttons("Sync Match"), (QStringList{"Keep all 2 audio files (off)", "Re-sync this clip (off)"}));
    EXPECT_TRUE(buttons("Video").isEmpty());  // no remove-video button
    ASSERT_NE(shownCard(inspector, "Audio Files"), nullptr);
    for (QToolButton* button : shownCard(inspector, "Audio Files")->findChildren<QToolButton*>()) {
        if (button->isVisible()) {
            EXPECT_NE(testing::accessibleName(button), "Remove audio match");
        }
    }

    // Clearing imported metadata stays possible on a locked clip.
    group.aleMetadata = std::map<std::string, std::string>{{"Scene", "12A"}, {"Lens", "50mm"}};
    controller().syncGroups.set({group});
    EXPECT_EQ(buttons("Set Metadata (ALE)"), QStringList{"Clear ALE metadata"});
    ASSERT_NE(shownCard(inspector, "Set Metadata (ALE)"), nullptr);
    ASSERT_TRUE(press(testing::findShown(shownCard(inspector, "Set Metadata (ALE)"),
                                         QStringLiteral("Clear ALE metadata"))));
    EXPECT_EQ(controller().undoManager.undoActionName(), "Clear ALE Metadata");
    QApplication::processEvents();
    EXPECT_EQ(shownCard(inspector, "Set Metadata (ALE)"), nullptr);
}

// An ambiguous clip's Keep all button, clicked, keeps both recordings: the status reads Manual,
// the button is gone, both files stay listed, and one undo brings the question back.
TEST_F(InspectorPanelsTest, KeepAllKeepsEveryRecordingOfAnAmbiguousClip) {
    auto group = addGroup();
    group.matchStatus = korvel::MatchStatus::ambiguous(2);
    controller().syncGroups.set({group});
    InspectorView inspector(controller(), services_->controllerBridge(), *defaults_);
    inspector.resize(320, 700);
    inspector.setGroup(group.id);
    inspector.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&inspector));
    auto keep = [&]() -> QWidget* {
        QWidget* card = shownCard(inspector, QStringLiteral("Sync Match"));
        return card ? testing::findShown(card, QStringLiteral("Keep all 2 audio files")) : nullptr;
    };
    ASSERT_NE(keep(), nullptr);
    EXPECT_EQ(drawnLine(keep()), "Keep all 2 audio files");
    ASSERT_TRUE(press(keep()));
    ASSERT_TRUE(testing::waitUntil([&] { return keep() == nullptr; }, 5));
    const auto status = [&] {
        QApplication::processEvents();
        QWidget* card = shownCard(inspector, QStringLiteral("Sync Match"));
        return card ? readLabel(card, QStringLiteral("Status")) : QStringLiteral("(no card)");
    };
    EXPECT_EQ(status(), "Manual");
    EXPECT_EQ(controller().syncGroups->front().audioMatches.size(), 2u);
    QStringList files;
    // The file names are labels cut to their width, named "Audio file".
    ASSERT_NE(shownCard(inspector, QStringLiteral("Audio Files")), nullptr);
    for (QLabel* label : shownCard(inspector, QStringLiteral("Audio Files"))->findChildren<QLabel*>())
        if (label->isVisible() && label->accessibleName() == QStringLiteral("Audio file"))
            files << testing::shownText(label);
    EXPECT_EQ(files, (QStringList{"T01.wav", "T02.wav"}));
    controller().undo();
    ASSERT_TRUE(testing::waitUntil([&] { return keep() != nullptr; }, 5));
    EXPECT_EQ(status(), "Ambiguous (2)");
}

TEST_F(InspectorPanelsTest, MosButtonTogglesTheStatusAsUndoSteps) {
    korvel::MediaAsset video(korvel::Uuid::random(), "/media/A002C001.mov", korvel::AssetKind::video);
    korvel::SyncGroup group(korvel::Uuid::random(), video, {}, korvel::MatchStatus::unmatched());
    controller().syncGroups.set({group});
    InspectorView inspector(controller(), services_->controllerBridge(), *defaults_);
    inspector.setGroup(group.id);
    ASSERT_NO_FATAL_FAILURE(show(inspector));
    auto mosButton = [&]() -> QPushButton* {
        QWidget* card = shownCard(inspector, "Audio (none \u2014 MOS)");
        return card ? card->findChild<QPushButton*>() : nullptr;
    };
    ASSERT_NE(mosButton(), nullptr);
    EXPECT_EQ(testing::shownText(mosButton()), "Mark as intentional MOS");
    ASSERT_TRUE(press(mosButton()));
    EXPECT_EQ(controller().syncGroups->front().matchStatus, korvel::MatchStatus::mos());
    EXPECT_EQ(testing::shownText(mosButton()), "Marked as MOS \u2014 click to unmark");
    EXPECT_EQ(controller().undoManager.undoActionName(), "Toggle MOS");
    controller().undo();
    EXPECT_EQ(testing::shownText(mosButton()), "Mark as intentional MOS");
}

TEST_F(InspectorPanelsTest, ClipNameFieldPickupAndExclusionEditTheGroup) {
    const auto group = addGroup();
    InspectorView inspector(controller(), services_->controllerBridge(), *defaults_);
    inspector.setGroup(group.id);
    ASSERT_NO_FATAL_FAILURE(show(inspector));
    ClipNameSection* clip = inspector.clipSection();
    const QString automatic = clip->nameField()->text();
    EXPECT_FALSE(shows(clip->clearButton()));
    EXPECT_FALSE(shows(clip->scenePickupButton()));  // no iXML scene and take

    ASSERT_TRUE(press(clip->nameField()));
    testing::pressKey(clip->nameField(), Qt::Key_A, Qt::ControlModifier);
    testing::type(clip->nameField(), QStringLiteral("Hero  "));
    EXPECT_EQ(controller().syncGroups->front().manualClipName, std::optional<std::string>("Hero"));
    EXPECT_TRUE(shows(clip->clearButton()));
    EXPECT_EQ(readLabel(clip, QStringLiteral("Final FCP name")), "Final FCP name: Hero");
    EXPECT_EQ(hoverTooltip(clip->clearButton()), "Clear override \u2014 fall back to auto-naming (Hero)");

    EXPECT_EQ(chipLook(clip->pickupChip()), "plain");
    EXPECT_EQ(chipLook(clip->excludeChip()), "plain");
    ASSERT_TRUE(press(clip->pickupChip()));
    EXPECT_EQ(readLabel(clip, QStringLiteral("Final FCP name")), "Final FCP name: Hero PU");
    EXPECT_EQ(chipLook(clip->pickupChip()), "selected");
    EXPECT_EQ(controller().undoManager.undoActionName(), "Toggle Pickup");
    ASSERT_TRUE(press(clip->excludeChip()));
    EXPECT_TRUE(controller().syncGroups->front().isExcludedFromExport);
    EXPECT_EQ(chipLook(clip->excludeChip()), "selected");

    ASSERT_TRUE(press(clip->clearButton()));
    EXPECT_FALSE(controller().syncGroups->front().manualClipName.has_value());
    EXPECT_EQ(clip->nameField()->text(), automatic);
    EXPECT_FALSE(shows(clip->clearButton()));
}

// Attaching a file from outside the session goes through this desktop's file chooser, and the
// menu and its tooltip say so in this desktop's words.
TEST_F(InspectorPanelsTest, AttachAudioOffersTheFileChooserInThisDesktopsWords) {
    const auto group = addGroup();
    InspectorView inspector(controller(), services_->controllerBridge(), *defaults_);
    inspector.setGroup(group.id);
    ASSERT_NO_FATAL_FAILURE(show(inspector));
    QToolButton* attach = nullptr;
    for (auto* button : inspector.findChildren<QToolButton*>())
        if (button->accessibleName() == QStringLiteral("Attach audio")) attach = button;
    ASSERT_NE(attach, nullptr);
    ASSERT_TRUE(testing::scrollIntoView(attach));
    const QStringList items = testing::menuButtonItems(attach);
    ASSERT_FALSE(items.isEmpty()) << "no menu dropped down";
    EXPECT_EQ(items.last(), QStringLiteral("Choose audio file\u2026"));
    const QString tip = hoverTooltip(attach);
    EXPECT_TRUE(tip.endsWith(QStringLiteral("the file chooser is only for files outside that."))) << tip.toStdString();
    EXPECT_FALSE((items.join('\n') + tip).contains(QStringLiteral("Finder")));
}

TEST_F(InspectorPanelsTest, FinalNameCarriesTheCameraLetterUnderEverySeparator) {
    // Two cameras on take 1 of scene 12A form one cluster whatever separator joins scene and
    // take, so each is exported with its camera letter; the inspector names it the same way.
    std::vector<korvel::SyncGroup> groups;
    for (const char* camera : {"A001C004.mov", "B001C004.mov"}) {
        korvel::SyncGroup group = addGroup();
        group.video = korvel::MediaAsset(korvel::Uuid::random(), std::string("/media/") + camera,
                                         korvel::AssetKind::video);
        group.audioMatches.front().audio.ixmlData = korvel::IXMLData{};
        group.audioMatches.front().audio.ixmlData->scene = "12A";
        group.audioMatches.front().audio.ixmlData->take = "1";
        groups.push_back(group);
    }
    controller().syncGroups.set(groups);
    const struct {
        const char* separator;
        const char* cameraA;
        const char* cameraB;
    } cases[] = {{"-", "12A-1 Cam A", "12A-1 Cam B"},
                 {"_", "12A_1 Cam A", "12A_1 Cam B"},
                 {".", "12A.1 Cam A", "12A.1 Cam B"},
                 {" ", "12A 1 Cam A", "12A 1 Cam B"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.separator);
        defaults_->set("namingSeparator", std::string(c.separator));
        InspectorView inspector(controller(), services_->controllerBridge(), *defaults_);
        inspector.setGroup(groups[0].id);
        ASSERT_NO_FATAL_FAILURE(show(inspector));
        const QString finalName = QStringLiteral("Final FCP name");
        EXPECT_EQ(readLabel(&inspector, finalName), QStringLiteral("Final FCP name: %1").arg(c.cameraA));
        EXPECT_EQ(inspector.clipSection()->nameField()->placeholderText(), c.cameraA);
        inspector.setGroup(groups[1].id);
        EXPECT_EQ(readLabel(&inspector, finalName), QStringLiteral("Final FCP name: %1").arg(c.cameraB));
    }

    // A name typed over the derived one keeps the camera letter too.
    InspectorView inspector(controller(), services_->controllerBridge(), *defaults_);
    ClipNameSection* clip = inspector.clipSection();
    inspector.setGroup(groups[0].id);
    ASSERT_NO_FATAL_FAILURE(show(inspector));
    ASSERT_TRUE(press(clip->nameField()));
    testing::pressKey(clip->nameField(), Qt::Key_A, Qt::ControlModifier);
    testing::type(clip->nameField(), QStringLiteral("Hero"));
    EXPECT_EQ(readLabel(&inspector, QStringLiteral("Final FCP name")), "Final FCP name: Hero Cam A");
}

TEST_F(InspectorPanelsTest, ScenePickupIsOfferedOnlyWithSceneAndTake) {
    // Takes 2 to 4 of scene 12A; the button pressed on take 3 marks takes 3 and 4.
    std::vector<korvel::SyncGroup> groups;
    for (const char* take : {"2", "3", "4"}) {
        korvel::SyncGroup group = addGroup();
        group.audioMatches.front().audio.ixmlData = korvel::IXMLData{};
        group.audioMatches.front().audio.ixmlData->scene = "12A";
        group.audioMatches.front().audio.ixmlData->take = take;
        groups.push_back(group);
    }
    groups.back().audioMatches.front().audio.ixmlData->take.reset();
    controller().syncGroups.set(groups);
    InspectorView inspector(controller(), services_->controllerBridge(), *defaults_);
    ClipNameSection* clip = inspector.clipSection();
    inspector.setGroup(groups[2].id);
    ASSERT_NO_FATAL_FAILURE(show(inspector));
    EXPECT_FALSE(shows(clip->scenePickupButton()));  // no take

    groups.back().audioMatches.front().audio.ixmlData->take = "4";
    controller().syncGroups.set(groups);
    inspector.setGroup(groups[1].id);
    ASSERT_TRUE(shows(clip->scenePickupButton()));
    EXPECT_EQ(chipLook(clip->pickupChip()), "plain");
    EXPECT_EQ(hoverTooltip(clip->scenePickupButton()),
              "Mark every higher-numbered take in scene 12A (current take 3) as Pickup. You can un-pick individual "
              "takes afterwards.");
    ASSERT_TRUE(press(clip->scenePickupButton()));
    EXPECT_EQ(controller().undoManager.undoActionName(), "Mark Scene Pickups");
    std::vector<bool> pickups;
    for (const auto& group : *controller().syncGroups) pickups.push_back(group.isPickup);
    EXPECT_EQ(pickups, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(chipLook(clip->pickupChip()), "selected");
}

}  // namespace inspector_testing
}  // namespace korvel::app

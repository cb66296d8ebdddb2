// The developer tab and the Smart Audio calibration run from it.
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "shell/app_services.h"
#include "settings/calibration_panel.h"
#include "core/services/models/model_manager.h"
#include "core/services/models/model_storage.h"
#include "core/services/probe/probe_cache.h"
#include "core/utilities/app_storage_helper.h"
#include "design_kit/glass_section.h"
#include "design_kit/theme.h"
#include "settings/settings_tabs.h"
#include "settings/settings_view.h"
#include "models_store/download_server.h"
#include "support/app_fixture.h"
#include "support/probed_media.h"
#include "support/user_input.h"

namespace fs = std::filesystem;

namespace korvel::app {

namespace developer_test {

class DeveloperTabTest : public ::testing::Test {
  protected:
    void SetUp() override { services_ = testing::makeServices(folders_, defaults_); }
    void TearDown() override { services_.reset(); }

    testing::XdgFolders folders_;
    std::unique_ptr<korvel::UserDefaults> defaults_;
    std::unique_ptr<AppServices> services_;
};

QStringList sectionTitles(QWidget* tab) {
    QStringList titles;
    for (auto* section : tab->findChildren<design_kit::GlassSection*>(Qt::FindDirectChildrenOnly))
        if (section->isVisibleTo(tab)) titles << section->title();
    return titles;
}

TEST_F(DeveloperTabTest, DeveloperModeShowsTheExperimentalExportBetweenDeveloperAndCaches) {
    std::unique_ptr<QWidget> tab(makeDeveloperTab(*services_));
    tab->resize(900, 1200);
    tab->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tab.get()));
    EXPECT_EQ(sectionTitles(tab.get()), (QStringList{QStringLiteral("Developer"), QStringLiteral("Caches"),
                                                     QStringLiteral("Smart Audio Calibration")}));
    QCheckBox* mode = nullptr;
    for (auto* box : tab->findChildren<QCheckBox*>())
        if (box->text() == QStringLiteral("Show experimental features")) mode = box;
    ASSERT_NE(mode, nullptr);
    ASSERT_TRUE(testing::click(mode));
    EXPECT_TRUE(defaults_->boolValue("developerMode"));
    EXPECT_EQ(sectionTitles(tab.get()),
              (QStringList{QStringLiteral("Developer"), QStringLiteral("Experimental Export"), QStringLiteral("Caches"),
                           QStringLiteral("Smart Audio Calibration")}));
    ASSERT_TRUE(testing::click(mode));
    EXPECT_FALSE(defaults_->boolValue("developerMode"));
    EXPECT_EQ(sectionTitles(tab.get()).size(), 3);
    // The cache size arrives from the background; an empty caches folder shows zero.
    auto* size = tab->findChild<QLabel*>(QStringLiteral("cacheSize"));
    ASSERT_TRUE(testing::waitUntil([&] { return size->text() == QStringLiteral("Zero KB"); }, 10));
}

// "Clear Caches" empties the probe results the running application holds as well as the file,
// so the next write does not bring them back.
TEST_F(DeveloperTabTest, ClearCachesLeavesNoProbeResultToWriteBack) {
    const fs::path media = folders_.root() / "A001.wav";
    std::ofstream(media, std::ios::binary) << "0123456789";
    korvel::ProbeCache& probes = services_->probeCache();
    korvel::MediaAsset asset(korvel::Uuid::random(), media, korvel::AssetKind::audio);
    asset.durationSeconds = 1.5;
    probes.store(asset);
    probes.flush();
    const fs::path file = korvel::AppStorageHelper::probeCacheDirectory() / korvel::ProbeCache::fileName;
    ASSERT_TRUE(fs::exists(file));

    std::unique_ptr<QWidget> tab(makeDeveloperTab(*services_));
    tab->resize(900, 1200);
    tab->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tab.get()));
    QPushButton* clear = nullptr;
    for (auto* button : tab->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Clear Caches")) clear = button;
    ASSERT_NE(clear, nullptr);
    ASSERT_TRUE(testing::click(clear));
    ASSERT_TRUE(testing::waitUntil(
        [&] { return clear->isEnabled() && clear->text() == QStringLiteral("Clear Caches"); }, 30));

    EXPECT_FALSE(probes.lookup(media).has_value());
    probes.flush();
    EXPECT_FALSE(fs::exists(file) && korvel::ProbeCache(file).lookup(media).has_value())
        << "the cleared probe result was written back";
}

TEST(CalibrationDeltas, TextAndColourFollowTheExactMagnitude) {
    EXPECT_EQ(calibrationDeltaText(0.35), QStringLiteral("+0.35"));
    EXPECT_EQ(calibrationDeltaText(-7.1), QStringLiteral("-7.10"));
    EXPECT_EQ(calibrationDeltaText(INFINITY), QStringLiteral("—"));
    EXPECT_EQ(calibrationDeltaText(0.996), QStringLiteral("+1.00"));
    EXPECT_EQ(calibrationDeltaColor(0.996), design_kit::DS::textActive());
    EXPECT_EQ(calibrationDeltaColor(0.99), design_kit::DS::textActive());
    EXPECT_EQ(calibrationDeltaColor(1.0), design_kit::DS::statusWarning());
    EXPECT_EQ(calibrationDeltaColor(5.99), design_kit::DS::statusWarning());
    EXPECT_EQ(calibrationDeltaColor(6.0), design_kit::DS::statusError());
    EXPECT_EQ(calibrationDeltaColor(-6.0), design_kit::DS::statusError());
    EXPECT_EQ(calibrationDeltaColor(INFINITY), design_kit::DS::statusError());
}

TEST_F(DeveloperTabTest, ACalibrationRunBuildsMeasuresAndSaves) {
    CalibrationPanel panel(services_->executor(), *defaults_);
    std::vector<fs::path> revealed;
    const fs::path bounced = folders_.root() / "bounced";
    fs::create_directories(bounced);
    panel.setChoosers({.inputAudio = [](QWidget*) { return std::optional<fs::path>(); },
                       .bouncedFolder = [&](QWidget*) { return std::optional<fs::path>(bounced); },
                       .reveal = [&](const fs::path& file) { revealed.push_back(file); }});
    EXPECT_EQ(panel.buildButton()->text(), QStringLiteral("Build matrix"));
    panel.chooseBouncedFolder();
    EXPECT_TRUE(panel.measureButton()->isVisibleTo(&panel));
    EXPECT_FALSE(panel.measureButton()->isEnabled());  // no source figures yet

    panel.buildMatrix();
    EXPECT_EQ(panel.buildButton()->text(), QStringLiteral("Building…"));
    EXPECT_FALSE(panel.buildButton()->isEnabled());
    ASSERT_TRUE(testing::waitUntil([&] { return !panel.isBuildingMatrix(); }, 300));
    ASSERT_FALSE(panel.matrixError().has_value()) << panel.matrixError()->toStdString();
    EXPECT_TRUE(panel.hasMatrixOnDisk());
    EXPECT_EQ(panel.buildButton()->text(), QStringLiteral("Rebuild matrix"));
    const fs::path document = korvel::AppStorageHelper::calibrationDirectory() / "KorvelSyncCalibration.fcpxml";
    EXPECT_EQ(revealed, std::vector<fs::path>{document});
    ASSERT_TRUE(panel.sourceInfo().has_value());
    EXPECT_DOUBLE_EQ(panel.sourceInfo()->durationSeconds, 60.0);
    EXPECT_TRUE(panel.measureButton()->isEnabled());

    // A folder without tagged files: an empty measurement, its message and the save offer.
    panel.measureBounced();
    ASSERT_TRUE(testing::waitUntil([&] { return !panel.isMeasuring(); }, 60));
    ASSERT_TRUE(panel.measurement().has_value());
    EXPECT_TRUE(panel.measurement()->measurements.empty());
    EXPECT_EQ(panel.measurementError(),
              QStringLiteral("No files in this folder matched the VI/L/U naming pattern. Make sure FCP exported with "
                             "role-suffixes preserved."));
    EXPECT_TRUE(panel.saveButton()->isVisibleTo(&panel));
    panel.resize(900, 700);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    // The source's figures as the panel shows them, against what ffprobe and ffmpeg's level
    // statistics read of the source file the build wrote: its length, rate, peak and RMS level.
    {
        const fs::path source = korvel::AppStorageHelper::calibrationDirectory() / "calibration_source.wav";
        ASSERT_TRUE(fs::exists(source));
        QString line, levels;
        for (QLabel* label : panel.findChildren<QLabel*>()) {
            if (!label->isVisible()) continue;
            if (label->text().startsWith(QStringLiteral("Source: "))) line = testing::shownText(label);
            if (label->text().startsWith(QStringLiteral("Peak "))) levels = testing::shownText(label);
        }
        const double seconds = std::stod("0" + testing::probed(source, "-show_entries format=duration"));
        const long long tenths = std::llround(seconds * 10);
        EXPECT_EQ(line, QStringLiteral("Source: %1.%2 s @ %3 Hz").arg(tenths / 10).arg(tenths % 10).arg(testing::probedSampleRate(source)));
        // ffmpeg's statistics over every sample of every channel.
        const std::string command = "ffmpeg -hide_banner -nostats -i '" + source.string() +
                                    "' -af astats=measure_perchannel=none -f null - 2>&1";
        double peak = 1, rms = 1;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[512];
            while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
                const std::string text = buffer;
                if (const auto at = text.find("Peak level dB: "); at != std::string::npos) peak = std::stod(text.substr(at + 15));
                if (const auto at = text.find("RMS level dB: "); at != std::string::npos) rms = std::stod(text.substr(at + 14));
            }
            ::pclose(pipe);
        }
        ASSERT_LT(peak, 0.5);
        ASSERT_LT(rms, 0.5);
        const QRegularExpressionMatch shown =
            QRegularExpression(QStringLiteral("^Peak (-?[0-9]+\\.[0-9]) dBFS \u00b7 RMS (-?[0-9]+\\.[0-9]) dBFS$")).match(levels);
        ASSERT_TRUE(shown.hasMatch()) << levels.toStdString();
        EXPECT_NEAR(shown.captured(1).toDouble(), peak, 0.051) << levels.toStdString();
        EXPECT_NEAR(shown.captured(2).toDouble(), rms, 0.051) << levels.toStdString();
    }
    ASSERT_TRUE(testing::click(panel.saveButton()));
    ASSERT_TRUE(testing::waitUntil([&] { return panel.savedCalibration().has_value(); }, 30));
    EXPECT_FALSE(panel.saveButton()->isVisibleTo(&panel));

    // A panel shown again restores the matrix, the saved calibration and the source figures.
    CalibrationPanel again(services_->executor(), *defaults_);
    EXPECT_EQ(again.buildButton()->text(), QStringLiteral("Rebuild matrix"));
    ASSERT_TRUE(testing::waitUntil([&] { return again.sourceInfo() && again.savedCalibration(); }, 60));
    EXPECT_NEAR(again.sourceInfo()->peakDBFS, panel.sourceInfo()->peakDBFS, 0.01);
    EXPECT_NEAR(again.sourceInfo()->rmsDBFS, panel.sourceInfo()->rmsDBFS, 0.01);
}

// The percentage the models tab shows beside a model's download bar, e.g. "25%"; empty when none.
QString shownPercentage(QWidget* tab) {
    static const QRegularExpression percentage(QStringLiteral("^\\d+%$"));
    for (QLabel* label : tab->findChildren<QLabel*>())
        if (label->isVisible() && percentage.match(label->text()).hasMatch()) return label->text();
    return {};
}

// A model's download bar fills with the share of the file that has come in: the server holds
// the transfer at a sixteenth and at a quarter of the file, and at each the bar shows that share
// of its length and the figure beside it the whole percent of it. Cancel, clicked while the
// transfer is held, ends the download with nothing stored.
TEST_F(DeveloperTabTest, TheDownloadBarShowsTheShareOfTheFileReceived) {
    constexpr size_t length = 100'000;
    const std::vector<size_t> stops = {6'250, 25'000};
    korvel::testing::DownloadServer server({{"/model.bin", {200, std::string(length, 'm'), true, 1000, 0, stops}}});
    korvel::ModelInfo entry;
    entry.id = "trial";
    entry.name = "Trial Model";
    entry.description = "A model served from this machine.";
    entry.size = "100 KB";
    entry.downloadURL = server.url("/model.bin");
    entry.expectedSHA256 = std::string(64, '0');
    entry.isWired = true;
    korvel::ModelManager models({entry}, {.allowLoopbackHTTP = true});

    SettingsView view(*services_, nullptr, models);
    view.resize(1000, 1400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(testing::click(view.tabButton(SettingsView::Tab::models)));
    QWidget* tab = view.currentTabWidget();
    QWidget* download = testing::findShown(tab, QStringLiteral("Download Trial Model"));
    ASSERT_NE(download, nullptr);
    ASSERT_TRUE(testing::click(download));

    for (int stop = 0; stop < static_cast<int>(stops.size()); ++stop) {
        const size_t received = stops[static_cast<size_t>(stop)];
        SCOPED_TRACE(received);
        const QString percent = QString::number(received * 100 / length) + QLatin1Char('%');
        ASSERT_TRUE(testing::waitUntil([&] { return server.stopsReached() > stop && shownPercentage(tab) == percent; }, 30))
            << "shown: " << shownPercentage(tab).toStdString();
        const QList<QProgressBar*> bars = tab->findChildren<QProgressBar*>();
        ASSERT_EQ(bars.size(), 1);
        QProgressBar* bar = bars.front();
        EXPECT_TRUE(bar->isVisible());
        const double shown = static_cast<double>(bar->value() - bar->minimum()) / (bar->maximum() - bar->minimum());
        EXPECT_NEAR(shown, static_cast<double>(received) / length, 0.001)
            << bar->value() << " of " << bar->minimum() << "…" << bar->maximum();
        if (stop + 1 < static_cast<int>(stops.size())) server.goOn();
    }
    QWidget* cancel = testing::findShown(tab, QStringLiteral("Cancel download"));
    ASSERT_NE(cancel, nullptr);
    ASSERT_TRUE(testing::click(cancel));
    ASSERT_TRUE(testing::waitUntil([&] { return testing::findShown(tab, QStringLiteral("Download cancelled")); }, 30));
    EXPECT_TRUE(tab->findChildren<QProgressBar*>().isEmpty());
    EXPECT_FALSE(std::filesystem::exists(korvel::ModelStorage::localURL("trial")));
}

}  // namespace developer_test

}  // namespace korvel::app

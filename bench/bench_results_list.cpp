// The results page with 10,000 groups (goals, Release: loaded in under 100 ms, a repaint while
// scrolling under 8 ms). The real results view over a real controller, on the offscreen
// platform at the main window's default size: "load" is the group list arriving from the
// controller up to a painted table; "scroll" moves the table by a third of its height and
// paints it synchronously.
//   bench_results_list [--benchmark_repetitions=N]

#include <QApplication>
#include <QScrollBar>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "shell/app_services.h"
#include "bench_size.h"
#include "shell/controller_bridge.h"
#include "core/controllers/import_controller.h"
#include "core/platform/user_defaults.h"
#include "results/results_table.h"
#include "results/results_view.h"

namespace {

using namespace korvel;

// A day of 10,000 clips: mostly three cameras per take, some MOS and some with issues, with
// timecodes, offspeed rates and metadata so every column has something to paint.
std::vector<SyncGroup> shootingDay(int count) {
    std::vector<SyncGroup> groups;
    groups.reserve(static_cast<std::size_t>(count));
    std::vector<MediaAsset> takes;
    for (int t = 0; t < count / 3 + 1; ++t) {
        MediaAsset take(Uuid::random(), "/shoot/sound/240315_T" + std::to_string(t) + "_12A-" + std::to_string(t) + ".wav",
                        AssetKind::audio);
        take.startTimecode = StartTimecode("10:00:00:00");
        take.durationSeconds = 60;
        take.frameRate = 25;
        takes.push_back(take);
    }
    for (int i = 0; i < count; ++i) {
        MediaAsset video(Uuid::random(), "/shoot/camera/" + std::string(1, char('A' + i % 3)) + "001C" + std::to_string(i) + ".mov",
                         AssetKind::video);
        video.startTimecode = StartTimecode("10:00:05:00");
        video.durationSeconds = 30;
        video.frameRate = 25;
        if (i % 17 == 0) {
            video.sensorFrameRate = 50;
            video.projectFrameRate = 25;
        }
        std::vector<AudioMatch> matches;
        MatchStatus status = MatchStatus::matched();
        if (i % 29 == 0) {
            status = MatchStatus::mos();
        } else if (i % 31 == 0) {
            status = MatchStatus::unmatched();
        } else {
            matches.emplace_back(Uuid::random(), takes[static_cast<std::size_t>(i / 3)], 0, 25);
            if (i % 37 == 0) status = MatchStatus::ambiguous(2);
        }
        SyncGroup group(Uuid::random(), video, std::move(matches), status);
        group.isLocked = i % 5 == 0;
        if (i % 7 == 0) group.aleMetadata = std::map<std::string, std::string>{{"Scene", "12A"}};
        group.manualAudioOffsetSeconds = i % 11 == 0 ? 0.08 : 0;
        groups.push_back(std::move(group));
    }
    return groups;
}

struct Page {
    QTemporaryDir folder;
    std::unique_ptr<UserDefaults> defaults =
        UserDefaults::inMemory(folder.filePath("defaults.json").toStdString(), nlohmann::json::object());
    app::AppServices services{{defaults.get(), std::filesystem::path(folder.filePath("sessions").toStdString())}};
    app::MatchResultsView view{services.controller(), services.controllerBridge()};
    Page() {
        view.resize(1440 - 360, 900);
        view.show();
        QApplication::processEvents();
    }
};

const std::vector<SyncGroup>& tenThousand() {
    static const std::vector<SyncGroup> groups = shootingDay(korvel::bench::sized(10'000, 100));
    return groups;
}

void BM_ResultsListLoad(benchmark::State& state) {
    Page page;
    for (auto _ : state) {
        // The list arrives as a scan hands it over (moved, not copied); copying and freeing
        // ten thousand records is the controller's cost, left out here.
        state.PauseTiming();
        std::vector<SyncGroup> groups = tenThousand();
        state.ResumeTiming();
        page.services.controller().syncGroups.set(std::move(groups));
        page.view.table()->viewport()->repaint();
        state.PauseTiming();
        state.counters["rows"] = static_cast<double>(page.view.model()->rowCount());
        page.services.controller().syncGroups.set({});
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ResultsListLoad)->Unit(benchmark::kMillisecond)->Iterations(korvel::bench::sized(20, 1));

void BM_ResultsListScrollRepaint(benchmark::State& state) {
    Page page;
    page.services.controller().syncGroups.set(tenThousand());
    QApplication::processEvents();
    QScrollBar* bar = page.view.table()->verticalScrollBar();
    const int step = page.view.table()->viewport()->height() / 3;
    for (auto _ : state) {
        int next = bar->value() + step;
        if (next > bar->maximum()) next = 0;
        bar->setValue(next);
        page.view.table()->viewport()->repaint();
    }
}
BENCHMARK(BM_ResultsListScrollRepaint)->Unit(benchmark::kMillisecond)->Iterations(korvel::bench::sized(300, 1));

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

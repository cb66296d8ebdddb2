#include "records/record_fixture.h"

#include <QCursor>
#include <QProcess>
#include <QGuiApplication>
#include <QScreen>

#include "core/tests/support/fixture_ffmpeg.h"
#include "core/controllers/import_controller.h"
#include "import/import_view.h"
#include "import/drop_zone_view.h"
#include "shell/content_view.h"
#include "shell/detail_routing.h"
#include "shell/main_window.h"
#include "detail/group_detail_view.h"
#include "group_list/group_list_pane.h"
#include "playback/player_page.h"
#include "playback/playback_services.h"

namespace korvel::app::testing {

void RecordFixture::SetUp() {
    // A text cursor that blinks would be caught at either phase.
    flashTime_ = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    MainWindowFixture::SetUp();
    window_->resize(MainWindow::defaultSize);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) QCursor::setPos(screen->geometry().bottomRight());
    settle();
}

void RecordFixture::TearDown() {
    MainWindowFixture::TearDown();
    QApplication::setCursorFlashTime(flashTime_);
}

bool RecordFixture::dropSampleDay() {
    ImportView& view = *window_->contentView()->router()->importView();
    const auto folder = [](const char* name) { return QString::fromStdString((sampleShoot() / name).string()); };
    return dropFiles(view.videoZone(), centreOf(view.videoZone()), {folder("camera")}) &&
           dropFiles(view.audioZone(), centreOf(view.audioZone()), {folder("sound")});
}

bool RecordFixture::dropShoot(const std::filesystem::path& shoot) {
    ImportView& view = *window_->contentView()->router()->importView();
    const auto folder = [&](const char* name) { return QString::fromStdString((shoot / name).string()); };
    return dropFiles(view.videoZone(), centreOf(view.videoZone()), {folder("camera")}) &&
           dropFiles(view.audioZone(), centreOf(view.audioZone()), {folder("sound")});
}

bool RecordFixture::scanShootMadeBy(const std::function<bool(const std::filesystem::path&)>& make) {
    madeShoots_ = std::make_unique<QTemporaryDir>();
    if (!madeShoots_->isValid()) return false;
    const std::filesystem::path shoot = std::filesystem::path(madeShoots_->path().toStdString()) / "shoot";
    return make(shoot) && dropShoot(shoot) && scan();
}

bool writeCameraClip(const std::filesystem::path& file, const QString& timecode, const QString& seconds) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("bash"),
                 {QString::fromUtf8(korvel::testing::kFixtureFfmpegScript), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("testsrc2=size=320x180:rate=24000/1001"), QStringLiteral("-t"), seconds,
                  QStringLiteral("-timecode"), timecode, QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
                  QStringLiteral("-q:v"), QStringLiteral("8"), QStringLiteral("-metadata"),
                  QStringLiteral("creation_time=2024-03-15T14:00:00Z"), QString::fromStdString(file.string())});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

bool RecordFixture::scan() {
    ImportView& view = *window_->contentView()->router()->importView();
    if (!click(view.scanButton())) return false;
    const bool done = waitUntil([this] { return *services_->controller().scanState == korvel::ScanState::done; });
    settle(400);
    return done;
}

bool RecordFixture::clickClipRow(const QString& label, int nth) {
    GroupListPane& pane = *window_->contentView()->groupList();
    for (int row = 0; row < pane.model()->rowCount(); ++row) {
        if (pane.model()->entry(row).label != label || nth-- > 0) continue;
        const QModelIndex index = pane.model()->index(row);
        pane.list()->scrollTo(index);
        return click(pane.list()->viewport(), pane.list()->visualRect(index).center());
    }
    return false;
}

QStringList RecordFixture::clipRowLabels() {
    GroupListPane& pane = *window_->contentView()->groupList();
    QStringList labels;
    for (int row = 0; row < pane.model()->rowCount(); ++row) labels << pane.model()->entry(row).label;
    return labels;
}

bool RecordFixture::waitForClipPage() {
    DetailRouter& router = *window_->contentView()->router();
    auto* page = static_cast<GroupDetailView*>(router.pageWidget(Page::groupDetail));
    const bool loaded = page && waitUntil([&] {
        if (router.currentPage() != Page::groupDetail || !page->player().engine().transport.isLoaded.get()) return false;
        auto player = page->player().engine().transport.player.get();
        return player && !PlaybackServices::shared().frameOf(*player).isNull();
    }, 30);
    settle(500);
    return loaded;
}

QWidget* RecordFixture::findShownStarting(QWidget* root, const QString& start) {
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisible()) continue;
        if (shownText(widget).startsWith(start) || accessibleName(widget).startsWith(start)) return widget;
    }
    return nullptr;
}

void RecordFixture::record(const QString& name, const QList<QWidget*>& more, Picture picture) {
    QList<QWidget*> windows{window_.get()};
    windows << more;
    EXPECT_TRUE(matchesKeptRecord(name, windows, picture));
}

}  // namespace korvel::app::testing

#include "playback/multicam_cell.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "activity_spinner.h"
#include "core/playback/cluster_engine_bag.h"
#include "design_kit/fonts.h"
#include "design_kit/icons.h"
#include "design_kit/tokens.h"
#include "playback/missing_media_note.h"
#include "playback/playback_services.h"
#include "playback/video_surface.h"

namespace korvel::app {

namespace dk = design_kit;

static void paintPicture(QPainter& painter, const QRectF& area, const QImage& frame) {
    painter.fillRect(area, Qt::black);
    if (frame.isNull()) return;
    QSizeF fitted = QSizeF(frame.size()).scaled(area.size(), Qt::KeepAspectRatio);
    const QRectF target(area.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, frame);
}

void paintEnginePicture(QPainter& painter, const QRectF& area, korvel::playback::VideoEngine& engine) {
    auto player = engine.transport.player.get();
    paintPicture(painter, area, player ? PlaybackServices::shared().frameOf(*player) : QImage());
}

MulticamCell::MulticamCell(korvel::SyncGroup member, const QString& angleName,
                           std::shared_ptr<korvel::playback::VideoEngine> engine, QWidget* parent)
    : QWidget(parent),
      member_(std::move(member)),
      engine_(std::move(engine)),
      badge_(angleName),
      spinner_(new ActivitySpinner(16, this)),
      missingNote_(new MissingMediaNote(this, 12)),
      repaint_(new QTimer(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(badge_);
    spinner_->setColor(Qt::white);
    // Pictures arrive from the decoder between ticks: look for the next one at the display's
    // pace while a player exists (at the pictures' own pace some would be passed over), and
    // repaint when it has changed.
    repaint_->setTimerType(Qt::PreciseTimer);
    repaint_->setInterval(16);
    connect(repaint_, &QTimer::timeout, this, &MulticamCell::followPicture);
    missingNote_->setAttribute(Qt::WA_TransparentForMouseEvents);
    transport_ = engine_->objectDidChange().subscribe([this](std::string_view field) {
        // Looked at as the clip is loaded, and when playing, stepping or seeking finds a file
        // taken away while it is shown.
        if (field == "isLoading" || field == "mediaGone") showMissingFiles();
        engineChanged();
    });
    showMissingFiles();
    engineChanged();
}

bool MulticamCell::showsPlaceholder() const { return engine_->transport.player.get() == nullptr; }

QLabel* MulticamCell::missingNote() const { return missingNote_; }

void MulticamCell::showMissingFiles() {
    missingNote_->showFor(member_.video.url(),
                          member_.audioMatches.empty() ? std::filesystem::path() : member_.audioMatches.front().audio.url());
}

void MulticamCell::engineChanged() {
    const bool placeholder = showsPlaceholder();
    // A camera whose file is gone will not load: its note says why, not a spinner that turns on.
    spinner_->setVisible(placeholder && missingNote_->isHidden());
    if (placeholder) {
        repaint_->stop();
        picture_ = {};
    } else if (!repaint_->isActive()) {
        repaint_->start();
    }
    update();
}

void MulticamCell::followPicture() {
    auto player = engine_->transport.player.get();
    auto frame = player ? currentFrameOf(*player) : nullptr;
    if (!frame || frame == picture_) return;
    picture_ = std::move(frame);
    update();
}

void MulticamCell::resizeEvent(QResizeEvent*) {
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
}

void MulticamCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // While the next picture is being made the last one stays up.
    paintPicture(painter, rect(), engine_->transport.player.get() ? imageOf(picture_) : QImage());

    // The badge: symbol and name on a dark capsule, 6 points from the top-leading corner.
    const QFont font = dk::systemFont(10, QFont::DemiBold);
    const int textWidth = QFontMetrics(font).horizontalAdvance(badge_);
    const QRectF capsule(6, 6, 6 + 9 + 4 + textWidth + 6, 3 + 14 + 3);
    QPainterPath path;
    path.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.fillPath(path, dk::withOpacity(Qt::black, 0.55));
    painter.drawPixmap(QPointF(capsule.left() + 6, capsule.top() + 5.5),
                       dk::symbolPixmap(QStringLiteral("video.fill"), 9, Qt::white, devicePixelRatioF()));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(capsule.left() + 6 + 9 + 4, capsule.top(), textWidth + 2, capsule.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, badge_);
}

}  // namespace korvel::app

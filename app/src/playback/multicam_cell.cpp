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

namespace korvel::app {

namespace dk = design_kit;

void paintEnginePicture(QPainter& painter, const QRectF& area, korvel::playback::VideoEngine& engine) {
    painter.fillRect(area, Qt::black);
    auto player = engine.transport.player.get();
    if (!player) return;
    const QImage frame = PlaybackServices::shared().frameOf(*player);
    if (frame.isNull()) return;
    QSizeF fitted = QSizeF(frame.size()).scaled(area.size(), Qt::KeepAspectRatio);
    const QRectF target(area.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, frame);
}

MulticamCell::MulticamCell(korvel::SyncGroup member, std::shared_ptr<korvel::playback::VideoEngine> engine,
                           QWidget* parent)
    : QWidget(parent),
      member_(std::move(member)),
      engine_(std::move(engine)),
      badge_(QString::fromStdString(korvel::playback::cameraLabel(member_))),
      spinner_(new ActivitySpinner(16, this)),
      missingNote_(new MissingMediaNote(this, 12)),
      repaint_(new QTimer(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(badge_);
    spinner_->setColor(Qt::white);
    // Pictures arrive from the decoder between ticks: repaint at the display's pace while a
    // player exists.
    repaint_->setInterval(40);
    connect(repaint_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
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
    } else if (!repaint_->isActive()) {
        repaint_->start();
    }
    update();
}

void MulticamCell::resizeEvent(QResizeEvent*) {
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
}

void MulticamCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintEnginePicture(painter, rect(), *engine_);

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

#include "playback/video_surface.h"

#include <QImage>
#include <QPainter>

namespace korvel::app {

QImage imageOf(std::shared_ptr<const korvel::playback::VideoFrame> frame) {
    if (!frame || frame->bgra.empty()) return {};
    using Keep = std::shared_ptr<const korvel::playback::VideoFrame>;
    auto* keep = new Keep(frame);
    // BGRA bytes are a 32-bit 0xAARRGGBB word on a little-endian machine: Qt's RGB32 layout.
    return QImage(frame->bgra.data(), frame->width, frame->height, frame->stride,
                  QImage::Format_RGB32, [](void* kept) { delete static_cast<Keep*>(kept); }, keep);
}

VideoSurface::VideoSurface(QWidget* parent) : QWidget(parent) {
    setAccessibleName(tr("Video"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(160, 90);
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(16);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (source_) setFrame(source_());
    });
}

void VideoSurface::setFrame(std::shared_ptr<const korvel::playback::VideoFrame> frame) {
    // While the next picture is being decoded the last one stays up.
    if (!frame || frame == frame_) return;
    frame_ = std::move(frame);
    update();
}

void VideoSurface::follow(FrameSource source) {
    source_ = std::move(source);
    if (source_) {
        timer_.start();
    } else {
        timer_.stop();
    }
}

QRectF VideoSurface::pictureRect() const {
    if (!frame_ || frame_->width <= 0 || frame_->height <= 0) return {};
    QSizeF size(frame_->width, frame_->height);
    size.scale(QSizeF(width(), height()), Qt::KeepAspectRatio);
    return {QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size};
}

void VideoSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const QImage image = imageOf(frame_);
    if (image.isNull()) return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(pictureRect(), image);
}

}  // namespace korvel::app

#pragma once
// Paints the picture a player shows: the decoder's BGRA frame wrapped as a QImage without a copy,
// scaled to fit with its aspect kept and black bars around it. The surface follows a frame
// source at the display's pace and repaints only when the picture changes.

#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "core/playback/video_decoder.h"

class QImage;

namespace korvel::app {

// The picture as a QImage that shares the decoder's bytes and keeps them alive (null for none).
QImage imageOf(std::shared_ptr<const korvel::playback::VideoFrame> frame);

class VideoSurface final : public QWidget {
    Q_OBJECT
  public:
    using FrameSource = std::function<std::shared_ptr<const korvel::playback::VideoFrame>()>;

    explicit VideoSurface(QWidget* parent = nullptr);

    // Shows this picture until the next one (none: black).
    void setFrame(std::shared_ptr<const korvel::playback::VideoFrame> frame);
    const korvel::playback::VideoFrame* frame() const { return frame_.get(); }
    // Asks `source` for the current picture about 60 times a second (an empty one stops).
    void follow(FrameSource source);
    // Where the picture is drawn inside the surface.
    QRectF pictureRect() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::shared_ptr<const korvel::playback::VideoFrame> frame_;
    FrameSource source_;
    QTimer timer_;
};

}  // namespace korvel::app

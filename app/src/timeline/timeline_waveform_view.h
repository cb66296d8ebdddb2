#pragma once
// A painted waveform lane of the detail timeline: the peaks of one recording (one channel, or
// all of them folded together) placed on the clip's time axis at the recording's offset, one
// vertical stroke per point of width, read from the resolution that fits the zoom. It holds no
// state of its own beyond what it is given to draw, and the last picture it drew so that a
// repaint with nothing changed is a single copy.
#include <QColor>
#include <QImage>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "core/audio/waveform_peaks.h"
#include "core/timeline/timeline_zoom_state.h"

namespace korvel::app {

class TimelineWaveformView final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int allChannels = -1;

    explicit TimelineWaveformView(QWidget* parent = nullptr);

    // `zoom` must outlive the view (the detail view owns both).
    void setZoom(const korvel::TimelineZoomState* zoom);
    void setPeaks(std::shared_ptr<const korvel::WaveformPeaks> peaks);
    // The recording's total offset: its time a plays at clip time a + offset.
    void setOffsetSeconds(double offset);
    // A channel counted from 0, or `allChannels`.
    void setChannel(int channel);
    void setColor(const QColor& color);
    // The viewport x of the view's left edge, for a lane that does not start at the timeline's
    // left edge (a channel row).
    void setViewportOrigin(double x);

    // The lowest and highest sample (−1…1) drawn at the view's column x; 0, 0 where the
    // recording has no samples.
    std::pair<float, float> columnRange(int x) const;

    // The same values for columns asked from left to right, in one pass: the resolution is
    // chosen once and the bins are walked forward rather than searched for each column.
    class ColumnWalk {
      public:
        explicit ColumnWalk(const TimelineWaveformView& view);
        // What columnRange(x) gives; fastest when x only grows from one call to the next.
        std::pair<float, float> at(int x);

      private:
        double clipSeconds(double x) const;

        const TimelineWaveformView& view_;
        double pixelsPerSecond_ = 0;
        double scrollOffset_ = 0;
        double preRollSeconds_ = 0;
        const korvel::WaveformPeaks::Level* level_ = nullptr;
        int64_t bin_ = -1;  // the first bin of the last column asked
    };

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // What the kept picture was drawn from, beyond what the setters change (they discard it).
    struct PictureKey {
        double pixelsPerSecond = 0;
        double scrollOffset = 0;
        double preRollSeconds = 0;
        QSize size;
        QPointF deviceOffset;
        bool operator==(const PictureKey&) const = default;
    };
    void drawColumns(QPainter& painter, int from, int to);
    void drawPicture(const PictureKey& key, const QTransform& device);
    // The picture of the view scrolled by whole `columns` from the kept one.
    void shiftPicture(const PictureKey& key, const QTransform& device, int columns);
    // Works out and writes columns [from, to) of the picture.
    void fillPictureColumns(const QTransform& device, int from, int to);
    void discardPicture();

    const korvel::TimelineZoomState* zoom_ = nullptr;
    std::shared_ptr<const korvel::WaveformPeaks> peaks_;
    double offsetSeconds_ = 0;
    int channel_ = allChannels;
    double origin_ = 0;
    QColor color_;
    QImage picture_;
    std::optional<PictureKey> pictureKey_;
    // The first and last row each column of the picture covers, kept to spare an allocation.
    std::vector<int> columnTops_;
    std::vector<int> columnBottoms_;
};

}  // namespace korvel::app

#pragma once
// The timeline area of the multicam preview, painted: one 56-point lane per camera (the audio
// source's lane in the accent colour), the shared recording's waveform with its name tag, a
// ruler and the accent playhead of where the cameras stand. Its axis is the multicam clip as
// the export writes it, from the first camera's start to the last one's end. A click or a drag
// anywhere seeks every camera to the audio-clock time under the pointer.
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "core/controllers/observable.h"
#include "core/models/sync_group.h"
#include "core/playback/cluster_engine_bag.h"

namespace korvel::app {

class MulticamTimeline final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int laneHeight = 56;
    static constexpr int laneSpacing = 6;
    static constexpr int waveformHeight = 60;
    static constexpr int rulerHeight = 18;
    static constexpr int inset = 8;

    MulticamTimeline(korvel::playback::ClusterEngineBag& bag, QWidget* parent = nullptr);

    // The cameras; the first one's recording is drawn under them.
    void setMembers(std::vector<korvel::SyncGroup> members);
    // The audio-clock second under x.
    double audioClockSecondsAt(double x) const;
    // The lane colour of a member: accent for the audio source, secondary text otherwise.
    QColor laneColor(const korvel::Uuid& member) const;
    // x of the playhead line in this widget.
    double playheadX() const;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    void watchReference();
    std::shared_ptr<korvel::playback::VideoEngine> referenceEngine() const;
    std::vector<std::shared_ptr<korvel::playback::VideoEngine>> memberEngines() const;
    QRectF contentRect() const;
    // The stretch of the audio clock the width stands for.
    korvel::playback::ClockSpan axisSpan() const;

    korvel::playback::ClusterEngineBag& bag_;
    std::vector<korvel::SyncGroup> members_;
    double recordingSeconds_ = 0;
    std::vector<korvel::Subscription> playheads_;
    korvel::Subscription waveform_;
    std::vector<std::shared_ptr<korvel::playback::VideoEngine>> watched_;
};

}  // namespace korvel::app

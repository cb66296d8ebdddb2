#pragma once
// The timeline area of the multicam preview, painted: one 56-point lane per camera (the audio
// source's lane in the accent colour), the shared recording's waveform with its name tag, a
// ruler of the audio clock and the accent playhead of the reference camera (through another
// camera while the reference's file is gone). A click or a drag
// anywhere seeks every camera to the audio-clock time under the pointer.
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "core/controllers/observable.h"
#include "core/models/sync_group.h"
#include "core/playback/cluster_engine_bag.h"

namespace korvel::app {

// Where the first camera's playhead stands on its own clip: its own playhead while it has a
// player, else that of the first camera that has one, taken through the audio clock (a camera
// whose file is gone has no player, and its playhead stands still while the others play).
double leadPlayheadSeconds(const korvel::playback::ClusterEngineBag& bag, const std::vector<korvel::SyncGroup>& members);

class MulticamTimeline final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int laneHeight = 56;
    static constexpr int laneSpacing = 6;
    static constexpr int waveformHeight = 60;
    static constexpr int rulerHeight = 18;
    static constexpr int inset = 8;

    MulticamTimeline(korvel::playback::ClusterEngineBag& bag, QWidget* parent = nullptr);

    // The cameras, the reference recording's length and the reference member's offset.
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

    korvel::playback::ClusterEngineBag& bag_;
    std::vector<korvel::SyncGroup> members_;
    double total_ = 0;
    double clockOffset_ = 0;
    std::vector<korvel::Subscription> playheads_;
    korvel::Subscription waveform_;
    std::vector<std::shared_ptr<korvel::playback::VideoEngine>> watched_;
};

}  // namespace korvel::app

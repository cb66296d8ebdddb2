#pragma once
// The live channel meters: one vertical bar per channel, the RMS as a solid bar with the peak
// as a brighter cap above it on a 60 dB scale, the channel's name under it. Repaints whenever
// the provider publishes (60 times a second while a player is attached).
#include <QWidget>

#include "core/controllers/observable.h"
#include "core/playback/channel_meters.h"

namespace korvel::app {

class LevelMeterView final : public QWidget {
    Q_OBJECT
  public:
    explicit LevelMeterView(korvel::playback::AudioLevelProvider& provider, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // The text a screen reader reads: "L −12 dB, R −14 dB", or "No audio".
    QString levelsText() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    korvel::playback::AudioLevelProvider& provider_;
    korvel::Subscription subscription_;
};

}  // namespace korvel::app

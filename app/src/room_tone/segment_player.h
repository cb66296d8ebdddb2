#pragma once
// Plays one room-tone candidate at a time: the candidate's own channel over the candidate's
// range, then stops by itself. The samples go to an audition output; the application's audio
// device serves it once the playback part of the application provides one, and until then
// the output plays nothing (tests keep what it was given).
#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

#include "core/platform/uuid.h"
#include "core/services/room_tone/quiet_ambient_generator.h"

namespace korvel::app {

// Where an audition's sound goes: mono float samples at a rate.
class AuditionOutput {
  public:
    virtual ~AuditionOutput() = default;
    virtual void play(std::vector<float> samples, double sampleRate) = 0;
    virtual void stop() = 0;
};

// An output without a device: it drops the sound.
class SilentAuditionOutput final : public AuditionOutput {
  public:
    void play(std::vector<float>, double) override {}
    void stop() override {}
};

class SegmentPlayer final : public QObject {
    Q_OBJECT
  public:
    explicit SegmentPlayer(std::unique_ptr<AuditionOutput> output = std::make_unique<SilentAuditionOutput>(),
                           QObject* parent = nullptr);
    ~SegmentPlayer() override;

    // Stops this candidate when it is the one playing; otherwise stops any audition and plays
    // this one. A file that cannot be read plays nothing and reports nothing.
    void toggle(const korvel::AtmoCandidate& candidate);
    void stop();
    const std::optional<korvel::Uuid>& playingID() const { return playingID_; }

  signals:
    void playingChanged();

  private:
    std::unique_ptr<AuditionOutput> output_;
    std::optional<korvel::Uuid> playingID_;
    QTimer stopTimer_;
};

}  // namespace korvel::app

#pragma once
// The system's audio output as the playback audio device: a QAudioSink in pull mode on a thread of
// its own, so that a busy main thread never starves the output. Where no output exists (CI, a
// virtual X server, a machine without a sound server) or the output does not start, it plays
// through a null device paced by the steady clock instead: playback runs in real time, silent,
// and no error is shown.

#include <QThread>
#include <atomic>
#include <memory>

#include "core/playback/audio_device.h"

class QAudioSink;

namespace korvel::app {

class QtAudioDevice final : public korvel::AudioDevice {
  public:
    // Asks for `wanted`; the output may give another rate or channel count, which format() then
    // reports (the mixer renders whatever the device asks for).
    explicit QtAudioDevice(korvel::AudioFormat wanted = {});
    ~QtAudioDevice() override;
    QtAudioDevice(const QtAudioDevice&) = delete;
    QtAudioDevice& operator=(const QtAudioDevice&) = delete;

    korvel::AudioFormat format() const override;
    bool start(korvel::AudioRenderSource& source) override;
    void stop() override;
    bool isRunning() const override;
    int64_t framesPlayed() const override;
    bool isNull() const override { return fallback_ != nullptr; }

  private:
    class PullStream;
    void openOutput(korvel::AudioFormat wanted);
    void useFallback(korvel::AudioFormat wanted);

    QThread thread_;
    // Lives on thread_, like the stream it pulls from.
    QAudioSink* sink_ = nullptr;
    PullStream* stream_ = nullptr;
    korvel::AudioFormat format_;
    std::atomic<bool> running_{false};
    std::unique_ptr<korvel::NullAudioDevice> fallback_;
};

}  // namespace korvel::app

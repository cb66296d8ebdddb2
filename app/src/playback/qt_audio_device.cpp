#include "playback/qt_audio_device.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace korvel::app {

// The bytes QAudioSink pulls: rendered by the source into a preallocated float block and
// converted to the output's sample format in place, on the sink's thread.
class QtAudioDevice::PullStream final : public QIODevice {
  public:
    PullStream(korvel::AudioFormat format, QAudioFormat::SampleFormat sampleFormat)
        : format_(format), sampleFormat_(sampleFormat),
          scratch_(size_t(capacityFrames) * size_t(format.channels)) {}

    void setSource(korvel::AudioRenderSource* source) { source_.store(source); }
    int64_t framesRendered() const { return rendered_.load(std::memory_order_acquire); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override {
        return qint64(capacityFrames) * bytesPerFrame() + QIODevice::bytesAvailable();
    }

  protected:
    qint64 readData(char* data, qint64 maxlen) override {
        const qint64 frameBytes = bytesPerFrame();
        const int frames = int(std::min<qint64>(maxlen / frameBytes, capacityFrames));
        if (frames <= 0) {
            return 0;
        }
        const size_t samples = size_t(frames) * size_t(format_.channels);
        if (korvel::AudioRenderSource* source = source_.load()) {
            source->render(scratch_.data(), frames, format_);
        } else {
            std::fill_n(scratch_.begin(), samples, 0.0f);
        }
        write(data, samples);
        rendered_.fetch_add(frames, std::memory_order_acq_rel);
        return frames * frameBytes;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    // About 170 ms at 48 kHz: more than any period a sound server asks for at once.
    static constexpr int capacityFrames = 8192;

    qint64 bytesPerFrame() const {
        const int bytes = sampleFormat_ == QAudioFormat::Int16 ? 2 : 4;
        return qint64(bytes) * format_.channels;
    }

    void write(char* out, size_t samples) const {
        const float* in = scratch_.data();
        switch (sampleFormat_) {
        case QAudioFormat::Float:
            std::memcpy(out, in, samples * sizeof(float));
            break;
        case QAudioFormat::Int16:
            for (size_t i = 0; i < samples; ++i) {
                const auto v = int16_t(std::lrint(std::clamp(in[i], -1.0f, 1.0f) * 32767.0f));
                std::memcpy(out + i * 2, &v, 2);
            }
            break;
        default:
            for (size_t i = 0; i < samples; ++i) {
                const auto v = int32_t(
                    std::llrint(double(std::clamp(in[i], -1.0f, 1.0f)) * 2147483647.0));
                std::memcpy(out + i * 4, &v, 4);
            }
            break;
        }
    }

    korvel::AudioFormat format_;
    QAudioFormat::SampleFormat sampleFormat_;
    std::vector<float> scratch_;
    std::atomic<korvel::AudioRenderSource*> source_{nullptr};
    std::atomic<int64_t> rendered_{0};
};

namespace audio_device_detail {
// Runs `work` on `thread` and waits for it.
template <typename Work> void runOn(QThread& thread, Work&& work) {
    QObject context;
    context.moveToThread(&thread);
    QMetaObject::invokeMethod(&context, std::forward<Work>(work), Qt::BlockingQueuedConnection);
}
}  // namespace audio_device_detail

QtAudioDevice::QtAudioDevice(korvel::AudioFormat wanted) {
    thread_.setObjectName(QStringLiteral("korvel-audio-output"));
    thread_.start(QThread::TimeCriticalPriority);
    openOutput(wanted);
}

QtAudioDevice::~QtAudioDevice() {
    stop();
    if (sink_ != nullptr) {
        audio_device_detail::runOn(thread_, [this] {
            delete sink_;
            delete stream_;
        });
    }
    thread_.quit();
    thread_.wait();
}

void QtAudioDevice::openOutput(korvel::AudioFormat wanted) {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        useFallback(wanted);
        return;
    }
    QAudioFormat format;
    format.setSampleRate(wanted.sampleRate);
    format.setChannelCount(wanted.channels);
    format.setSampleFormat(QAudioFormat::Float);
    if (!device.isFormatSupported(format)) {
        format = device.preferredFormat();
    }
    const auto sampleFormat = format.sampleFormat();
    if (format.sampleRate() <= 0 || format.channelCount() <= 0 ||
        (sampleFormat != QAudioFormat::Float && sampleFormat != QAudioFormat::Int16 &&
         sampleFormat != QAudioFormat::Int32)) {
        useFallback(wanted);
        return;
    }
    format_ = {format.sampleRate(), format.channelCount()};
    // The sink and its stream belong to the output thread: their timers and reads run there.
    audio_device_detail::runOn(thread_, [this, device, format, sampleFormat] {
        stream_ = new PullStream(format_, sampleFormat);
        sink_ = new QAudioSink(device, format);
        // About 40 ms: short enough that the picture and the sound stay together after a seek.
        sink_->setBufferSize(qsizetype(format.bytesForDuration(40'000)));
    });
}

void QtAudioDevice::useFallback(korvel::AudioFormat wanted) {
    fallback_ = std::make_unique<korvel::NullAudioDevice>(wanted);
    format_ = fallback_->format();
    fallback_->startPacing();
}

korvel::AudioFormat QtAudioDevice::format() const { return format_; }

bool QtAudioDevice::start(korvel::AudioRenderSource& source) {
    stop();
    if (fallback_ != nullptr) {
        running_ = fallback_->start(source);
        return running_;
    }
    bool started = false;
    audio_device_detail::runOn(thread_, [this, &source, &started] {
        stream_->setSource(&source);
        stream_->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        sink_->start(stream_);
        started = sink_->error() == QAudio::NoError && sink_->state() != QAudio::StoppedState;
        if (!started) {
            sink_->stop();
            stream_->close();
            stream_->setSource(nullptr);
        }
    });
    if (!started) {
        // An output that is listed but does not play (a sound server that went away): play on
        // silently rather than stall the picture.
        useFallback(format_);
        running_ = fallback_->start(source);
        return running_;
    }
    running_ = true;
    return true;
}

void QtAudioDevice::stop() {
    if (!running_.exchange(false)) {
        return;
    }
    if (fallback_ != nullptr) {
        fallback_->stop();
        return;
    }
    audio_device_detail::runOn(thread_, [this] {
        sink_->stop();
        stream_->close();
        stream_->setSource(nullptr);
    });
}

bool QtAudioDevice::isRunning() const { return running_.load(); }

int64_t QtAudioDevice::framesPlayed() const {
    if (fallback_ != nullptr) {
        return fallback_->framesPlayed();
    }
    // What has been handed to the output less what its buffer still holds.
    const int64_t buffered = format_.sampleRate / 25;
    return std::max<int64_t>(0, stream_->framesRendered() - buffered);
}

}  // namespace korvel::app

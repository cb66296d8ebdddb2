#include "core/services/detection/slate_detector.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "core/services/detection/audio_transient_search.h"
#include "core/services/detection/tesseract_text_recognizer.h"

namespace korvel {
namespace {

// Hands every call to a recognizer that the detector's owner keeps.
class SharedRecognizer final : public TextRecognizer {
  public:
    explicit SharedRecognizer(std::shared_ptr<TextRecognizer> recognizer)
        : recognizer_(std::move(recognizer)) {}
    std::optional<std::vector<TextObservation>> recognize(
        const GrayImage& image, const TextRecognitionRequest& request) override {
        return recognizer_->recognize(image, request);
    }

  private:
    std::shared_ptr<TextRecognizer> recognizer_;
};

SlateDetector::RecognizerFactory oneRecognizer(std::shared_ptr<TextRecognizer> recognizer) {
    if (!recognizer) return nullptr;
    return [recognizer = std::move(recognizer)] {
        return std::make_unique<SharedRecognizer>(recognizer);
    };
}

int builtInRecognitionThreads() {
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores, 1, SlateDetector::defaultRecognitionThreads);
}

struct SampledPicture {
    int index = 0;
    double time = 0.0;
    GrayImage image;
};

// The pictures decoded and waiting for a scoring thread. Holding at most a few keeps the memory
// of a window bounded, however large its pictures.
class PictureQueue {
  public:
    explicit PictureQueue(std::size_t capacity) : capacity_(capacity) {}

    // Waits for room; false once the queue is closed.
    bool push(SampledPicture picture) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return closed_ || waiting_.size() < capacity_; });
        if (closed_) return false;
        waiting_.push_back(std::move(picture));
        changed_.notify_all();
        return true;
    }
    // Waits for a picture; nothing once the queue is closed and empty.
    std::optional<SampledPicture> pop() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return closed_ || !waiting_.empty(); });
        if (waiting_.empty()) return std::nullopt;
        SampledPicture picture = std::move(waiting_.front());
        waiting_.pop_front();
        changed_.notify_all();
        return picture;
    }
    // No more pictures come; a failed scorer also closes it, so the decoding stops.
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<SampledPicture> waiting_;
    std::size_t capacity_;
    bool closed_ = false;
};

// The best picture of a window whatever order the scores come in: the highest score above the
// minimum, the earliest picture among equal scores, as a scan in order keeps it.
class BestPicture {
  public:
    void offer(SampledPicture picture, float score) {
        if (!(score > SlateDetector::minimumSlateScore)) return;
        std::lock_guard lock(mutex_);
        if (best_ &&
            (score < bestScore_ || (score == bestScore_ && picture.index > best_->index))) {
            return;
        }
        bestScore_ = score;
        best_ = std::move(picture);
    }
    std::optional<SampledPicture> take() {
        std::lock_guard lock(mutex_);
        return std::move(best_);
    }

  private:
    std::mutex mutex_;
    std::optional<SampledPicture> best_;
    float bestScore_ = 0.0f;
};

}  // namespace

SlateDetector::SlateDetector(std::optional<std::filesystem::path> cinemaCLIPModelURL)
    : SlateDetector(std::move(cinemaCLIPModelURL), RecognizerFactory(), FrameReaderFactory(),
                    builtInRecognitionThreads()) {}

SlateDetector::SlateDetector(std::optional<std::filesystem::path> cinemaCLIPModelURL,
                             std::shared_ptr<TextRecognizer> recognizer,
                             FrameReaderFactory frameReaders)
    : SlateDetector(std::move(cinemaCLIPModelURL), oneRecognizer(std::move(recognizer)),
                    std::move(frameReaders), 1) {}

SlateDetector::SlateDetector(std::optional<std::filesystem::path> cinemaCLIPModelURL,
                             RecognizerFactory recognizers, FrameReaderFactory frameReaders,
                             int recognitionThreads)
    : cinemaCLIPModelURL_(std::move(cinemaCLIPModelURL)),
      recognizerFactory_(recognizers ? std::move(recognizers) : RecognizerFactory([] {
          return std::make_unique<TesseractTextRecognizer>();
      })),
      recognitionThreads_(std::max(recognitionThreads, 1)),
      frameReaders_(frameReaders ? std::move(frameReaders)
                                 : FrameReaderFactory(openVideoFrameReader)) {}

std::optional<std::filesystem::path> SlateDetector::cinemaCLIPModelURL() const {
    std::lock_guard lock(mutex_);
    return cinemaCLIPModelURL_;
}

void SlateDetector::setCinemaCLIPModel(std::optional<std::filesystem::path> url) {
    std::lock_guard lock(mutex_);
    cinemaCLIPModelURL_ = std::move(url);
}

std::optional<double> SlateDetector::detectClapPoint(const std::filesystem::path& audioURL) {
    std::lock_guard lock(mutex_);
    if (auto head = findAudioTransient(audioURL, AudioSearchEnd::head)) return head;
    return findAudioTransient(audioURL, AudioSearchEnd::tail);
}

SlateResult SlateDetector::detect(const std::filesystem::path& videoURL,
                                  const std::optional<std::filesystem::path>& audioURL) {
    std::lock_guard lock(mutex_);
    SlateResult result;
    if (audioURL) {
        if (auto clap = findAudioTransient(*audioURL, AudioSearchEnd::head)) {
            result.clapPointSeconds = clap;
            result.clapMethod = ClapMethod::audioTransient;
        }
    }
    const auto frame = detectSlateFrame(videoURL);
    if (!frame) return result;
    result.slateFrameTime = frame->time;
    if (!result.clapPointSeconds) {
        result.clapPointSeconds = frame->time;
        result.clapMethod = ClapMethod::visualSlate;
    }
    if (frame->image) {
        auto fields = performSlateOCR(*frame->image);
        result.ocrScene = std::move(fields.scene);
        result.ocrTake = std::move(fields.take);
        result.ocrRoll = std::move(fields.roll);
    }
    return result;
}

std::optional<SlateDetector::FrameResult> SlateDetector::detectSlateFrame(
    const std::filesystem::path& videoURL) {
    const auto reader = frameReaders_(videoURL);
    if (!reader) return std::nullopt;
    const double duration = reader->durationSeconds();
    const double headEnd =
        std::isnan(duration) ? searchWindowSeconds : std::min(duration, searchWindowSeconds);
    auto found = scanWindow(*reader, 0.0, headEnd);
    if (!found && duration - searchWindowSeconds > 0) {
        found = scanWindow(*reader, duration - searchWindowSeconds, duration);
    }
    return found;
}

std::optional<SlateDetector::FrameResult> SlateDetector::scanWindow(VideoFrameReader& reader,
                                                                    double startSeconds,
                                                                    double endSeconds) {
    std::vector<double> times;
    for (int k = 0; k < maximumSamplesPerWindow; ++k) {
        const double time = startSeconds + k * sampleStepSeconds;
        if (!(time < endSeconds)) break;
        times.push_back(time);
    }
    const int threads = std::min(recognitionThreads_, static_cast<int>(times.size()));
    if (threads == 0) return std::nullopt;
    makeRecognizers(threads);

    BestPicture best;
    PictureQueue queue(2 * static_cast<std::size_t>(threads));
    std::mutex failureMutex;
    std::exception_ptr failure;
    {
        std::vector<std::jthread> scorers;
        // Declared after the scorers, so that it closes the queue before they are joined.
        struct Closer {
            PictureQueue& queue;
            ~Closer() { queue.close(); }
        } closer{queue};
        for (int t = 0; t < threads; ++t) {
            scorers.emplace_back([&, recognizer = recognizers_[t].get()] {
                try {
                    while (auto picture = queue.pop()) {
                        const float score = scoreSlateFrame(*recognizer, picture->image);
                        best.offer(std::move(*picture), score);
                    }
                } catch (...) {
                    std::lock_guard lock(failureMutex);
                    if (!failure) failure = std::current_exception();
                    queue.close();
                }
            });
        }
        for (std::size_t k = 0; k < times.size(); ++k) {
            auto image = reader.frameAt(times[k]);
            if (!image) continue;
            if (!queue.push({static_cast<int>(k), times[k], std::move(*image)})) break;
        }
    }
    if (failure) std::rethrow_exception(failure);
    auto chosen = best.take();
    if (!chosen) return std::nullopt;
    return FrameResult{chosen->time, std::move(chosen->image)};
}

float SlateDetector::scoreSlateFrame(TextRecognizer& recognizer, const GrayImage& image) {
    const auto observations = recognizer.recognize(image, {TextRecognitionLevel::fast, false, {}});
    if (!observations) return 0.0f;
    return SlateText::score(*observations);
}

SlateFields SlateDetector::performSlateOCR(const GrayImage& image) {
    makeRecognizers(1);
    const auto observations = recognizers_.front()->recognize(
        image, {TextRecognitionLevel::accurate, true, {"en", "de"}});
    if (!observations) return {};
    std::vector<std::string> lines;
    for (const auto& observation : *observations) {
        if (observation.bestCandidate) lines.push_back(*observation.bestCandidate);
    }
    return SlateText::readFields(lines);
}

void SlateDetector::makeRecognizers(int count) {
    while (static_cast<int>(recognizers_.size()) < count) {
        recognizers_.push_back(recognizerFactory_());
    }
}

}  // namespace korvel

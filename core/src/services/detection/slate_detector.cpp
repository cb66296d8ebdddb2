#include "core/services/detection/slate_detector.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/services/detection/audio_transient_search.h"
#include "core/services/detection/tesseract_text_recognizer.h"

namespace korvel {

SlateDetector::SlateDetector(std::optional<std::filesystem::path> cinemaCLIPModelURL)
    : SlateDetector(std::move(cinemaCLIPModelURL), nullptr, nullptr) {}

SlateDetector::SlateDetector(std::optional<std::filesystem::path> cinemaCLIPModelURL,
                             std::shared_ptr<TextRecognizer> recognizer,
                             FrameReaderFactory frameReaders)
    : cinemaCLIPModelURL_(std::move(cinemaCLIPModelURL)),
      recognizer_(std::move(recognizer)),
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
    std::optional<FrameResult> best;
    float bestScore = 0.0f;
    for (int k = 0; k < maximumSamplesPerWindow; ++k) {
        const double time = startSeconds + k * sampleStepSeconds;
        if (!(time < endSeconds)) break;
        auto image = reader.frameAt(time);
        if (!image) continue;
        const float score = scoreSlateFrame(*image);
        // The earliest of equally scored pictures wins.
        if (score > bestScore && score > minimumSlateScore) {
            bestScore = score;
            best = FrameResult{time, std::move(image)};
        }
    }
    return best;
}

float SlateDetector::scoreSlateFrame(const GrayImage& image) {
    const auto observations =
        recognizer().recognize(image, {TextRecognitionLevel::fast, false, {}});
    if (!observations) return 0.0f;
    return SlateText::score(*observations);
}

SlateFields SlateDetector::performSlateOCR(const GrayImage& image) {
    const auto observations =
        recognizer().recognize(image, {TextRecognitionLevel::accurate, true, {"en", "de"}});
    if (!observations) return {};
    std::vector<std::string> lines;
    for (const auto& observation : *observations) {
        if (observation.bestCandidate) lines.push_back(*observation.bestCandidate);
    }
    return SlateText::readFields(lines);
}

TextRecognizer& SlateDetector::recognizer() {
    // Tesseract loads its models on first use, so a detector that only looks for claps never
    // pays for them.
    if (!recognizer_) recognizer_ = std::make_shared<TesseractTextRecognizer>();
    return *recognizer_;
}

}  // namespace korvel

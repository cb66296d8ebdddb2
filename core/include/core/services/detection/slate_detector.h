#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/services/detection/slate_result.h"
#include "core/services/detection/slate_text.h"
#include "core/services/detection/text_recognizer.h"
#include "core/services/detection/video_frame_reader.h"

namespace korvel {

// Finds the clap of the slate in a production recording and, on request, the picture of the
// slate in the camera clip with the scene, take and roll written on it.
// Every public call is thread-safe: calls on one detector run one at a time, each to completion.
// The pictures of a window are decoded in order and scored side by side on a few threads of the
// detector's own, each with a recognizer of its own that the detector keeps for later windows;
// the frame chosen is the one a scan in order would choose.
class SlateDetector {
  public:
    using FrameReaderFactory =
        std::function<std::unique_ptr<VideoFrameReader>(const std::filesystem::path&)>;
    using RecognizerFactory = std::function<std::unique_ptr<TextRecognizer>()>;

    // The optional image-recognition model is only remembered; no search uses it.
    explicit SlateDetector(std::optional<std::filesystem::path> cinemaCLIPModelURL = std::nullopt);
    // With one text recognizer, which scores the pictures one at a time, and another frame
    // source (a null recognizer or an empty factory selects the built-in Tesseract and FFmpeg
    // ones).
    SlateDetector(std::optional<std::filesystem::path> cinemaCLIPModelURL,
                  std::shared_ptr<TextRecognizer> recognizer, FrameReaderFactory frameReaders);
    // With recognizers made on demand, up to `recognitionThreads` of them scoring side by side
    // (an empty factory makes Tesseract ones).
    SlateDetector(std::optional<std::filesystem::path> cinemaCLIPModelURL,
                  RecognizerFactory recognizers, FrameReaderFactory frameReaders,
                  int recognitionThreads);

    std::optional<std::filesystem::path> cinemaCLIPModelURL() const;
    void setCinemaCLIPModel(std::optional<std::filesystem::path> url);

    // The clap time in seconds from the start of the file: the head of the recording first,
    // then its tail. Nothing when neither holds a clear transient or the file cannot be read.
    std::optional<double> detectClapPoint(const std::filesystem::path& audioURL);

    // The clap from the head of the recording (when given) combined with the slate picture
    // searched in the first and, failing that, the last ten seconds of the clip.
    SlateResult detect(const std::filesystem::path& videoURL,
                       const std::optional<std::filesystem::path>& audioURL);

    // Sampling of a picture window, in seconds.
    static constexpr double sampleStepSeconds = 0.25;
    static constexpr int maximumSamplesPerWindow = 100;
    static constexpr double searchWindowSeconds = 10.0;
    // A picture must score strictly more than this to count as the slate.
    static constexpr float minimumSlateScore = 0.3f;
    // Scoring threads of a detector made with the built-in recognizer, fewer on a machine with
    // fewer cores: a window's forty pictures take a second on one thread, and each recognizer
    // costs some 20 MB and a third of a second to load.
    static constexpr int defaultRecognitionThreads = 4;

  private:
    struct FrameResult {
        double time = 0.0;
        std::optional<GrayImage> image;
    };

    std::optional<FrameResult> detectSlateFrame(const std::filesystem::path& videoURL);
    std::optional<FrameResult> scanWindow(VideoFrameReader& reader, double startSeconds,
                                          double endSeconds);
    static float scoreSlateFrame(TextRecognizer& recognizer, const GrayImage& image);
    SlateFields performSlateOCR(const GrayImage& image);
    // The first `count` recognizers, made on first use (Tesseract loads its models then, so a
    // detector that only looks for claps never pays for them).
    void makeRecognizers(int count);

    mutable std::mutex mutex_;
    std::optional<std::filesystem::path> cinemaCLIPModelURL_;
    RecognizerFactory recognizerFactory_;
    std::vector<std::unique_ptr<TextRecognizer>> recognizers_;
    int recognitionThreads_ = 1;
    FrameReaderFactory frameReaders_;
};

}  // namespace korvel

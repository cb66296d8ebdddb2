#pragma once

#include <memory>

#include "core/services/detection/text_recognizer.h"

namespace korvel {

// Text recognition with Tesseract. The fast level reads without dictionaries; the accurate level
// loads the dictionaries of the requested languages that are installed (English at least).
// Each recognition runs on the calling thread alone, whatever the OpenMP settings of the
// environment; recognitions side by side take a recognizer each.
class TesseractTextRecognizer final : public TextRecognizer {
  public:
    TesseractTextRecognizer();
    ~TesseractTextRecognizer() override;
    TesseractTextRecognizer(const TesseractTextRecognizer&) = delete;
    TesseractTextRecognizer& operator=(const TesseractTextRecognizer&) = delete;

    std::optional<std::vector<TextObservation>> recognize(
        const GrayImage& image, const TextRecognitionRequest& request) override;

  private:
    struct Engines;
    std::unique_ptr<Engines> engines_;
};

}  // namespace korvel

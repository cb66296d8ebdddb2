#pragma once
// Tesseract's C interface: reading slate text. Opened by the first recognizer made (see
// platform/optional_library.h).

#include <tesseract/capi.h>

#include "platform/optional_library.h"

// clang-format off
#define KORVEL_TESSERACT_FUNCTIONS(X)                                                           \
    X(TessBaseAPIClear) X(TessBaseAPICreate) X(TessBaseAPIDelete)                               \
    X(TessBaseAPIGetAvailableLanguagesAsVector) X(TessBaseAPIGetIterator) X(TessBaseAPIInit4)   \
    X(TessBaseAPIRecognize) X(TessBaseAPISetImage) X(TessBaseAPISetPageSegMode)                 \
    X(TessBaseAPISetSourceResolution) X(TessDeleteText) X(TessDeleteTextArray)                  \
    X(TessResultIteratorConfidence) X(TessResultIteratorDelete) X(TessResultIteratorGetUTF8Text) \
    X(TessResultIteratorNext) X(TessVersion)
// clang-format on

namespace korvel::lazy {

struct TesseractFunctions {
    KORVEL_LIBRARY_TABLE(KORVEL_TESSERACT_FUNCTIONS)
};

const OptionalLibrary<TesseractFunctions>& textRecognition();
// Tesseract's functions, once `textRecognition()` has loaded (each null before).
inline const TesseractFunctions& tess() { return textRecognition().functions(); }

}  // namespace korvel::lazy

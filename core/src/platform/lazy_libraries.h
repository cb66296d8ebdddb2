#pragma once

// The libraries loaded when their features first run (see core/platform/lazy_library.h).
// libxml2, ICU, GMP and PCRE2 are bound here for the document model too: where it is linked
// into one program with this library (our libraries built static, as a release is), its calls
// find these definitions first, so a program maps none of the four until something calls it (a
// rescan answered from the probe cache calls none). Built as shared libraries, the document
// model links them itself.

#include "core/platform/lazy_library.h"

namespace korvel::lazy {

// libavformat, libavcodec, libavutil, libswscale, libswresample: camera containers, picture
// decoding and encoding, resampling.
const LazyLibrary& ffmpeg();
// libcurl: every HTTP request.
const LazyLibrary& curl();
// libsecret (and GLib's error type): tokens kept in the keyring.
const LazyLibrary& keyring();
// Tesseract's C interface: reading slate text.
const LazyLibrary& textRecognition();
// Opened by their first call (see KORVEL_LAZY_SYMBOL_BOUND_ON_CALL):
// libsndfile: reading and writing sound files.
const LazyLibrary& soundFiles();
// FFTW (single precision): spectra.
const LazyLibrary& spectra();
// OpenSSL's libcrypto: hashes and Base64.
const LazyLibrary& hashing();
// SoundTouch: playback at another speed or pitch.
const LazyLibrary& timeStretching();
// libxml2: iXML chunks, and FCPXML documents read by the document model. Its `xmlFree` is
// defined beside the functions.
const LazyLibrary& xmlText();
// ICU's common library: case folding, character boundaries and properties.
const LazyLibrary& unicode();
// GMP: the document model's exact times and numbers.
const LazyLibrary& exactNumbers();
// PCRE2: the document model's value patterns.
const LazyLibrary& patterns();

}  // namespace korvel::lazy

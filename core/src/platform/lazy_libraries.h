#pragma once

// The libraries loaded when their features first run (see core/platform/lazy_library.h).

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

}  // namespace korvel::lazy

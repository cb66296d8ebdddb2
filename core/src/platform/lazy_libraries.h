#pragma once

// The libraries loaded when their features first run (see lazy_library.h).

#include "platform/lazy_library.h"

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

}  // namespace korvel::lazy

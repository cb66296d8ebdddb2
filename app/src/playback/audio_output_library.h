#pragma once
// Qt Multimedia (and the sound server's client, the codecs and the network stack it brings) is
// opened when the first audio output is made, not at every start: of the application's
// libraries it is the largest set that the first picture does not need.

#include "core/platform/lazy_library.h"

namespace korvel::app {

// The library behind QtAudioDevice. Its functions that the device calls are bound on their first
// call; the device loads it first, so that a missing library means a silent output, not an end.
const korvel::lazy::LazyLibrary& audioOutputLibrary();

}  // namespace korvel::app

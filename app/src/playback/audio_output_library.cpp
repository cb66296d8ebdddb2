#include "playback/audio_output_library.h"

#include <QtGlobal>
#include <string>

// Each function of Qt Multimedia that the audio device calls, by its linkage name: the device's
// calls land on these, and the first one opens the library. A new call there that is not listed
// fails to link, since the application no longer links the library.
#define KORVEL_AUDIO_OUTPUT_FUNCTIONS(X)                                                              \
    X(_ZN13QMediaDevices18defaultAudioOutputEv)                                                         \
    X(_ZN12QAudioDeviceC1ERKS_) X(_ZN12QAudioDeviceD1Ev) X(_ZNK12QAudioDevice6isNullEv)                 \
    X(_ZNK12QAudioDevice15preferredFormatEv) X(_ZNK12QAudioDevice17isFormatSupportedERK12QAudioFormat) \
    X(_ZNK12QAudioFormat16bytesForDurationEx)                                                           \
    X(_ZN10QAudioSinkC1ERK12QAudioDeviceRK12QAudioFormatP7QObject) X(_ZN10QAudioSink13setBufferSizeEx)  \
    X(_ZN10QAudioSink5startEP9QIODevice) X(_ZN10QAudioSink4stopEv) X(_ZNK10QAudioSink5errorEv)          \
    X(_ZNK10QAudioSink5stateEv)

KORVEL_AUDIO_OUTPUT_FUNCTIONS(KORVEL_LAZY_SYMBOL_BOUND_ON_CALL)

namespace korvel::app {

const korvel::lazy::LazyLibrary& audioOutputLibrary() {
    static const korvel::lazy::Symbol symbols[] = {KORVEL_AUDIO_OUTPUT_FUNCTIONS(KORVEL_LAZY_ENTRY)};
    static const korvel::lazy::LazyLibrary library(
        "audio output (Qt Multimedia)", {{"libQt6Multimedia.so." + std::to_string(QT_VERSION_MAJOR)}}, symbols);
    return library;
}

namespace {
// Known to the binder from the start, whichever call comes first.
[[maybe_unused]] const bool registered = (audioOutputLibrary(), true);
}  // namespace

}  // namespace korvel::app

#include "platform/lazy_libraries.h"

extern "C" {
#include <libavcodec/version_major.h>
#include <libavformat/version_major.h>
#include <libavutil/version.h>
#include <libswresample/version_major.h>
#include <libswscale/version_major.h>
}
#include <openssl/opensslv.h>
#include <tesseract/version.h>

#include <string>

#define KORVEL_FFMPEG_FUNCTIONS(X)                                                             \
    X(av_dict_get) X(av_display_rotation_get) X(av_version_info) X(av_find_best_stream) X(av_find_input_format)   \
    X(av_frame_alloc) X(av_frame_free) X(av_frame_get_buffer) X(av_frame_make_writable)         \
    X(av_interleaved_write_frame) X(av_log_set_level) X(av_opt_set) X(av_packet_alloc)          \
    X(av_packet_free) X(av_packet_rescale_ts) X(av_packet_unref) X(av_read_frame)               \
    X(av_seek_frame) X(av_stream_get_side_data) X(av_strerror) X(av_write_trailer)              \
    X(avcodec_alloc_context3) X(avcodec_find_encoder) X(avcodec_find_encoder_by_name)           \
    X(avcodec_flush_buffers) X(avcodec_free_context) X(avcodec_open2)                           \
    X(avcodec_parameters_from_context) X(avcodec_parameters_to_context)                         \
    X(avcodec_receive_frame) X(avcodec_receive_packet) X(avcodec_send_frame)                    \
    X(avcodec_send_packet) X(avformat_alloc_output_context2) X(avformat_close_input)            \
    X(avformat_find_stream_info) X(avformat_free_context) X(avformat_new_stream)                \
    X(avformat_open_input) X(avformat_write_header) X(avio_closep) X(avio_open)                 \
    X(swr_alloc_set_opts2) X(swr_convert) X(swr_free) X(swr_get_out_samples) X(swr_init)        \
    X(sws_freeContext) X(sws_getCachedContext) X(sws_scale)

#define KORVEL_CURL_FUNCTIONS(X)                                                               \
    X(curl_easy_cleanup) X(curl_easy_getinfo) X(curl_version_info) X(curl_easy_init) X(curl_easy_perform)            \
    X(curl_easy_setopt) X(curl_easy_strerror) X(curl_free) X(curl_global_init)                  \
    X(curl_multi_add_handle) X(curl_multi_cleanup) X(curl_multi_info_read) X(curl_multi_init)   \
    X(curl_multi_perform) X(curl_multi_poll) X(curl_multi_remove_handle) X(curl_multi_wakeup)   \
    X(curl_slist_append) X(curl_slist_free_all) X(curl_url) X(curl_url_cleanup) X(curl_url_get) \
    X(curl_url_set)

#define KORVEL_KEYRING_FUNCTIONS(X)                                                            \
    X(g_error_free) X(secret_password_clear_sync) X(secret_password_free)                      \
    X(secret_password_lookup_sync) X(secret_password_store_sync)

#define KORVEL_TESSERACT_FUNCTIONS(X)                                                          \
    X(TessBaseAPIClear) X(TessBaseAPICreate) X(TessBaseAPIDelete)                              \
    X(TessBaseAPIGetAvailableLanguagesAsVector) X(TessBaseAPIGetIterator) X(TessBaseAPIInit4)  \
    X(TessBaseAPIRecognize) X(TessBaseAPISetImage) X(TessBaseAPISetPageSegMode)                \
    X(TessBaseAPISetSourceResolution) X(TessDeleteText) X(TessDeleteTextArray)                 \
    X(TessResultIteratorConfidence) X(TessResultIteratorDelete) X(TessResultIteratorGetUTF8Text) \
    X(TessResultIteratorNext) X(TessVersion)

#define KORVEL_SOUND_FILE_FUNCTIONS(X)                                                         \
    X(sf_close) X(sf_command) X(sf_error) X(sf_open) X(sf_open_virtual) X(sf_read_raw)         \
    X(sf_readf_float) X(sf_seek) X(sf_strerror) X(sf_version_string) X(sf_writef_float)

#define KORVEL_SPECTRUM_FUNCTIONS(X)                                                           \
    X(fftwf_alloc_complex) X(fftwf_alloc_real) X(fftwf_destroy_plan) X(fftwf_execute)          \
    X(fftwf_free) X(fftwf_plan_dft_c2r_1d) X(fftwf_plan_dft_r2c_1d)

#define KORVEL_HASHING_FUNCTIONS(X)                                                            \
    X(EVP_DigestFinal_ex) X(EVP_DigestInit_ex) X(EVP_DigestUpdate) X(EVP_EncodeBlock)          \
    X(EVP_MD_CTX_free) X(EVP_MD_CTX_new) X(EVP_sha256) X(OpenSSL_version) X(RAND_bytes) X(SHA256)

// SoundTouch is a C++ library: its functions go by their linker names, the constructor, the
// destructor and the member functions the mixer calls (the rest it reaches through the object's
// own table, which the library's constructor sets).
#define KORVEL_TIME_STRETCH_FUNCTIONS(X)                                                       \
    X(_ZN10soundtouch10SoundTouchC1Ev) X(_ZN10soundtouch10SoundTouchD1Ev)                      \
    X(_ZN10soundtouch10SoundTouch10putSamplesEPKfj) X(_ZN10soundtouch10SoundTouch10setSettingEii) \
    X(_ZN10soundtouch10SoundTouch11setChannelsEj) X(_ZN10soundtouch10SoundTouch13setSampleRateEj) \
    X(_ZN10soundtouch10SoundTouch14receiveSamplesEPfj) X(_ZN10soundtouch10SoundTouch5clearEv)  \
    X(_ZN10soundtouch10SoundTouch8setPitchEd) X(_ZN10soundtouch10SoundTouch8setTempoEd)

KORVEL_FFMPEG_FUNCTIONS(KORVEL_LAZY_SYMBOL)
KORVEL_CURL_FUNCTIONS(KORVEL_LAZY_SYMBOL)
KORVEL_KEYRING_FUNCTIONS(KORVEL_LAZY_SYMBOL)
KORVEL_TESSERACT_FUNCTIONS(KORVEL_LAZY_SYMBOL)
KORVEL_SOUND_FILE_FUNCTIONS(KORVEL_LAZY_SYMBOL_BOUND_ON_CALL)
KORVEL_SPECTRUM_FUNCTIONS(KORVEL_LAZY_SYMBOL_BOUND_ON_CALL)
KORVEL_HASHING_FUNCTIONS(KORVEL_LAZY_SYMBOL_BOUND_ON_CALL)
KORVEL_TIME_STRETCH_FUNCTIONS(KORVEL_LAZY_SYMBOL_BOUND_ON_CALL)

namespace korvel::lazy {
namespace {

std::string soname(const char* stem, int major) {
    return std::string(stem) + ".so." + std::to_string(major);
}

}  // namespace

const LazyLibrary& ffmpeg() {
    static const Symbol symbols[] = {KORVEL_FFMPEG_FUNCTIONS(KORVEL_LAZY_ENTRY)};
    static const LazyLibrary library(
        "video decoding (FFmpeg)",
        {{soname("libavutil", LIBAVUTIL_VERSION_MAJOR)},
         {soname("libswresample", LIBSWRESAMPLE_VERSION_MAJOR)},
         {soname("libswscale", LIBSWSCALE_VERSION_MAJOR)},
         {soname("libavcodec", LIBAVCODEC_VERSION_MAJOR)},
         {soname("libavformat", LIBAVFORMAT_VERSION_MAJOR)}},
        symbols);
    return library;
}

const LazyLibrary& curl() {
    static const Symbol symbols[] = {KORVEL_CURL_FUNCTIONS(KORVEL_LAZY_ENTRY)};
    static const LazyLibrary library("HTTP (libcurl)", {{"libcurl.so.4", "libcurl-gnutls.so.4"}},
                                     symbols);
    return library;
}

const LazyLibrary& keyring() {
    static const Symbol symbols[] = {KORVEL_KEYRING_FUNCTIONS(KORVEL_LAZY_ENTRY)};
    static const LazyLibrary library("the keyring (libsecret)",
                                     {{"libglib-2.0.so.0"}, {"libsecret-1.so.0"}}, symbols);
    return library;
}

const LazyLibrary& textRecognition() {
    static const Symbol symbols[] = {KORVEL_TESSERACT_FUNCTIONS(KORVEL_LAZY_ENTRY)};
    static const LazyLibrary library("text recognition (Tesseract)",
                                     {{soname("libtesseract", TESSERACT_MAJOR_VERSION)}}, symbols);
    return library;
}

const LazyLibrary& soundFiles() {
    static const Symbol symbols[] = {KORVEL_SOUND_FILE_FUNCTIONS(KORVEL_LAZY_ENTRY)};
    static const LazyLibrary library("sound file reading (libsndfile)", {{"libsndfile.so.1"}},
                                     symbols);
    return library;
}

const LazyLibrary& spectra() {
    static const Symbol symbols[] = {KORVEL_SPECTRUM_FUNCTIONS(KORVEL_LAZY_ENTRY)};
    static const LazyLibrary library("spectral analysis (FFTW)", {{"libfftw3f.so.3"}}, symbols);
    return library;
}

const LazyLibrary& hashing() {
    static const Symbol symbols[] = {KORVEL_HASHING_FUNCTIONS(KORVEL_LAZY_ENTRY)};
    static const LazyLibrary library("hashing (OpenSSL)",
                                     {{soname("libcrypto", OPENSSL_VERSION_MAJOR)}}, symbols);
    return library;
}

const LazyLibrary& timeStretching() {
    static const Symbol symbols[] = {KORVEL_TIME_STRETCH_FUNCTIONS(KORVEL_LAZY_ENTRY)};
    static const LazyLibrary library("time stretching (SoundTouch)", {{"libSoundTouch.so.1"}},
                                     symbols);
    return library;
}

const LazyLibrary* libraryHolding(void* const* slot) {
    for (const auto library : {&ffmpeg, &curl, &keyring, &textRecognition, &soundFiles, &spectra,
                                &hashing, &timeStretching}) {
        if (library().holds(slot)) return &library();
    }
    return registeredLibraryHolding(slot);
}

}  // namespace korvel::lazy

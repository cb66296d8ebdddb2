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
#include <unicode/uversion.h>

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

// libxml2, for the iXML chunks of recordings and for the document model's reading of FCPXML.
#define KORVEL_XML_FUNCTIONS(X)                                                                \
    X(__xmlGenericError) X(__xmlGenericErrorContext) X(__xmlParserVersion)                     \
    X(__xmlStructuredError) X(__xmlStructuredErrorContext) X(xmlCreateMemoryParserCtxt)        \
    X(xmlCreatePushParserCtxt) X(xmlCtxtUseOptions) X(xmlFreeDoc) X(xmlFreeParserCtxt)          \
    X(xmlFreeTextReader) X(xmlGetPredefinedEntity) X(xmlInitParser) X(xmlParseChunk)           \
    X(xmlParseDocument) X(xmlReaderForMemory) X(xmlSetGenericErrorFunc)                        \
    X(xmlSetStructuredErrorFunc) X(xmlStopParser) X(xmlTextReaderConstName)                    \
    X(xmlTextReaderGetAttribute) X(xmlTextReaderNodeType) X(xmlTextReaderRead)                 \
    X(xmlTextReaderSetErrorHandler)

// ICU's C interface, under the names its headers give them (each with the version's suffix).
#define KORVEL_UNICODE_FUNCTIONS(X)                                                            \
    X(u_charType) X(u_errorName) X(u_getIntPropertyValue) X(u_getVersion) X(u_strFromUTF8WithSub) \
    X(u_strToUTF8WithSub) X(u_versionToString) X(ubrk_close) X(ubrk_first) X(ubrk_next)         \
    X(ubrk_open) X(unorm2_getNFKCCasefoldInstance) X(unorm2_normalize)

// GMP, for the document model's exact times and numbers (what its C++ classes call).
#define KORVEL_EXACT_NUMBER_FUNCTIONS(X)                                                       \
    X(__gmp_get_memory_functions) X(__gmpq_add) X(__gmpq_canonicalize) X(__gmpq_clear)         \
    X(__gmpq_cmp) X(__gmpq_div) X(__gmpq_div_2exp) X(__gmpq_equal) X(__gmpq_get_d)             \
    X(__gmpq_init) X(__gmpq_inv) X(__gmpq_mul) X(__gmpq_set) X(__gmpq_set_d) X(__gmpq_set_z)   \
    X(__gmpq_sub) X(__gmpz_add) X(__gmpz_add_ui) X(__gmpz_cdiv_q) X(__gmpz_clear)              \
    X(__gmpz_cmp) X(__gmpz_cmp_si) X(__gmpz_cmp_ui) X(__gmpz_fdiv_q) X(__gmpz_fdiv_q_2exp)     \
    X(__gmpz_fits_slong_p) X(__gmpz_get_si) X(__gmpz_get_str) X(__gmpz_init)                   \
    X(__gmpz_init_set) X(__gmpz_init_set_si) X(__gmpz_init_set_str) X(__gmpz_init_set_ui)      \
    X(__gmpz_mul) X(__gmpz_mul_2exp) X(__gmpz_mul_si) X(__gmpz_mul_ui) X(__gmpz_roinit_n)      \
    X(__gmpz_set) X(__gmpz_set_d) X(__gmpz_set_si) X(__gmpz_set_ui) X(__gmpz_sub)              \
    X(__gmpz_sub_ui) X(__gmpz_tdiv_q) X(__gmpz_tdiv_q_ui) X(__gmpz_tdiv_qr)                    \
    X(__gmpz_tdiv_qr_ui) X(__gmpz_tdiv_r_ui) X(__gmpz_ui_pow_ui)

// PCRE2 (8-bit code units), for the document model's value patterns.
#define KORVEL_PATTERN_FUNCTIONS(X)                                                            \
    X(pcre2_code_free_8) X(pcre2_compile_8) X(pcre2_compile_context_create_8)                  \
    X(pcre2_compile_context_free_8) X(pcre2_get_ovector_count_8)                               \
    X(pcre2_get_ovector_pointer_8) X(pcre2_match_8) X(pcre2_match_data_create_from_pattern_8)  \
    X(pcre2_match_data_free_8) X(pcre2_set_newline_8) X(pcre2_substring_number_from_name_8)

// The macros take the name as written, so a name the headers rename is passed on expanded.
#define KORVEL_LAZY_SYMBOL_BOUND_ON_CALL_RENAMED(name) KORVEL_LAZY_SYMBOL_BOUND_ON_CALL(name)
#define KORVEL_LAZY_ENTRY_RENAMED(name) KORVEL_LAZY_ENTRY(name)

KORVEL_FFMPEG_FUNCTIONS(KORVEL_LAZY_SYMBOL)
KORVEL_CURL_FUNCTIONS(KORVEL_LAZY_SYMBOL)
KORVEL_KEYRING_FUNCTIONS(KORVEL_LAZY_SYMBOL)
KORVEL_TESSERACT_FUNCTIONS(KORVEL_LAZY_SYMBOL)
KORVEL_SOUND_FILE_FUNCTIONS(KORVEL_LAZY_SYMBOL_BOUND_ON_CALL)
KORVEL_SPECTRUM_FUNCTIONS(KORVEL_LAZY_SYMBOL_BOUND_ON_CALL)
KORVEL_HASHING_FUNCTIONS(KORVEL_LAZY_SYMBOL_BOUND_ON_CALL)
KORVEL_TIME_STRETCH_FUNCTIONS(KORVEL_LAZY_SYMBOL_BOUND_ON_CALL)
KORVEL_XML_FUNCTIONS(KORVEL_LAZY_SYMBOL_BOUND_ON_CALL)
KORVEL_UNICODE_FUNCTIONS(KORVEL_LAZY_SYMBOL_BOUND_ON_CALL_RENAMED)
KORVEL_EXACT_NUMBER_FUNCTIONS(KORVEL_LAZY_SYMBOL_BOUND_ON_CALL)
KORVEL_PATTERN_FUNCTIONS(KORVEL_LAZY_SYMBOL_BOUND_ON_CALL)

// libxml2's `xmlFree` is a variable holding its deallocator, which callers read and call. It is
// defined here too, holding a function that reads the library's own variable and calls what it
// holds; whatever it frees came from the library, which is loaded by then.
extern "C" __attribute__((visibility("hidden"))) void korvel_xml_free(void* memory) {
    using Deallocator = void (*)(void*);
    static const Deallocator deallocator = [] {
        const auto* variable =
            static_cast<const Deallocator*>(korvel::lazy::xmlText().address("xmlFree"));
        if (variable == nullptr) korvel::lazy::unresolved("xmlFree");
        return *variable;
    }();
    deallocator(memory);
}
__asm__(".pushsection .data.rel.ro,\"aw\"\n.globl xmlFree\n.hidden xmlFree\n"
        ".type xmlFree,@object\n.p2align 3\nxmlFree:\n.quad korvel_xml_free\n"
        ".size xmlFree, 8\n.popsection\n");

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

const LazyLibrary& xmlText() {
    static const Symbol symbols[] = {KORVEL_XML_FUNCTIONS(KORVEL_LAZY_ENTRY)};
    static const LazyLibrary library("XML reading (libxml2)", {{"libxml2.so.2"}}, symbols);
    return library;
}

const LazyLibrary& unicode() {
    static const Symbol symbols[] = {KORVEL_UNICODE_FUNCTIONS(KORVEL_LAZY_ENTRY_RENAMED)};
    static const LazyLibrary library("Unicode text (ICU)",
                                     {{soname("libicuuc", U_ICU_VERSION_MAJOR_NUM)}}, symbols);
    return library;
}

const LazyLibrary& exactNumbers() {
    static const Symbol symbols[] = {KORVEL_EXACT_NUMBER_FUNCTIONS(KORVEL_LAZY_ENTRY)};
    static const LazyLibrary library("exact arithmetic (GMP)", {{"libgmp.so.10"}}, symbols);
    return library;
}

const LazyLibrary& patterns() {
    static const Symbol symbols[] = {KORVEL_PATTERN_FUNCTIONS(KORVEL_LAZY_ENTRY)};
    static const LazyLibrary library("pattern matching (PCRE2)", {{"libpcre2-8.so.0"}}, symbols);
    return library;
}

const LazyLibrary* libraryHolding(void* const* slot) {
    for (const auto library : {&ffmpeg, &curl, &keyring, &textRecognition, &soundFiles, &spectra,
                                &hashing, &timeStretching, &xmlText, &unicode, &exactNumbers,
                                &patterns}) {
        if (library().holds(slot)) return &library();
    }
    return registeredLibraryHolding(slot);
}

}  // namespace korvel::lazy

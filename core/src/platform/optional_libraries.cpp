#include <tesseract/version.h>

#include <string>

#include "platform/curl_library.h"
#include "platform/ffmpeg_library.h"
#include "platform/keyring_library.h"
#include "platform/tesseract_library.h"

namespace korvel::lazy {
namespace {

std::string soname(const char* stem, int major) {
    return std::string(stem) + ".so." + std::to_string(major);
}

}  // namespace

const OptionalLibrary<FfmpegFunctions>& ffmpeg() {
    static const OptionalLibrary<FfmpegFunctions> library(
        "video decoding (FFmpeg)", {{soname("libavutil", LIBAVUTIL_VERSION_MAJOR)},
                                    {soname("libswresample", LIBSWRESAMPLE_VERSION_MAJOR)},
                                    {soname("libswscale", LIBSWSCALE_VERSION_MAJOR)},
                                    {soname("libavcodec", LIBAVCODEC_VERSION_MAJOR)},
                                    {soname("libavformat", LIBAVFORMAT_VERSION_MAJOR)}});
    return library;
}

const OptionalLibrary<CurlFunctions>& curl() {
    static const OptionalLibrary<CurlFunctions> library("HTTP (libcurl)",
                                                        {{"libcurl.so.4", "libcurl-gnutls.so.4"}});
    return library;
}

const OptionalLibrary<KeyringFunctions>& keyring() {
    static const OptionalLibrary<KeyringFunctions> library(
        "the keyring (libsecret)", {{"libglib-2.0.so.0"}, {"libsecret-1.so.0"}});
    return library;
}

const OptionalLibrary<TesseractFunctions>& textRecognition() {
    static const OptionalLibrary<TesseractFunctions> library(
        "text recognition (Tesseract)", {{soname("libtesseract", TESSERACT_MAJOR_VERSION)}});
    return library;
}

}  // namespace korvel::lazy

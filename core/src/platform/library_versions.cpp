#include "core/platform/library_versions.h"

#include <curl/curl.h>
#include <fftw3.h>
#include <libxml/parser.h>
#include <openssl/crypto.h>
#include <sndfile.h>
#include <tesseract/capi.h>
#include <unicode/uversion.h>

#include <cstdlib>

#include "platform/lazy_libraries.h"

extern "C" {
#include <libavutil/avutil.h>
}

namespace korvel::LibraryVersions {

namespace {

// libsndfile answers "libsndfile-1.2.0"; the name is in the row already.
std::string withoutPrefix(std::string text, const std::string& prefix) {
    if (text.rfind(prefix, 0) == 0) text.erase(0, prefix.size());
    return text;
}

// OpenSSL follows its number with the release date.
std::string firstWord(std::string text) { return text.substr(0, text.find(' ')); }

// "20913" → "2.9.13": libxml2 gives its running version as one number.
std::string libxmlVersion() {
    const int number = std::atoi(xmlParserVersion);
    return std::to_string(number / 10000) + "." + std::to_string(number / 100 % 100) + "." +
           std::to_string(number % 100);
}

std::string icuVersion() {
    UVersionInfo info;
    u_getVersion(info);
    char text[U_MAX_VERSION_STRING_LENGTH];
    u_versionToString(info, text);
    return text;
}

// The libraries opened on first use are opened here, so that the version is the one a feature
// would run with; one that cannot be opened says why.
template <class Version>
std::string versionOf(const lazy::LazyLibrary& library, Version version) {
    if (!library.load()) return "not available: " + library.problem();
    return version();
}

}  // namespace

std::vector<Library> loaded() {
    return {
        {"FFmpeg", "media probing and decoding",
         versionOf(lazy::ffmpeg(), [] { return std::string(av_version_info()); })},
        {"libsndfile", "audio files", withoutPrefix(sf_version_string(), "libsndfile-")},
        {"FFTW", "spectra", withoutPrefix(fftwf_version, "fftw-")},
        {"Tesseract", "slate text",
         versionOf(lazy::textRecognition(), [] { return std::string(TessVersion()); })},
        {"libxml2", "XML and iXML", libxmlVersion()},
        {"libcurl", "network", versionOf(lazy::curl(), [] {
             return std::string(curl_version_info(CURLVERSION_NOW)->version);
         })},
        {"OpenSSL", "hashing",
         firstWord(withoutPrefix(OpenSSL_version(OPENSSL_VERSION), "OpenSSL "))},
        {"ICU", "text", icuVersion()},
    };
}

std::vector<std::string> names() {
    return {"FFmpeg", "libsndfile", "FFTW", "Tesseract", "libxml2", "libcurl", "OpenSSL", "ICU"};
}

}  // namespace korvel::LibraryVersions

#include "core/platform/library_versions.h"

#include <curl/curl.h>
#include <fftw3.h>
#include <libxml/parser.h>
#include <openssl/crypto.h>
#include <sndfile.h>
#include <tesseract/capi.h>
#include <unicode/uversion.h>

#include <cstdlib>
#include <iterator>
#include <utility>

#include "platform/curl_library.h"
#include "platform/ffmpeg_library.h"
#include "platform/tesseract_library.h"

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
template <class Table, class Version>
std::string versionOf(const lazy::OptionalLibrary<Table>& library, Version version) {
    if (!library.load()) return "not available: " + library.problem();
    return version(library.functions());
}

}  // namespace

// Names and purposes in the order of `loaded()`.
constexpr std::pair<const char*, const char*> kLibraries[] = {
    {"FFmpeg", "media probing and decoding"}, {"libsndfile", "audio files"}, {"FFTW", "spectra"},
    {"Tesseract", "slate text"},              {"libxml2", "XML and iXML"},  {"libcurl", "network"},
    {"OpenSSL", "hashing"},                   {"ICU", "text"},
};

std::vector<Library> loaded() {
    const std::string versions[] = {
        versionOf(
            lazy::ffmpeg(),
            [](const lazy::FfmpegFunctions& av) { return std::string(av.av_version_info()); }),
        withoutPrefix(sf_version_string(), "libsndfile-"),
        withoutPrefix(fftwf_version, "fftw-"),
        versionOf(
            lazy::textRecognition(),
            [](const lazy::TesseractFunctions& tess) { return std::string(tess.TessVersion()); }),
        libxmlVersion(),
        versionOf(lazy::curl(),
                  [](const lazy::CurlFunctions& curl) {
                      return std::string(curl.curl_version_info(CURLVERSION_NOW)->version);
                  }),
        firstWord(withoutPrefix(OpenSSL_version(OPENSSL_VERSION), "OpenSSL ")),
        icuVersion(),
    };
    static_assert(std::size(versions) == std::size(kLibraries));
    std::vector<Library> libraries;
    for (size_t i = 0; i < std::size(kLibraries); ++i)
        libraries.push_back({kLibraries[i].first, kLibraries[i].second, versions[i]});
    return libraries;
}

std::vector<std::string> names() {
    std::vector<std::string> all;
    for (const auto& [name, purpose] : kLibraries) all.emplace_back(name);
    return all;
}

}  // namespace korvel::LibraryVersions

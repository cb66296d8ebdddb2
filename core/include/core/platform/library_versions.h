#pragma once

#include <string>
#include <vector>

// The outside libraries this build of the core links, each with the version the running
// process has loaded (asked of the library itself, not taken from the headers it was built
// with), for the diagnostics page and reports.
namespace korvel::LibraryVersions {

struct Library {
    std::string name;     // "FFmpeg"
    std::string purpose;  // "media probing and decoding"
    std::string version;  // "5.1.4"
};

// In a fixed order: FFmpeg, libsndfile, FFTW, Tesseract, libxml2, libcurl, OpenSSL, ICU.
// Opens the libraries that are opened on first use, which takes a while (FFmpeg and Tesseract
// bring some fifty libraries with them).
std::vector<Library> loaded();

// The names of `loaded()`, in its order, without opening anything.
std::vector<std::string> names();

}  // namespace korvel::LibraryVersions

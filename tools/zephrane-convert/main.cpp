// zephrane-convert IN OUT --version V   reads an FCPXML document (file or .fcpxmld bundle) and
//                                        writes it for format version V
// zephrane-convert --check IN            checks the document's support, then reads it whole
// zephrane-convert --help | --version
//
// Exit codes: 0 success; 1 the document was refused or could not be written (nothing is
// changed then); 2 the command line was not understood.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "zephrane/document/fcpxml.h"
#include "zephrane/source/local_fcpxml_bundle_source.h"
#include "zephrane/source/local_fcpxml_file_source.h"
#include "zephrane/xml/element.h"

#ifndef ZEPHRANE_CONVERT_VERSION
#define ZEPHRANE_CONVERT_VERSION "0.1.0"
#endif

namespace {

namespace fs = std::filesystem;
using namespace zephrane;

constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

constexpr const char* helpText =
    "usage: zephrane-convert IN OUT --version V\n"
    "       zephrane-convert --check IN\n"
    "       zephrane-convert --help | --version\n"
    "\n"
    "IN is an .fcpxml file or an .fcpxmld bundle. OUT is written as a bundle when its name\n"
    "ends in .fcpxmld or it already is a bundle (a folder holding Info.fcpxml), else as a\n"
    "file; any other folder is refused. V is 1.6 ... 1.14. A failed conversion changes\n"
    "nothing.\n"
    "--check prints the support of the document, then reads it whole and prints the first\n"
    "error with its location.\n"
    "\n"
    "Exit codes: 0 success, 1 refused or failed, 2 usage.\n";

int usage() {
    std::cerr << helpText;
    return exitUsage;
}

/// A failure of the tool itself, reported as it is.
struct Refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

fs::path infoFile(const fs::path& bundle) {
    return bundle / LocalFCPXMLBundleSource::fcpxmlFilename;
}

/// A bundle to read: an .fcpxmld name, or a folder.
bool isInputBundle(const fs::path& path) {
    std::error_code error;
    return LocalFCPXMLBundleSource::supportsPath(path) || fs::is_directory(path, error);
}

/// A bundle to write: an .fcpxmld name, or a folder that already is a bundle. Any other
/// folder is refused, so that converting never writes into a folder of the user's.
bool isOutputBundle(const fs::path& path) {
    if (LocalFCPXMLBundleSource::supportsPath(path)) return true;
    std::error_code error;
    if (!fs::is_directory(path, error)) return false;
    if (fs::is_regular_file(infoFile(path), error)) return true;
    throw Refusal(path.string() + " is a folder that is not an FCPXML bundle");
}

/// The folder an output goes into must exist; nothing is created on the way.
void requireParentFolder(const fs::path& output) {
    const fs::path parent = output.has_parent_path() ? output.parent_path() : fs::path(".");
    std::error_code error;
    if (!fs::is_directory(parent, error)) {
        throw Refusal("the folder " + parent.string() + " does not exist");
    }
}

std::unique_ptr<FCPXMLSource> sourceFor(const fs::path& path) {
    if (isInputBundle(path)) return std::make_unique<LocalFCPXMLBundleSource>(path);
    return std::make_unique<LocalFCPXMLFileSource>(path);
}

/// Copies the files of a bundle besides its document into `to`, replacing files of the same
/// name (they are removed first, never written into). Symbolic links are not followed.
void copyBundleFiles(const fs::path& from, const fs::path& to) {
    for (const auto& entry : fs::directory_iterator(from)) {
        const fs::path target = to / entry.path().filename();
        if (entry.is_symlink()) continue;
        if (entry.is_directory()) {
            fs::create_directories(target);
            copyBundleFiles(entry.path(), target);
        } else if (entry.is_regular_file()) {
            fs::remove(target);
            fs::copy_file(entry.path(), target);
        }
    }
}

/// A new folder beside `bundle` that becomes the bundle when it is complete.
fs::path temporaryBundleFolder(const fs::path& bundle) {
    const fs::path parent = bundle.has_parent_path() ? bundle.parent_path() : fs::path(".");
    std::string pattern =
        (parent / ("." + bundle.filename().string() + ".converting-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) {
        throw fs::filesystem_error("cannot create a folder beside", bundle,
                                   std::error_code(errno, std::generic_category()));
    }
    return pattern;
}

/// Puts the complete folder in place of the bundle (exchanging it with an existing one).
void moveIntoPlace(const fs::path& complete, const fs::path& bundle) {
    std::error_code error;
    const bool replacing = fs::exists(fs::symlink_status(bundle, error));
    const int result = replacing ? ::renameat2(AT_FDCWD, complete.c_str(), AT_FDCWD, bundle.c_str(),
                                               RENAME_EXCHANGE)
                                 : ::rename(complete.c_str(), bundle.c_str());
    if (result != 0) {
        throw fs::filesystem_error("cannot move the converted bundle into place", bundle,
                                   std::error_code(errno, std::generic_category()));
    }
}

void writeBundle(const fs::path& input, const fs::path& output, const FCPXML& document,
                 FCPXMLVersion version) {
    const fs::path bundle = output.has_filename() ? output : output.parent_path();
    if (!supportsBundleFormat(version)) {
        throw FCPXMLSourceError(FCPXMLSourceError::Kind::bundleNeedsNewerVersion,
                                std::string(rawValue(version)));
    }
    requireParentFolder(bundle);
    const fs::path building = temporaryBundleFolder(bundle);
    try {
        std::error_code error;
        if (fs::is_directory(bundle, error)) copyBundleFiles(bundle, building);
        if (isInputBundle(input) && !fs::equivalent(input, bundle, error)) {
            copyBundleFiles(input, building);
        }
        fs::remove(infoFile(building));
        LocalFCPXMLBundleSource(building).saveFCPXML(document, version);
        moveIntoPlace(building, bundle);
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(building, ignored);
        throw;
    }
    // After an exchange the former bundle is where the new one was built.
    std::error_code ignored;
    fs::remove_all(building, ignored);
}

int convert(const fs::path& input, const fs::path& output, FCPXMLVersion version) {
    const bool bundleOutput = isOutputBundle(output);
    const FCPXML document = sourceFor(input)->loadFCPXML();
    if (bundleOutput) {
        writeBundle(input, output, document, version);
    } else {
        requireParentFolder(output);
        LocalFCPXMLFileSource(output).saveFCPXML(document, version);
    }
    return 0;
}

int check(const fs::path& input) {
    const fs::path document = isInputBundle(input) ? infoFile(input) : input;
    const FCPXMLSupport support = FCPXML::checkSupport(document);
    std::cout << support.description() << '\n';
    if (support.kind() != FCPXMLSupport::Kind::supported) return exitFailure;
    try {
        sourceFor(input)->loadFCPXML();
    } catch (const std::exception& error) {
        std::cout << "error: " << error.what() << '\n';
        if (const std::optional<std::string> path = readFailurePath()) {
            std::cout << "at: " << *path << '\n';
        }
        return exitFailure;
    }
    std::cout << "reads\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    try {
        if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
            std::cout << helpText;
            return 0;
        }
        if (arguments.size() == 1 && arguments[0] == "--version") {
            std::cout << "zephrane-convert " << ZEPHRANE_CONVERT_VERSION << '\n';
            return 0;
        }
        if (arguments.size() == 2 && arguments[0] == "--check") {
            return check(arguments[1]);
        }
        std::vector<std::string> paths;
        std::optional<std::string> versionText;
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            if (arguments[i] == "--version" && i + 1 < arguments.size()) {
                versionText = arguments[++i];
            } else if (arguments[i].starts_with("--")) {
                return usage();
            } else {
                paths.push_back(arguments[i]);
            }
        }
        if (paths.size() != 2 || !versionText) {
            return usage();
        }
        const auto version = fcpxmlVersion(*versionText);
        if (!version) {
            std::cerr << "zephrane-convert: unsupported version " << *versionText
                      << " (1.6 ... 1.14)\n";
            return exitUsage;
        }
        return convert(paths[0], paths[1], *version);
    } catch (const std::exception& error) {
        std::cerr << "zephrane-convert: " << error.what() << '\n';
        return exitFailure;
    }
}

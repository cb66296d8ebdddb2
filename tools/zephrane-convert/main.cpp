// zephrane-convert IN OUT --version V   reads an FCPXML document (file or .fcpxmld bundle) and
//                                        writes it for format version V (file or bundle by
//                                        OUT's extension)
// zephrane-convert --check IN            prints whether the document is one the model reads
#include <cstdio>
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

namespace {

namespace fs = std::filesystem;
using namespace zephrane;

constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

int usage() {
    std::cerr << "usage: zephrane-convert IN OUT --version V\n"
                 "       zephrane-convert --check IN\n"
                 "IN and OUT are .fcpxml files or .fcpxmld bundle folders; V is 1.6 ... 1.14.\n"
                 "--check exits 0 for a supported document and 1 otherwise.\n";
    return exitUsage;
}

bool isBundle(const fs::path& path) {
    return LocalFCPXMLBundleSource::supportsPath(path) || fs::is_directory(path);
}

std::unique_ptr<FCPXMLSource> sourceFor(const fs::path& path) {
    if (isBundle(path)) {
        return std::make_unique<LocalFCPXMLBundleSource>(path);
    }
    return std::make_unique<LocalFCPXMLFileSource>(path);
}

// The bundle's own files besides its document travel with it.
void copyBundleResources(const fs::path& from, const fs::path& to) {
    for (const auto& entry : fs::directory_iterator(from)) {
        if (entry.path().filename() == LocalFCPXMLBundleSource::fcpxmlFilename) {
            continue;
        }
        fs::copy(entry.path(), to / entry.path().filename(),
                 fs::copy_options::recursive | fs::copy_options::skip_symlinks |
                     fs::copy_options::overwrite_existing);
    }
}

int check(const fs::path& input) {
    // A bundle is checked by its document file.
    const fs::path document = isBundle(input) ? LocalFCPXMLBundleSource(input).fcpxmlPath() : input;
    const FCPXMLSupport support = FCPXML::checkSupport(document);
    std::cout << support.description() << '\n';
    return support.kind() == FCPXMLSupport::Kind::supported ? 0 : exitFailure;
}

int convert(const fs::path& input, const fs::path& output, FCPXMLVersion version) {
    const auto inputSource = sourceFor(input);
    const FCPXML document = inputSource->loadFCPXML();

    if (!isBundle(output)) {
        LocalFCPXMLFileSource(output).saveFCPXML(document, version);
        return 0;
    }
    LocalFCPXMLBundleSource bundle(output);
    if (!supportsBundleFormat(version)) {
        // Refused before any folder is made.
        bundle.saveFCPXML(document, version);
    }
    const bool created = fs::create_directories(bundle.bundlePath());
    try {
        bundle.saveFCPXML(document, version);
        if (isBundle(input) && !fs::equivalent(fs::path(input), bundle.bundlePath())) {
            copyBundleResources(input, bundle.bundlePath());
        }
    } catch (...) {
        if (created) {
            std::error_code ignored;
            fs::remove_all(bundle.bundlePath(), ignored);
        }
        throw;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    try {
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

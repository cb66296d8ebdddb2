// zephrane-convert IN OUT --version V   reads an FCPXML document (file or .fcpxmld bundle) and
//                                        writes it for format version V
// zephrane-convert --check IN            checks the document's support, then reads it whole
// zephrane-convert --help | --version
//
// Exit codes: 0 success; 1 the document was refused or could not be written (nothing is
// changed then), or what is printed on standard output could not be written there; 2 the
// command line was not understood.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/platform/standard_descriptors.h"
#include "zephrane/document/fcpxml.h"
#include "zephrane/source/local_fcpxml_bundle_source.h"
#include "zephrane/source/local_fcpxml_file_source.h"
#include "zephrane/xml/element.h"
#include "zephrane/xml/expect.h"
#include "zephrane/xml/omission_places.h"
#include "zephrane/xml/omissions.h"
#include "zephrane/xml/references.h"
#include "zephrane/xml/xml_node.h"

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
    "file; any other folder is refused, and so is a bundle inside the input bundle. V is\n"
    "1.6 ... 1.14. A failed conversion changes nothing. References to ids the document does\n"
    "not hold and ids held twice are named as warnings; the conversion goes on.\n"
    "--check prints the support of the document, then reads it whole and prints the first\n"
    "error with its location, or a warning for each problem of its ids and \"reads\".\n"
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
/// folder is refused, so that converting never writes into a folder of the user's; so is a
/// file with a bundle's name, which a bundle would silently replace.
bool isOutputBundle(const fs::path& path) {
    std::error_code error;
    if (LocalFCPXMLBundleSource::supportsPath(path)) {
        if (fs::exists(path, error) && !fs::is_directory(path, error)) {
            throw Refusal(path.string() + " is a file, not a bundle folder; it is not replaced");
        }
        return true;
    }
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

/// The bundle folder an output names, with links, "." and ".." resolved: where the bundle is
/// written, and built beside. A link to a bundle is so written through: the bundle it names is
/// converted in place.
fs::path bundleFolder(const fs::path& output) {
    const fs::path named = output.has_filename() ? output : output.parent_path();
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(fs::absolute(named, error), error);
    return error ? named : resolved;
}

/// A folder as the file system knows it, whatever it is called or wherever it is mounted.
using FolderIdentity = std::pair<dev_t, ino_t>;

std::optional<FolderIdentity> identityOf(int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) return std::nullopt;
    return FolderIdentity{status.st_dev, status.st_ino};
}

std::optional<FolderIdentity> folderIdentity(const fs::path& folder) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return std::nullopt;
    const std::optional<FolderIdentity> identity = identityOf(descriptor);
    ::close(descriptor);
    return identity;
}

/// Whether `folder` is the folder `outer` or lies anywhere below it: each folder from `folder`
/// up to the root is compared with it by identity, so that no spelling, link or mount of
/// either escapes the comparison.
bool isWithinFolder(const fs::path& folder, const FolderIdentity& outer) {
    int at = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::optional<FolderIdentity> below;
    while (at >= 0) {
        const std::optional<FolderIdentity> identity = identityOf(at);
        // The root is its own parent.
        if (!identity || identity == below) break;
        if (*identity == outer) {
            ::close(at);
            return true;
        }
        below = identity;
        const int up = ::openat(at, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(at);
        at = up;
    }
    if (at >= 0) ::close(at);
    return false;
}

/// A bundle written inside the bundle it is converted from would copy itself into itself,
/// level after level: such an output is refused.
void refuseOutputInsideInput(const fs::path& input, const fs::path& output) {
    if (!isInputBundle(input)) return;
    const std::optional<FolderIdentity> from = folderIdentity(input);
    if (!from || !isWithinFolder(bundleFolder(output).parent_path(), *from)) return;
    throw Refusal(output.string() + " is inside the bundle " + input.string() +
                  ", which would be copied into itself; write it outside the bundle");
}

/// The document text of an input: the file, or a bundle's Info.fcpxml.
fs::path documentFile(const fs::path& input) {
    return isInputBundle(input) ? infoFile(input) : input;
}

std::unique_ptr<FCPXMLSource> sourceFor(const fs::path& path) {
    if (isInputBundle(path)) return std::make_unique<LocalFCPXMLBundleSource>(path);
    return std::make_unique<LocalFCPXMLFileSource>(path);
}

[[noreturn]] void throwErrno(const char* what, const fs::path& path) {
    throw fs::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

/// Gives an entry the times of the one it copies (a link itself, not what it names).
void keepTimes(const fs::path& target, const struct stat& status) {
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    if (::utimensat(AT_FDCWD, target.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
        throwErrno("cannot keep the times of", target);
    }
}

/// Copies the entries of a bundle into `to` as they are: links as links (their text
/// unchanged, so a relative link stays relative), folders, files, FIFOs and device nodes
/// with their permission bits and times, and files that are hard links of each other as
/// hard links again. An entry of the same name in `to` is removed first, never written
/// into; folders merge.
class BundleCopy {
  public:
    /// `into` is the folder the copy writes; a folder of the same identity met among what is
    /// copied is refused, since copying it would copy the copy, level after level.
    explicit BundleCopy(FolderIdentity into) : into_(into) {}

    void copy(const fs::path& from, const fs::path& to) {
        for (const auto& entry : fs::directory_iterator(from)) {
            copyEntry(entry.path(), to / entry.path().filename());
        }
    }

  private:
    void copyEntry(const fs::path& source, const fs::path& target) {
        struct stat status {};
        if (::lstat(source.c_str(), &status) != 0) throwErrno("cannot read", source);
        struct stat existing {};
        const bool exists = ::lstat(target.c_str(), &existing) == 0;
        if (S_ISDIR(status.st_mode)) {
            if (FolderIdentity{status.st_dev, status.st_ino} == into_) {
                throw Refusal(source.string() + " is the bundle being written, which would be copied into "
                              "itself; write it outside the bundle");
            }
            if (exists && !S_ISDIR(existing.st_mode)) fs::remove(target);
            if (!exists || !S_ISDIR(existing.st_mode)) {
                if (::mkdir(target.c_str(), 0700) != 0) throwErrno("cannot create", target);
            }
            copy(source, target);
            if (::chmod(target.c_str(), status.st_mode & 07777) != 0) {
                throwErrno("cannot keep the permissions of", target);
            }
            keepTimes(target, status);
            return;
        }
        if (exists) fs::remove_all(target);
        const std::pair<dev_t, ino_t> key{status.st_dev, status.st_ino};
        if (!S_ISLNK(status.st_mode) && status.st_nlink > 1) {
            if (auto found = copies_.find(key); found != copies_.end()) {
                if (::link(found->second.c_str(), target.c_str()) != 0) {
                    throwErrno("cannot link", target);
                }
                return;
            }
        }
        if (S_ISLNK(status.st_mode)) {
            const fs::path text = fs::read_symlink(source);
            fs::create_symlink(text, target);
        } else if (S_ISREG(status.st_mode)) {
            fs::copy_file(source, target);
        } else if (::mknod(target.c_str(), status.st_mode & S_IFMT, status.st_rdev) != 0) {
            throwErrno("cannot make the special file", target);
        }
        if (!S_ISLNK(status.st_mode) && ::chmod(target.c_str(), status.st_mode & 07777) != 0) {
            throwErrno("cannot keep the permissions of", target);
        }
        keepTimes(target, status);
        if (!S_ISLNK(status.st_mode) && status.st_nlink > 1) copies_.emplace(key, target);
    }

    FolderIdentity into_;
    std::map<std::pair<dev_t, ino_t>, fs::path> copies_;
};

constexpr std::string_view convertingMarker = ".converting-";

/// Removes the folders that conversions of `bundle` left when their process ended (a
/// killed run); those of a run still going are left alone.
void removeLeftoverBundles(const fs::path& bundle) {
    const fs::path parent = bundle.has_parent_path() ? bundle.parent_path() : fs::path(".");
    const std::string prefix = "." + bundle.filename().string() + std::string(convertingMarker);
    std::error_code error;
    for (fs::directory_iterator it(parent, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(prefix) && isLeftoverOfEndedProcess(name.substr(prefix.size()))) {
            std::error_code ignored;
            fs::remove_all(it->path(), ignored);
        }
    }
}

/// A new folder beside `bundle` that becomes the bundle when it is complete. It names this
/// process, so that a later run can tell a leftover from a conversion still going.
fs::path temporaryBundleFolder(const fs::path& bundle) {
    const fs::path parent = bundle.has_parent_path() ? bundle.parent_path() : fs::path(".");
    std::string pattern = (parent / ("." + bundle.filename().string() +
                                     std::string(convertingMarker) + std::to_string(::getpid()) +
                                     "-XXXXXX"))
                              .string();
    if (!::mkdtemp(pattern.data())) {
        throw fs::filesystem_error("cannot create a folder beside", bundle,
                                   std::error_code(errno, std::generic_category()));
    }
    return pattern;
}

/// The permission bits of a new folder: 0777 less the umask.
mode_t newFolderMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0777 & ~mask;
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
    if (!supportsBundleFormat(version)) {
        throw FCPXMLSourceError(FCPXMLSourceError::Kind::bundleNeedsNewerVersion,
                                std::string(rawValue(version)));
    }
    const fs::path bundle = bundleFolder(output);
    requireParentFolder(bundle);
    removeLeftoverBundles(bundle);
    const fs::path building = temporaryBundleFolder(bundle);
    try {
        struct stat existing {};
        const bool replacing = ::stat(bundle.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode);
        const mode_t mode = replacing ? existing.st_mode & 07777 : newFolderMode();
        if (::chmod(building.c_str(), mode) != 0) throwErrno("cannot set the permissions of", building);
        const std::optional<FolderIdentity> into = folderIdentity(building);
        if (!into) throwErrno("cannot read", building);
        BundleCopy copy(*into);
        if (replacing) copy.copy(bundle, building);
        std::error_code error;
        if (isInputBundle(input) && !fs::equivalent(input, bundle, error)) {
            BundleCopy fromInput(*into);
            fromInput.copy(input, building);
        }
        // The document replaces the copied one, keeping its permissions.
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

/// Names on standard error what the conversion left out, per element or attribute, and
/// where each was in the document read.
void reportOmissions(const OmissionRecording& recording, FCPXMLVersion version) {
    const std::vector<LeftOutPlace> places = leftOutPlaces(recording);
    for (const auto& [what, count] : recording.counts()) {
        std::cerr << "zephrane-convert: left out for " << rawValue(version) << ": " << count
                  << " " << what << '\n';
        std::size_t placed = 0;
        for (const LeftOutPlace& place : places) {
            if (place.what != what || place.where.empty()) continue;
            std::cerr << "  at: " << place.where << '\n';
            ++placed;
        }
        if (placed > 0 && placed < count) std::cerr << "  and " << count - placed << " more\n";
    }
}

/// Names on standard error what the conversion writes differently for the version.
void reportChanges(const FCPXML& document, FCPXMLVersion version) {
    if (version != FCPXMLVersion::v1_6) return;
    const std::optional<Library> library = document.library();
    if (library && *library->colorProcessing == LibraryColorProcessing::wideHDR) {
        std::cerr << "zephrane-convert: changed for 1.6: library colorProcessing \"wide-hdr\" "
                     "written as \"wide\"\n";
    }
}

/// The text of a read failure: the reason itself, without the matcher's wrapping.
std::string readFailureText(const std::exception& error) {
    if (const auto* expectation = dynamic_cast<const ExpectationError*>(&error);
        expectation && expectation->kind() == ExpectationError::Kind::unexpectedFailure) {
        return expectation->failureMessage();
    }
    return error.what();
}

/// A document read, and what is wrong with its ids (references to ids it does not hold, ids
/// held twice): such a document reads, and converts to a document just as wrong. Both come
/// of the one parse.
struct ReadDocument {
    FCPXML document;
    std::vector<std::string> referenceProblems;
};

ReadDocument load(const fs::path& input) {
    const ParsedReferenceScan references;
    FCPXML document = sourceFor(input)->loadFCPXML();
    return {std::move(document), references.problems()};
}

/// The failure of a read that ran out of memory, named as such.
Refusal outOfMemory(const fs::path& input) {
    return Refusal("not enough memory to read " + input.string());
}

/// Reads the document; a refusal says what was refused and where.
ReadDocument readDocument(const fs::path& input) {
    clearReadFailurePath();
    try {
        return load(input);
    } catch (const std::bad_alloc&) {
        throw outOfMemory(input);
    } catch (const std::exception& error) {
        std::string text = input.string() + " is refused: " + readFailureText(error);
        if (const std::optional<std::string> path = readFailurePath()) text += "\n  at: " + *path;
        throw Refusal(text);
    }
}

int convert(const fs::path& input, const fs::path& output, FCPXMLVersion version) {
    const bool bundleOutput = isOutputBundle(output);
    if (bundleOutput) refuseOutputInsideInput(input, output);
    const auto [document, referenceProblems] = readDocument(input);
    for (const std::string& problem : referenceProblems) {
        std::cerr << "zephrane-convert: warning: " << input.string() << ": " << problem << '\n';
    }
    OmissionRecording recording;
    if (bundleOutput) {
        writeBundle(input, output, document, version);
    } else {
        requireParentFolder(output);
        LocalFCPXMLFileSource(output).saveFCPXML(document, version);
    }
    reportOmissions(recording, version);
    reportChanges(document, version);
    return 0;
}

/// Each line of the report is written as it is known (the support before the long read), and
/// a line that cannot be written ends the check with that error: a report that never arrived
/// is no success.
int check(const fs::path& input) {
    using korvel::writeResult;
    const fs::path document = documentFile(input);
    const FCPXMLSupport support = FCPXML::checkSupport(document);
    writeResult(support.description() + '\n');
    if (support.kind() != FCPXMLSupport::Kind::supported) return exitFailure;
    std::vector<std::string> referenceProblems;
    try {
        clearReadFailurePath();
        referenceProblems = load(input).referenceProblems;
    } catch (const std::bad_alloc&) {
        writeResult(std::string("error: ") + outOfMemory(input).what() + '\n');
        return exitFailure;
    } catch (const std::exception& error) {
        std::string text = "error: " + readFailureText(error) + '\n';
        if (const std::optional<std::string> path = readFailurePath()) text += "at: " + *path + '\n';
        writeResult(text);
        return exitFailure;
    }
    for (const std::string& problem : referenceProblems) {
        writeResult("warning: " + problem + '\n');
    }
    writeResult("reads\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A standard descriptor started closed would be taken by the first file opened, and the
    // output written into it.
    if (!korvel::takeClosedStandardDescriptors()) return exitFailure;
    // A closed pipe is a write error with a message, not a silent end.
    ::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    try {
        if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
            korvel::writeResult(helpText);
            return 0;
        }
        if (arguments.size() == 1 && arguments[0] == "--version") {
            korvel::writeResult("zephrane-convert " ZEPHRANE_CONVERT_VERSION "\n");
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
    } catch (const std::bad_alloc&) {
        std::cerr << "zephrane-convert: not enough memory\n";
        return exitFailure;
    } catch (const std::exception& error) {
        std::cerr << "zephrane-convert: " << error.what() << '\n';
        return exitFailure;
    }
}

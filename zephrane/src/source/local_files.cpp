#include "source/local_files.h"

#include "zephrane/source/local_fcpxml_file_source.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <random>
#include <system_error>

namespace zephrane::local_files {

namespace fs = std::filesystem;

namespace {

using Kind = FCPXMLSourceError::Kind;

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> percentDecoded(std::string_view text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return decoded;
}

// The path part of a URL reference, without query and fragment.
std::string_view withoutQueryAndFragment(std::string_view text) {
    return text.substr(0, text.find_first_of("?#"));
}

[[noreturn]] void refuse(Kind kind, std::string_view subject) {
    throw FCPXMLSourceError(kind, std::string(subject));
}

[[noreturn]] void throwSystemError(const fs::path& path, const char* what) {
    throw fs::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

}  // namespace

std::optional<std::string> urlScheme(std::string_view text) {
    if (text.empty() || !isAlpha(text.front())) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ':') {
            return std::string(text.substr(0, i));
        }
        if (!isAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

bool isFileScheme(const std::string& scheme) {
    return scheme.size() == 4 && std::tolower(static_cast<unsigned char>(scheme[0])) == 'f' &&
           std::tolower(static_cast<unsigned char>(scheme[1])) == 'i' &&
           std::tolower(static_cast<unsigned char>(scheme[2])) == 'l' &&
           std::tolower(static_cast<unsigned char>(scheme[3])) == 'e';
}

std::optional<fs::path> filePathOfURL(std::string_view url) {
    const auto scheme = urlScheme(url);
    if (!scheme || !isFileScheme(*scheme)) {
        return std::nullopt;
    }
    std::string_view rest = withoutQueryAndFragment(url.substr(scheme->size() + 1));
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const auto slash = rest.find('/');
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && host != "localhost") {
            return std::nullopt;
        }
        rest = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
    }
    if (!rest.starts_with("/")) {
        return std::nullopt;
    }
    const auto decoded = percentDecoded(rest);
    if (!decoded || decoded->find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return fs::path(*decoded);
}

std::string fileURLOf(const fs::path& path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const unsigned char c : path.string()) {
        if (isAlpha(static_cast<char>(c)) || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
            c == '_' || c == '.' || c == '~') {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

fs::path confinedPath(const fs::path& base, std::string_view relativePath) {
    if (relativePath.starts_with("/")) {
        refuse(Kind::pathMustBeRelative, relativePath);
    }
    if (relativePath.empty() || relativePath.find('\0') != std::string_view::npos) {
        refuse(Kind::pathOutsideSource, relativePath);
    }
    for (const auto& component : fs::path(relativePath)) {
        if (component == "." || component == "..") {
            refuse(Kind::pathOutsideSource, relativePath);
        }
    }
    const fs::path full = base / fs::path(relativePath);
    // A symbolic link inside the folder must not lead out of it either.
    std::error_code error;
    const fs::path realBase = fs::weakly_canonical(base, error);
    const fs::path realFull = error ? fs::path() : fs::weakly_canonical(full, error);
    if (error) {
        refuse(Kind::pathOutsideSource, relativePath);
    }
    const fs::path inside = realFull.lexically_relative(realBase);
    if (inside.empty() || inside == "." || *inside.begin() == "..") {
        refuse(Kind::pathOutsideSource, relativePath);
    }
    return full;
}

fs::path confinedURLPath(const fs::path& base, std::string_view url) {
    if (const auto scheme = urlScheme(url)) {
        if (!isFileScheme(*scheme)) {
            refuse(Kind::mustBeLocalFile, url);
        }
        const auto path = filePathOfURL(url);
        if (!path) {
            refuse(Kind::invalidURL, url);
        }
        const fs::path inside =
            path->lexically_normal().lexically_relative(base.lexically_normal());
        if (inside.empty() || *inside.begin() == "..") {
            refuse(Kind::pathOutsideSource, url);
        }
        return confinedPath(base, inside.string());
    }
    if (url.starts_with("//")) {
        refuse(Kind::mustBeLocalFile, url);
    }
    const auto decoded = percentDecoded(withoutQueryAndFragment(url));
    if (!decoded) {
        refuse(Kind::invalidURL, url);
    }
    return confinedPath(base, *decoded);
}

ResourceData readFile(const fs::path& path) {
    // Opened without blocking (a FIFO would wait for a writer) and read only when it is a
    // regular file: a device such as /dev/zero never ends.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        throwSystemError(path, "cannot open file");
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        errno = EINVAL;
        throwSystemError(path, "not a regular file");
    }
    ResourceData data;
    data.reserve(static_cast<std::size_t>(status.st_size));
    std::byte buffer[65536];
    while (true) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            const int failure = errno;
            ::close(descriptor);
            errno = failure;
            throwSystemError(path, "cannot read file");
        }
        if (count == 0) {
            break;
        }
        data.insert(data.end(), buffer, buffer + count);
    }
    ::close(descriptor);
    return data;
}

namespace {

constexpr std::string_view temporaryMarker = ".saving-";

// The file a save replaces: the target of a symbolic link (followed link by link), else the
// path itself.
fs::path saveTarget(const fs::path& path) {
    fs::path target = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(target, error)) {
            return target;
        }
        const fs::path link = fs::read_symlink(target, error);
        if (error) {
            return target;
        }
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
    errno = ELOOP;
    throwSystemError(path, "cannot resolve the file");
}

// The temporaries of saves of `target` whose process has ended (a killed process leaves
// them). A temporary names the process that writes it; one of a process that still runs
// (another save of the same file at this moment) is left alone.
void removeStaleTemporaries(const fs::path& target) {
    const std::string prefix = "." + target.filename().string() + std::string(temporaryMarker);
    std::error_code error;
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix)) continue;
        if (isLeftoverOfEndedProcess(name.substr(prefix.size()))) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
}

// A new temporary file beside `target`, created with the umask applied to 0666.
int createTemporary(const fs::path& target, std::string& temporary) {
    static constexpr char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix;
        for (int i = 0; i < 6; ++i) {
            suffix += letters[random() % (sizeof letters - 1)];
        }
        temporary = (target.parent_path() /
                     ("." + target.filename().string() + std::string(temporaryMarker) +
                      std::to_string(::getpid()) + "-" + suffix))
                        .string();
        const int descriptor =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0 || errno != EEXIST) {
            return descriptor;
        }
    }
    return -1;
}

// A path that is not written, with a message a person can read as it stands (the library's own
// filesystem_error text wraps it in its category and error code).
class RefusedOutput final : public fs::filesystem_error {
  public:
    RefusedOutput(const fs::path& path, const char* kind)
        : fs::filesystem_error("refused", path, std::make_error_code(std::errc::invalid_argument)),
          text_("refused to write '" + path.string() + "': it is " + kind +
                "; only regular files or new paths are written") {}
    const char* what() const noexcept override { return text_.c_str(); }

  private:
    std::string text_;
};

// Only a regular file is replaced: a FIFO, a device or a link to one would be swapped for a
// file (or, written into, block or reach a device), so such a path is refused.
void requireRegularOrNew(const fs::path& path, const fs::path& target) {
    struct stat status {};
    if (::stat(target.c_str(), &status) != 0) return;  // a new file
    if (S_ISREG(status.st_mode)) return;
    const char* kind = S_ISFIFO(status.st_mode)                              ? "a FIFO"
                       : S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode) ? "a device"
                       : S_ISDIR(status.st_mode)                             ? "a folder"
                       : S_ISSOCK(status.st_mode)                            ? "a socket"
                                                                             : "not a regular file";
    throw RefusedOutput(path, kind);
}

}  // namespace

}  // namespace zephrane::local_files

namespace zephrane {

bool isLeftoverOfEndedProcess(std::string_view suffix) {
    // "<process id>-<six letters>"
    const std::size_t dash = suffix.find('-');
    if (dash == std::string_view::npos || dash == 0 || suffix.size() != dash + 7) return false;
    long long process = 0;
    for (char c : suffix.substr(0, dash)) {
        if (c < '0' || c > '9' || process > 100000000) return false;
        process = process * 10 + (c - '0');
    }
    if (process <= 0) return false;
    return ::kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH;
}

}  // namespace zephrane

namespace zephrane::local_files {

void writeFileReplacing(const fs::path& path, std::string_view data) {
    writeFileReplacing(path, [data](const std::function<void(std::string_view)>& write) {
        write(data);
    });
}

void writeFileReplacing(
    const fs::path& path,
    const std::function<void(const std::function<void(std::string_view)>&)>& produce) {
    const fs::path target = saveTarget(path);
    requireRegularOrNew(path, target);
    removeStaleTemporaries(target);
    std::string temporary;
    const int descriptor = createTemporary(target, temporary);
    if (descriptor < 0) {
        throwSystemError(path, "cannot create a temporary file");
    }
    // Keep the permissions of the file being replaced; a new file gets 0666 less the umask.
    struct stat existing {};
    bool written =
        ::stat(target.c_str(), &existing) != 0 || fchmod(descriptor, existing.st_mode & 07777) == 0;
    int savedErrno = errno;
    const auto write = [&](std::string_view data) {
        for (std::size_t offset = 0; written && offset < data.size();) {
            const ssize_t count = ::write(descriptor, data.data() + offset, data.size() - offset);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            written = count > 0;
            offset += written ? static_cast<std::size_t>(count) : 0;
        }
        if (!written) savedErrno = errno;
    };
    try {
        produce(write);
    } catch (...) {
        // Whatever failed while the text was made leaves the file as it was.
        ::close(descriptor);
        ::unlink(temporary.c_str());
        throw;
    }
    written = written && ::fsync(descriptor) == 0;
    if (!written) savedErrno = errno;
    if (::close(descriptor) != 0 || !written || ::rename(temporary.c_str(), target.c_str()) != 0) {
        const int failure = written ? errno : savedErrno;
        ::unlink(temporary.c_str());
        errno = failure;
        throwSystemError(path, "cannot write file");
    }
}

}  // namespace zephrane::local_files

#include "source/local_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <fstream>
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
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throwSystemError(path, "cannot open file");
    }
    ResourceData data;
    char buffer[65536];
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        const auto* bytes = reinterpret_cast<const std::byte*>(buffer);
        data.insert(data.end(), bytes, bytes + file.gcount());
    }
    if (file.bad()) {
        errno = EIO;
        throwSystemError(path, "cannot read file");
    }
    return data;
}

void writeFileReplacing(const fs::path& path, std::string_view data) {
    std::string temporary =
        (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0) {
        throwSystemError(path, "cannot create a temporary file");
    }
    // Keep the permissions of the file being replaced; new files are readable by all.
    struct stat existing {};
    const mode_t mode = ::stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
    bool written = fchmod(descriptor, mode) == 0;
    for (std::size_t offset = 0; written && offset < data.size();) {
        const ssize_t count = ::write(descriptor, data.data() + offset, data.size() - offset);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        written = count > 0;
        offset += written ? static_cast<std::size_t>(count) : 0;
    }
    written = written && ::fsync(descriptor) == 0;
    const int savedErrno = errno;
    if (::close(descriptor) != 0 || !written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        const int failure = written ? errno : savedErrno;
        ::unlink(temporary.c_str());
        errno = failure;
        throwSystemError(path, "cannot write file");
    }
}

}  // namespace zephrane::local_files

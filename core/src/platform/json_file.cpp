#include "core/platform/json_file.h"

#include "core/platform/file_write_error.h"
#include "core/platform/file_writes.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>

namespace korvel {
namespace {

// 2001-01-01 00:00:00 UTC in seconds since the Unix epoch.
constexpr int64_t kReferenceDateUnixSeconds = 978307200;

std::string describeErrno(int error) { return std::strerror(error); }

bool writeAll(int fd, std::string_view text) { return writeAllTo(fd, text.data(), text.size()); }

void syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);  // best effort: the rename is already visible
        ::close(fd);
    }
}

// Temporary files of a write carry the writer's process id: ".<name>.tmp-<pid>-XXXXXX".
std::string temporaryPrefix(const std::filesystem::path& file) {
    return "." + file.filename().string() + ".tmp-";
}

// Removes the temporary files that writers of `file` left behind when they were killed: those
// whose process no longer exists. A living writer's file, this process's included, stays.
void removeAbandonedTemporaries(const std::filesystem::path& folder,
                                const std::filesystem::path& file) {
    removeLeftoversOfDeadProcesses(folder, temporaryPrefix(file));
}

int digitsAt(std::string_view text, size_t pos, size_t count) {
    if (pos + count > text.size()) return -1;
    int value = 0;
    for (size_t i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

bool holdsNonFiniteNumber(const nlohmann::json& value) {
    if (value.is_number_float()) return !std::isfinite(value.get<double>());
    if (value.is_structured()) {
        for (const auto& element : value) {
            if (holdsNonFiniteNumber(element)) return true;
        }
    }
    return false;
}

namespace {

// Whether the text nests arrays and objects deeper than kMaxJsonNesting; strings are skipped.
bool nestsTooDeep(std::string_view text) {
    size_t depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonNesting) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

// Why text is not JSON, as a person reads it: where it stops making sense, and whether it just
// ends too soon, as a file cut short does. The parser's message reads "[json.exception.
// parse_error.101] parse error at line 3, column 4: syntax error while parsing object - ...".
std::string parseProblem(const nlohmann::json::parse_error& error, std::size_t length) {
    const std::string message = error.what();
    std::string where;
    if (const auto at = message.find("at line "); at != std::string::npos) {
        const auto end = message.find(':', at);
        where = message.substr(at + 3, end == std::string::npos ? std::string::npos : end - at - 3);
    }
    // Text cut short fails once the parser reads past its end, inside a value or between two.
    if (error.byte > length || message.find("unexpected end of input") != std::string::npos)
        return where.empty() ? "it ends too early: the file may have been cut short"
                             : "it ends too early (" + where + "): the file may have been cut short";
    return where.empty() ? "it is not JSON text" : "it stops being JSON text at " + where;
}

}  // namespace

nlohmann::json parseJsonText(std::string_view text) {
    if (nestsTooDeep(text)) {
        throw JsonFileError("values are nested deeper than " + std::to_string(kMaxJsonNesting) +
                            " levels");
    }
    if (std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }))
        throw JsonFileError("it is empty");
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& error) {
        throw JsonFileError(parseProblem(error, text.size()));
    } catch (const nlohmann::json::exception& error) {
        throw JsonFileError(error.what());
    }
}

nlohmann::json readJsonFile(const std::filesystem::path& file, uint64_t maxBytes) {
    std::string text;
    try {
        text = readRegularFile(file, maxBytes);
    } catch (const FileReadError& error) {
        throw JsonFileError(error.what());
    }
    try {
        return parseJsonText(text);
    } catch (const JsonFileError& error) {
        throw JsonFileError("Cannot parse " + file.string() + ": " + error.what());
    }
}

std::string formatJson(const nlohmann::json& value, JsonStyle style) {
    if (holdsNonFiniteNumber(value)) {
        throw JsonFileError("A number that is not finite cannot be written as JSON");
    }
    // Texts that are not valid UTF-8 (file names from foreign volumes) keep their place with
    // U+FFFD instead of failing the whole file; locations are stored percent-encoded anyway.
    constexpr auto replace = nlohmann::json::error_handler_t::replace;
    if (style == JsonStyle::compact) return value.dump(-1, ' ', false, replace);
    std::string text = value.dump(2, ' ', false, replace);
    if (style == JsonStyle::prettyEscapedSlashes) {
        std::string escaped;
        escaped.reserve(text.size());
        appendEscapingSlashes(escaped, text);
        text = std::move(escaped);
    }
    return text;
}

void appendEscapingSlashes(std::string& out, std::string_view text) {
    // A "/" can only stand inside a string in JSON text, so every one of them is escaped.
    for (size_t from = 0; from < text.size();) {
        const size_t slash = text.find('/', from);
        out.append(text.substr(from, slash == std::string_view::npos ? std::string_view::npos : slash - from));
        if (slash == std::string_view::npos) break;
        out += "\\/";
        from = slash + 1;
    }
}

void appendPrettyJson(std::string& out, const nlohmann::json& value, unsigned int indent) {
    if (holdsNonFiniteNumber(value)) {
        throw JsonFileError("A number that is not finite cannot be written as JSON");
    }
    nlohmann::detail::serializer<nlohmann::json> serializer(
        nlohmann::detail::output_adapter<char, std::string>(out), ' ',
        nlohmann::json::error_handler_t::replace);
    serializer.dump(value, true, false, 2, indent);
}

namespace {

// The file a write at `file` replaces: a symbolic link is followed to the file it leads to, so
// that the link stays; a dangling link is replaced itself.
std::filesystem::path writeTarget(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_symlink(file, error)) return file;
    std::filesystem::path target = std::filesystem::canonical(file, error);
    return error ? file : target;
}

// Creates the temporary file with the mode 0666 less the umask, as any new file gets.
int createTemporary(const std::filesystem::path& folder, const std::filesystem::path& file,
                    std::string& name) {
    static std::atomic<uint64_t> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const uint64_t serial = counter.fetch_add(1) ^
                                static_cast<uint64_t>(std::chrono::steady_clock::now()
                                                          .time_since_epoch()
                                                          .count());
        char suffix[17];
        std::snprintf(suffix, sizeof suffix, "%06llx",
                      static_cast<unsigned long long>(serial & 0xffffff));
        name = (folder / (temporaryPrefix(file) + std::to_string(::getpid()) + "-" + suffix))
                   .string();
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

std::string cannotWriteMessage(const std::filesystem::path& file, std::string_view reason) {
    return "Cannot write " + file.string() + ": " + std::string(reason);
}

std::string cannotWriteReason(std::string_view message, const std::filesystem::path& file) {
    const std::string named = cannotWriteMessage(file, "");
    if (message.starts_with(named)) message.remove_prefix(named.size());
    return std::string(message);
}

namespace {

// Writes the file's content through `writeBody` into a temporary beside it and renames that over
// the file (see writeFileAtomically).
void replaceFileAtomically(const std::filesystem::path& requested, const std::function<bool(int fd)>& writeBody,
                           bool synced = true) {
    if (const std::optional<std::string> problem = outputProblem(requested)) {
        throw JsonFileError(cannotWriteMessage(requested, *problem));
    }
    const std::filesystem::path file = writeTarget(requested);
    const std::filesystem::path folder =
        file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    removeAbandonedTemporaries(folder, file);
    std::string pattern;
    const int fd = createTemporary(folder, file, pattern);
    if (fd < 0) {
        // A folder that could not be made reads as "No such file or directory" here: the
        // folder's own problem says which folder stands in the way, and why.
        const int cause = errno;
        throw FileWriteError(
            cannotWriteMessage(requested, outputFolderProblem(file).value_or(describeErrno(cause))), cause);
    }
    // A replaced file keeps its permissions and, where this process may set it, its owner.
    struct stat old {};
    if (::stat(file.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // only the owner's group or nothing can be kept; the mode still is
        }
        ::fchmod(fd, old.st_mode & 07777);
    }
    bool ok = writeBody(fd) && (!synced || ::fsync(fd) == 0);
    int savedErrno = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok || ::rename(pattern.c_str(), file.c_str()) != 0) {
        const int cause = ok ? errno : savedErrno;
        ::unlink(pattern.c_str());
        throw FileWriteError(cannotWriteMessage(requested, describeErrno(cause)), cause);
    }
    if (synced) syncFolder(folder);
}

}  // namespace

void writeFileAtomically(const std::filesystem::path& file, std::string_view text) {
    replaceFileAtomically(file, [text](int fd) { return writeAll(fd, text); });
}

void writeFileAtomically(const std::filesystem::path& file, const std::vector<std::string>& pieces) {
    replaceFileAtomically(file, [&pieces](int fd) {
        return std::all_of(pieces.begin(), pieces.end(), [fd](const std::string& piece) { return writeAll(fd, piece); });
    });
}

void writeCacheFileAtomically(const std::filesystem::path& file, std::span<const std::string_view> pieces) {
    replaceFileAtomically(
        file,
        [pieces](int fd) {
            return std::all_of(pieces.begin(), pieces.end(), [fd](std::string_view piece) { return writeAll(fd, piece); });
        },
        false);
}

namespace {

// The process id written after the last `marker` in `name` ("<marker><pid>-…"); none when the
// name has no such part.
std::optional<int64_t> writerAfter(std::string_view name, std::string_view marker) {
    const size_t at = name.rfind(marker);
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view rest = name.substr(at + marker.size());
    int64_t pid = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    if (error != std::errc() || end == rest.data() + rest.size() || *end != '-' || pid <= 0)
        return std::nullopt;
    return pid;
}

}  // namespace

void removeAbandonedWrites(const std::filesystem::path& folder) {
    std::vector<std::string> dead;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* item = ::readdir(dir)) {
        const std::string_view name = item->d_name;
        std::optional<int64_t> writer;
        if (name.starts_with('.')) writer = writerAfter(name, ".tmp-");
        if (!writer) writer = writerAfter(name, ".partial-");
        if (writer && *writer != ::getpid() && !processIsRunning(*writer)) dead.emplace_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : dead) {
        std::error_code ignored;
        std::filesystem::remove_all(folder / name, ignored);
    }
}

void writeJsonFileAtomically(const std::filesystem::path& file, const nlohmann::json& value,
                             JsonStyle style) {
    writeFileAtomically(file, formatJson(value, style) + "\n");
}

std::string formatIso8601(Date date) {
    // The calendar from the count of days: no time zone is looked up, so threads formatting
    // dates side by side share no lock.
    using namespace std::chrono;
    const auto second = floor<seconds>(date);
    const auto day = floor<days>(second);
    const year_month_day ymd(day);
    const hh_mm_ss<seconds> time(second - day);
    const int fields[] = {static_cast<int>(ymd.year()),
                          static_cast<int>(static_cast<unsigned>(ymd.month())),
                          static_cast<int>(static_cast<unsigned>(ymd.day())),
                          static_cast<int>(time.hours().count()),
                          static_cast<int>(time.minutes().count()),
                          static_cast<int>(time.seconds().count())};
    if (fields[0] < 0 || fields[0] > 9999) {
        char buffer[80];  // room for any int in every field: the text is never cut
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", fields[0], fields[1],
                      fields[2], fields[3], fields[4], fields[5]);
        return buffer;
    }
    std::string text = "0000-00-00T00:00:00Z";
    const auto put = [&](size_t at, int value, size_t digits) {
        for (size_t i = digits; i-- > 0; value /= 10)
            text[at + i] = static_cast<char>('0' + value % 10);
    };
    put(0, fields[0], 4);
    put(5, fields[1], 2);
    put(8, fields[2], 2);
    put(11, fields[3], 2);
    put(14, fields[4], 2);
    put(17, fields[5], 2);
    return text;
}

std::optional<Date> parseIso8601(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SS[.fff](Z|±HH:MM)
    const int year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
    const int hour = digitsAt(text, 11, 2), minute = digitsAt(text, 14, 2);
    const int second = digitsAt(text, 17, 2);
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 60 || text[4] != '-' ||
        text[7] != '-' || (text[10] != 'T' && text[10] != 't' && text[10] != ' ') ||
        text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    size_t pos = 19;
    std::chrono::nanoseconds fraction{0};
    if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
        ++pos;
        int64_t scale = 100000000;
        const size_t start = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            fraction += std::chrono::nanoseconds((text[pos] - '0') * scale);
            scale /= 10;
            ++pos;
        }
        if (pos == start) return std::nullopt;
    }
    int64_t offsetSeconds = 0;
    if (pos < text.size() && (text[pos] == 'Z' || text[pos] == 'z')) {
        ++pos;
    } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        const int oh = digitsAt(text, pos + 1, 2);
        const bool colon = pos + 3 < text.size() && text[pos + 3] == ':';
        const int om = digitsAt(text, pos + (colon ? 4 : 3), 2);
        if (oh < 0 || om < 0) return std::nullopt;
        offsetSeconds = (text[pos] == '+' ? 1 : -1) * (oh * 3600 + om * 60);
        pos += colon ? 6 : 5;
    } else {
        return std::nullopt;
    }
    if (pos != text.size()) return std::nullopt;
    const std::chrono::year_month_day ymd{std::chrono::year(year), std::chrono::month(month),
                                          std::chrono::day(day)};
    if (!ymd.ok()) return std::nullopt;
    const auto midnight = std::chrono::sys_days(ymd);
    // The clock counts nanoseconds in 64 bits: about 292 years either side of 1970.
    const int64_t seconds = int64_t(midnight.time_since_epoch().count()) * 86400 + hour * 3600 +
                            minute * 60 + second - offsetSeconds;
    if (seconds < -9'000'000'000 || seconds > 9'000'000'000) return std::nullopt;
    return Date(std::chrono::time_point_cast<Date::duration>(
        midnight + std::chrono::hours(hour) + std::chrono::minutes(minute) +
        std::chrono::seconds(second - offsetSeconds) +
        std::chrono::duration_cast<Date::duration>(fraction)));
}

double secondsSinceReferenceDate(Date date) {
    const std::chrono::duration<double> sinceEpoch = date.time_since_epoch();
    return sinceEpoch.count() - static_cast<double>(kReferenceDateUnixSeconds);
}

Date dateFromReferenceSeconds(double seconds) {
    // The clock counts nanoseconds in 64 bits, about 292 years either side of 1970: times
    // beyond that are held at 9·10^9 s, where its integer ticks would not yet overflow.
    constexpr double kLimit = 9e9;
    if (!std::isfinite(seconds)) seconds = 0;
    const std::chrono::duration<double> sinceEpoch(std::fmax(
        -kLimit, std::fmin(kLimit, seconds + static_cast<double>(kReferenceDateUnixSeconds))));
    return Date(std::chrono::duration_cast<Date::duration>(sinceEpoch));
}

}  // namespace korvel

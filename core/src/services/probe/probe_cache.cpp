#include "core/services/probe/probe_cache.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <system_error>
#include <utility>

#include "core/platform/file_lock.h"
#include "core/platform/file_url.h"
#include "core/platform/file_writes.h"
#include "core/platform/json_coding.h"
#include "core/platform/user_defaults.h"
#include "core/services/scan/scan_threads.h"
#include "core/utilities/app_storage_helper.h"
#include "services/probe/media_extension.h"
#include "services/probe/probe_cache_entry.h"
#include "services/probe/probe_cache_text.h"

namespace fs = std::filesystem;

namespace korvel {
namespace {

// No entry nests deeper than a few levels; a file that does is damaged, and bounding the depth
// keeps every later step (parsing, freeing) from recursing through it.
constexpr int kMaxEntryDepth = 32;

// A file's size and modification date in its state.
FileAttributes attributesOf(const FileState& state) {
    const auto sinceEpoch = std::chrono::seconds(state.modifiedSeconds) +
                            std::chrono::nanoseconds(state.modifiedNanoseconds);
    return FileAttributes{Date(std::chrono::duration_cast<Date::duration>(sinceEpoch)),
                          static_cast<int64_t>(state.size)};
}

std::optional<FileAttributes> readAttributes(const fs::path& path) {
    const std::optional<FileState> state = fileStateOf(path);
    if (!state) return std::nullopt;
    return attributesOf(*state);
}

// True when JSON text can hold the path exactly (it is valid UTF-8).
bool jsonHoldsExactly(const std::string& text) {
    try {
        nlohmann::json(text).dump();
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

// The key of a path in the file: the path itself, or its "file://" URL when JSON would have to
// replace some of its bytes (two such paths would otherwise share one key).
std::string keyInFile(const std::string& path) {
    return jsonHoldsExactly(path) ? path : fileUrlFromPath(path);
}

// The key of a path in the file as a JSON string. A path of printable ASCII other than quotes
// and backslashes (most paths) stands between quotes as it is.
void appendKeyInFile(std::string& out, const std::string& path) {
    const bool plain = std::all_of(path.begin(), path.end(), [](char c) {
        return c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
    });
    if (plain) {
        out += '"';
        out += path;
        out += '"';
        return;
    }
    out += nlohmann::json(keyInFile(path))
               .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string pathOfKeyInFile(std::string key) {
    if (key.rfind("file:", 0) == 0) {
        if (const auto path = pathFromFileUrl(key)) return path->string();
    }
    return key;
}

fs::path lockFileOf(const fs::path& file) {
    fs::path lock = file;
    lock += ".lock";
    return lock;
}

fs::path setAsideFileOf(const fs::path& file) {
    fs::path aside = file;
    aside += ".damaged";
    return aside;
}

}  // namespace

// A file's bytes, mapped from the system's own copy of the file where it can be: on a virtual
// machine every page a process fills for the first time costs tens of microseconds, and a
// cache of a thousand entries read into fresh memory filled some 240 pages (a tenth of a warm
// rescan's) and took four times as long as mapping it. The mapping's pages are the system's
// cached pages of the file, set up in one step; nothing is copied or cleared. The file is only
// ever replaced whole (written beside it and renamed over it), never changed in place, so the
// mapping keeps the text it was read as for as long as it is held. Where the file cannot be
// mapped (an empty file, a file system that maps nothing), it is read into memory whose pages
// are mapped in one step, in huge pages where the system offers them.
class ProbeCache::FileText {
  public:
    FileText(const FileText&) = delete;
    FileText& operator=(const FileText&) = delete;
    ~FileText() {
        if (capacity_ != 0) ::munmap(data_, capacity_);
    }

    // None when the file cannot be read (no file yet).
    static std::shared_ptr<const FileText> read(const fs::path& file) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return nullptr;
        std::shared_ptr<FileText> text(new FileText);
        struct stat info {};
        bool ok = ::fstat(fd, &info) == 0;
        if (ok) text->state_ = fileStateOf(info);
        if (ok && S_ISREG(info.st_mode) && info.st_size > 0 && text->map(fd, info.st_size)) {
            ::close(fd);
            return text;
        }
        // Room for a little growth since the fstat, so that reading to the end needs no move.
        if (ok) ok = text->reserve(static_cast<size_t>(std::max<off_t>(info.st_size, 0)) + 4096);
        while (ok) {
            if (text->size_ == text->capacity_ && !text->reserve(text->capacity_ * 2)) ok = false;
            if (!ok) break;
            const ssize_t got =
                ::read(fd, text->data_ + text->size_, text->capacity_ - text->size_);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) ok = false;
            if (got <= 0) break;
            text->size_ += static_cast<size_t>(got);
        }
        ::close(fd);
        if (!ok) return nullptr;
        return text;
    }

    std::string_view view() const { return {data_, size_}; }
    // The file's state when it was opened; the file is replaced whole, never changed in place.
    const std::optional<FileState>& state() const { return state_; }

  private:
    FileText() = default;

    // Whether the file open as `fd` lies on a disk of this machine. A network file system may
    // drop a mapped page and fail to read it again once the file has been replaced by another
    // machine's write, which ends the process: such a file is read, not mapped.
    static bool isOnLocalDisk(int fd) {
        struct statfs system {};
        if (::fstatfs(fd, &system) != 0) return false;
        switch (static_cast<unsigned long>(system.f_type)) {
            case EXT4_SUPER_MAGIC:  // also ext2 and ext3
            case XFS_SUPER_MAGIC:
            case BTRFS_SUPER_MAGIC:
            case TMPFS_MAGIC:
            case F2FS_SUPER_MAGIC:
            case OVERLAYFS_SUPER_MAGIC:
                return true;
            default:
                return false;
        }
    }

    // Maps the first `size` bytes of the file open as `fd`, read-only and with every page set up.
    bool map(int fd, off_t size) {
        if (!isOnLocalDisk(fd)) return false;
        const auto bytes = static_cast<size_t>(size);
        void* memory = ::mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (memory == MAP_FAILED) return false;
        data_ = static_cast<char*>(memory);
        size_ = capacity_ = bytes;
        return true;
    }

    // Grows the buffer to `capacity` bytes, keeping what it holds.
    bool reserve(size_t capacity) {
        if (capacity_ != 0) {
            void* memory = ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE);
            if (memory == MAP_FAILED) return false;
            data_ = static_cast<char*>(memory);
            capacity_ = capacity;
            return true;
        }
        void* memory =
            ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) return false;
        data_ = static_cast<char*>(memory);
        capacity_ = capacity;
        // Advice only: a system without huge pages or without mapping in advance reads the
        // file all the same, faulting its pages in as it goes.
        constexpr size_t kHugePage = size_t{2} << 20;
        if (capacity >= kHugePage) ::madvise(memory, capacity, MADV_HUGEPAGE);
        ::madvise(memory, capacity, kPopulateWrite);
        return true;
    }

#ifdef MADV_POPULATE_WRITE
    static constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
    static constexpr int kPopulateWrite = 23;  // Linux 5.14
#endif

    char* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
    std::optional<FileState> state_;
};

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The general split (splitProbeCacheTextGeneral): strings and nesting are followed exactly, one
// byte at a time.
class EntrySplitter {
  public:
    using RawEntry = ProbeCacheRawEntry;

    static std::optional<std::vector<RawEntry>> split(std::string_view text) {
        EntrySplitter splitter(text);
        std::vector<RawEntry> entries;
        if (!splitter.expect('{')) return std::nullopt;
        if (splitter.peek() == '}') {
            ++splitter.pos_;
        } else {
            while (true) {
                RawEntry entry;
                if (splitter.peek() != '"' || !splitter.skipString()) return std::nullopt;
                entry.key = text.substr(splitter.keyStart_, splitter.pos_ - 1 - splitter.keyStart_);
                if (!splitter.expect(':')) return std::nullopt;
                splitter.skipSpace();
                const size_t start = splitter.pos_;
                if (!splitter.skipValue()) return std::nullopt;
                entry.value = text.substr(start, splitter.pos_ - start);
                entries.push_back(entry);
                const char next = splitter.peek();
                ++splitter.pos_;
                if (next == '}') break;
                if (next != ',') return std::nullopt;
            }
        }
        splitter.skipSpace();
        if (splitter.pos_ != text.size()) return std::nullopt;
        return entries;
    }

  private:
    explicit EntrySplitter(std::string_view text) : text_(text) {}

    void skipSpace() {
        while (pos_ < text_.size() && isSpace(text_[pos_])) ++pos_;
    }
    char peek() {
        skipSpace();
        return pos_ < text_.size() ? text_[pos_] : '\0';
    }
    bool expect(char c) {
        if (peek() != c) return false;
        ++pos_;
        return true;
    }
    // At a quote: moves past the closing quote, the first quote after it that an odd number of
    // backslashes does not escape. Quotes are found at memory speed.
    bool skipString() {
        keyStart_ = ++pos_;
        while (pos_ < text_.size()) {
            const void* found = std::memchr(text_.data() + pos_, '"', text_.size() - pos_);
            if (found == nullptr) break;
            const size_t quote = static_cast<size_t>(static_cast<const char*>(found) - text_.data());
            size_t backslashes = 0;
            while (quote - backslashes > keyStart_ && text_[quote - backslashes - 1] == '\\')
                ++backslashes;
            pos_ = quote + 1;
            if (backslashes % 2 == 0) return true;
        }
        pos_ = text_.size();
        return false;
    }
    // One value: a string or a container ends with its closing character; anything else runs
    // to the next delimiter. Nesting is followed, never recursed into.
    bool skipValue() {
        int depth = 0;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '"') {
                if (!skipString()) return false;
                if (depth == 0) return true;
            } else if (c == '{' || c == '[') {
                if (++depth > kMaxEntryDepth) return false;
                ++pos_;
            } else if (c == '}' || c == ']') {
                if (depth == 0) return true;  // the end of the enclosing object
                ++pos_;
                if (--depth == 0) return true;
            } else if (depth == 0 && (c == ',' || isSpace(c))) {
                return true;
            } else {
                ++pos_;
            }
        }
        return false;
    }

    std::string_view text_;
    size_t pos_ = 0;
    size_t keyStart_ = 0;
};

// The structure of the cache's text 64 bytes at a time: which bytes are quotes, and which are
// braces or brackets outside strings. A string's bytes are those from an opening quote to the
// byte before its closing one; with no backslash in the text, every quote opens or closes one.
// Most of the text is short strings (a quote every eight bytes), so a walk byte by byte, or a
// search for each string's end, spent most of its time between them; here a block costs a few
// dozen instructions and the walk visits only the braces and brackets outside strings.
class StructureBlocks {
  public:
    static constexpr size_t kBlock = 64;

    explicit StructureBlocks(std::string_view text) : text_(text) {}

    // The braces and brackets outside strings of the block at `base` (a multiple of kBlock,
    // taken in order from 0): one bit for each, lowest first; `closing` the closing ones.
    uint64_t nesting(size_t base, uint64_t& closing) {
        uint64_t quotes = 0, opens = 0, closes = 0;
        if (base + kBlock <= text_.size()) {
            classify(text_.data() + base, quotes, opens, closes);
        } else {
            char last[kBlock] = {};
            std::memcpy(last, text_.data() + base, text_.size() - base);
            classify(last, quotes, opens, closes);
        }
        // Each quote flips the state of the bytes from it on: a prefix sum, modulo 2, of the
        // quotes, carried from the block before.
        uint64_t inString = quotes;
        for (int shift = 1; shift < 64; shift *= 2) inString ^= inString << shift;
        inString ^= carry_;
        carry_ = (inString >> 63) != 0 ? ~uint64_t{0} : 0;
        closing = closes & ~inString;
        return (opens | closes) & ~inString;
    }

    // Whether the text so far ends inside a string.
    bool inString() const { return carry_ != 0; }

  private:
    static bool isOpening(char c) { return c == '{' || c == '['; }
    static bool isClosing(char c) { return c == '}' || c == ']'; }

    static void classify(const char* bytes, uint64_t& quotes, uint64_t& opens, uint64_t& closes) {
#if defined(__SSE2__)
        for (int part = 0; part < 4; ++part) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes) + part);
            // '[' and '{', ']' and '}' differ in one bit only.
            const __m128i folded = _mm_or_si128(chunk, _mm_set1_epi8(0x20));
            const auto bits = [](__m128i found) {
                return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(found)));
            };
            quotes |= bits(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('"'))) << (16 * part);
            opens |= bits(_mm_cmpeq_epi8(folded, _mm_set1_epi8('{'))) << (16 * part);
            closes |= bits(_mm_cmpeq_epi8(folded, _mm_set1_epi8('}'))) << (16 * part);
        }
#else
        for (size_t i = 0; i < kBlock; ++i) {
            quotes |= uint64_t{bytes[i] == '"'} << i;
            opens |= uint64_t{isOpening(bytes[i])} << i;
            closes |= uint64_t{isClosing(bytes[i])} << i;
        }
#endif
    }

    std::string_view text_;
    uint64_t carry_ = 0;
};

// Whether `text[from, to)` is the compact text between two entries' values: `,"KEY":`, or
// `{"KEY":` before the first (`separator`), with no unescaped quote inside the key. The key's
// range is set.
bool isKeyBetween(std::string_view text, size_t from, size_t to, char separator,
                  std::string_view& key) {
    if (to < from + 4 || text[from] != separator || text[from + 1] != '"' || text[to - 1] != ':' ||
        text[to - 2] != '"')
        return false;
    key = text.substr(from + 2, to - 2 - (from + 2));
    return key.find('"') == std::string_view::npos;
}

// The key's text with its escapes resolved; none when it is not a valid JSON string.
std::optional<std::string> decodeKey(std::string_view raw) {
    bool plain = true;
    for (const char c : raw) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\\' || byte < 0x20 || byte >= 0x80) plain = false;
    }
    if (plain) return std::string(raw);
    try {
        std::string quoted;
        quoted.reserve(raw.size() + 2);
        quoted += '"';
        quoted += raw;
        quoted += '"';
        return nlohmann::json::parse(quoted).get<std::string>();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<std::vector<ProbeCacheRawEntry>> splitProbeCacheTextGeneral(std::string_view text) {
    return EntrySplitter::split(text);
}

std::optional<std::vector<ProbeCacheRawEntry>> splitProbeCacheTextCompact(std::string_view text) {
    // A backslash (an escape inside a string, a plain byte outside one) or an empty object: the
    // general split.
    if (text.size() < 2 || text[0] != '{' || text[1] != '"' ||
        std::memchr(text.data(), '\\', text.size()) != nullptr)
        return std::nullopt;
    StructureBlocks blocks(text);
    std::vector<ProbeCacheRawEntry> entries;
    // The walk through the braces and brackets outside strings: the object's own at depth 1,
    // each entry's value from depth 2 down to its end.
    int depth = 0;
    size_t valueStart = 0;
    size_t afterLast = 0;  // where the text between the last value (or the opening brace) and
                           // the next begins
    size_t end = 0;        // the object's closing brace
    std::string_view key;
    for (size_t base = 0; base < text.size(); base += StructureBlocks::kBlock) {
        uint64_t closing = 0;
        uint64_t marks = blocks.nesting(base, closing);
        while (marks != 0) {
            const int bit = std::countr_zero(marks);
            marks &= marks - 1;
            const size_t at = base + static_cast<size_t>(bit);
            if (end != 0) return std::nullopt;  // nesting after the object's end
            if ((closing >> bit & 1) == 0) {
                ++depth;
                if (depth == 1) {
                    afterLast = at;  // the text's first byte
                } else if (depth == 2) {
                    if (text[at] != '{' ||
                        !isKeyBetween(text, afterLast, at, entries.empty() ? '{' : ',', key))
                        return std::nullopt;
                    valueStart = at;
                } else if (depth > kMaxEntryDepth + 1) {
                    return std::nullopt;
                }
            } else {
                --depth;
                if (depth == 1) {
                    entries.push_back({key, text.substr(valueStart, at + 1 - valueStart)});
                    afterLast = at + 1;
                } else if (depth == 0) {
                    if (at != afterLast || text[at] != '}') return std::nullopt;
                    end = at;
                } else if (depth < 0) {
                    return std::nullopt;
                }
            }
        }
    }
    if (end == 0 || blocks.inString()) return std::nullopt;
    for (size_t pos = end + 1; pos < text.size(); ++pos)
        if (!isSpace(text[pos])) return std::nullopt;
    return entries;
}

std::optional<std::vector<ProbeCacheRawEntry>> splitProbeCacheText(std::string_view text) {
    if (auto entries = splitProbeCacheTextCompact(text)) return entries;
    return splitProbeCacheTextGeneral(text);
}

LtcSettings LtcSettings::fromDefaults(const UserDefaults& defaults) {
    return LtcSettings{defaults.boolValue("ltc.enabled", false),
                       defaults.intValue("ltc.channelIndex", 0)};
}

ProbeCache::ProbeCache(fs::path file, std::chrono::milliseconds saveDelay)
    : file_(std::move(file)), saveDelay_(saveDelay) {
    // What writers of this folder's caches left when they were killed.
    removeAbandonedWrites(file_.has_parent_path() ? file_.parent_path() : fs::path("."));
}

ProbeCache::~ProbeCache() { close(); }

void ProbeCache::close() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (saver_.joinable()) saver_.join();
    flush();
}

ProbeCache& ProbeCache::shared() {
    static ProbeCache cache(AppStorageHelper::probeCacheDirectory() / fileName);
    return cache;
}

bool ProbeCache::dependsOnLtcSettings(const MediaAsset& asset) {
    return media_extension::isBroadcastWave(media_extension::lowered(asset.url())) &&
           asset.bextTimeReference.value_or(0) == 0;
}

std::optional<ProbeCache::Entry> ProbeCache::decodeEntry(std::string_view text) {
    // Read straight from the text when that reader is sure of it, else through a JSON tree.
    std::optional<Entry> entry = decodeProbeCacheEntryText(text);
    if (!entry) entry = decodeProbeCacheEntryTree(text);
    return entry;
}

std::optional<MediaAsset> ProbeCache::lookup(const fs::path& url, const LtcSettings& ltc) const {
    return lookup(url, [&ltc] { return ltc; });
}

std::optional<MediaAsset> ProbeCache::lookup(const fs::path& url,
                                             const std::function<LtcSettings()>& currentLtc) const {
    // A lookup of one file is a lookup of a list of one.
    return std::move(lookup(std::span<const fs::path>(&url, 1), currentLtc).front());
}

std::vector<std::optional<MediaAsset>> ProbeCache::lookup(
    std::span<const fs::path> urls, const std::function<LtcSettings()>& currentLtc) const {
    ensureLoaded();
    // The entries stored in this process, shared with the map, else the text of those read
    // from the file: taken under the lock, decoded outside it.
    std::vector<EntryPointer> stored(urls.size());
    std::vector<std::string_view> raw(urls.size());
    {
        std::lock_guard lock(mutex_);
        for (size_t i = 0; i < urls.size(); ++i) {
            const auto found = entries_.find(urls[i].native());
            if (found == entries_.end()) continue;
            stored[i] = found->second.decoded;
            if (!stored[i]) raw[i] = found->second.raw;
        }
    }
    enum : char { notDecoded, decoded, damaged };
    std::vector<char> decodedHere(urls.size(), notDecoded);
    // Each file's state, read once its entry is found: the state its answer is checked against.
    std::vector<std::optional<FileState>> states(urls.size());
    std::vector<std::optional<FileAttributes>> current(urls.size());
    std::vector<std::optional<MediaAsset>> assets(urls.size());
    FolderStateReader reader;
    const auto read = [&](size_t i) {
        states[i] = reader.read(urls[i]);
        if (states[i]) current[i] = attributesOf(*states[i]);
    };
    // One entry at a time, its asset moved into the answer as it is decoded: no list of
    // decoded entries is made on the way. A file with no entry is not asked for its attributes.
    std::optional<Entry> entry;
    for (size_t i = 0; i < urls.size(); ++i) {
        if (stored[i]) {
            read(i);
            if (stillCurrent(current[i], *stored[i], currentLtc)) assets[i] = stored[i]->asset;
            continue;
        }
        if (raw[i].empty()) continue;
        entry = decodeEntry(raw[i]);
        decodedHere[i] = entry ? decoded : damaged;
        if (!entry) continue;
        read(i);
        if (stillCurrent(current[i], *entry, currentLtc)) assets[i] = std::move(entry->asset);
    }
    const bool keepStates = keepsAnsweredStates_;
    if (!keepStates && std::all_of(decodedHere.begin(), decodedHere.end(),
                                   [](char state) { return state == notDecoded; }))
        return assets;
    // The map keeps the text, and that it decodes; a damaged entry is dropped and never written
    // again. An entry stored meanwhile is the current one.
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < urls.size(); ++i) {
        if (decodedHere[i] == notDecoded && !(keepStates && stored[i])) continue;
        const auto found = entries_.find(urls[i].native());
        if (found == entries_.end()) continue;
        Slot& slot = found->second;
        if (decodedHere[i] == notDecoded) {
            // Answered from an entry stored in this process.
        } else if (const EntryPointer& meanwhile = slot.decoded) {
            if (!current[i]) read(i);
            assets[i].reset();
            if (stillCurrent(current[i], *meanwhile, currentLtc)) assets[i] = meanwhile->asset;
        } else if (decodedHere[i] == decoded) {
            slot.checked = true;
        } else {
            entries_.erase(found);
            loadedState_.reset();
            continue;
        }
        if (keepStates) slot.answered = assets[i] ? states[i] : std::nullopt;
    }
    return assets;
}

void ProbeCache::keepAnsweredStates() { keepsAnsweredStates_ = true; }

std::optional<std::vector<FileState>> ProbeCache::answeredStates(
    std::span<const fs::path> urls) const {
    std::lock_guard lock(mutex_);
    std::vector<FileState> states;
    states.reserve(urls.size());
    for (const fs::path& url : urls) {
        const auto found = entries_.find(url.native());
        if (found == entries_.end() || !found->second.answered) return std::nullopt;
        states.push_back(*found->second.answered);
    }
    return states;
}

size_t ProbeCache::entriesAmong(std::span<const fs::path> urls) const {
    ensureLoaded();
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(std::count_if(urls.begin(), urls.end(), [&](const fs::path& url) {
        return entries_.find(url.native()) != entries_.end();
    }));
}

std::optional<FileState> ProbeCache::loadedFileState() const {
    std::lock_guard lock(mutex_);
    return loadedState_;
}

bool ProbeCache::stillCurrent(const std::optional<FileAttributes>& current, const Entry& entry,
                              const std::function<LtcSettings()>& currentLtc) {
    if (!current) return false;
    const double drift =
        std::chrono::duration<double>(current->modificationDate - entry.modificationDate).count();
    if (!(std::fabs(drift) < 1.0) || current->size != entry.fileSize) return false;
    // What an older probe read may be what a later one mended: the file is probed again.
    if (entry.probeVersion != probeVersion) return false;
    if (dependsOnLtcSettings(entry.asset)) {
        // With LTC off the channel plays no part; with it on, both settings must agree.
        const LtcSettings ltc = currentLtc();
        const bool same = entry.ltc && entry.ltc->enabled == ltc.enabled &&
                          (!ltc.enabled || entry.ltc->channelIndex == ltc.channelIndex);
        if (!same) return false;
    }
    return true;
}

void ProbeCache::store(const MediaAsset& asset, const LtcSettings& ltc) {
    const auto attributes = readAttributes(asset.url());
    if (!attributes) return;
    ensureLoaded();
    auto entry = std::make_shared<const Entry>(
        Entry{asset, attributes->modificationDate, attributes->size, ltc, probeVersion});
    std::shared_ptr<const std::string> text;
    try {
        text = std::make_shared<const std::string>(encode(*entry));
    } catch (const std::exception&) {
        // Encoded again, and left out, by the write.
    }
    std::lock_guard lock(mutex_);
    loadedState_.reset();
    entries_.insert_or_assign(asset.url().native(),
                              Slot{std::move(entry), {}, std::move(text), false, std::nullopt});
    changed_.insert(asset.url().native());
    scheduleSave(saveDelay_);
}

void ProbeCache::clear() {
    {
        std::lock_guard loadLock(loadMutex_);
        loaded_ = true;
        std::lock_guard lock(mutex_);
        entries_.clear();
        changed_.clear();
        loadedState_.reset();
    }
    std::lock_guard saveLock(saveMutex_);
    const FileLock fileLock(lockFileOf(file_));
    std::error_code ignored;
    fs::remove(file_, ignored);
}

void ProbeCache::flush() {
    {
        std::lock_guard lock(mutex_);
        if (!saveScheduled_) return;
        saveScheduled_ = false;
    }
    save();
}

void ProbeCache::saveSoon() {
    std::lock_guard lock(mutex_);
    if (changed_.empty() || stopping_) return;
    scheduleSave(std::chrono::milliseconds(0));
}

std::size_t ProbeCache::count() const {
    ensureLoaded();
    std::lock_guard lock(mutex_);
    return entries_.size();
}

int64_t ProbeCache::sizeBytes() const {
    std::error_code ec;
    const auto size = fs::file_size(file_, ec);
    return ec ? 0 : static_cast<int64_t>(size);
}

std::optional<fs::path> ProbeCache::takeSetAsideFile() {
    std::lock_guard lock(mutex_);
    return std::exchange(setAside_, std::nullopt);
}

void ProbeCache::load() const {
    loadStarted_ = true;
    std::lock_guard loadLock(loadMutex_);
    if (loaded_) return;
    // Read and split without the map's lock; entries stored meanwhile stay. The entries keep
    // views into the text, which lives as long as the cache.
    const std::shared_ptr<const FileText> text = FileText::read(file_);
    std::optional<std::vector<ProbeCacheRawEntry>> raw;
    if (text) raw = splitProbeCacheText(text->view());
    std::optional<fs::path> aside;
    if (text && !raw) aside = setAside(text->view());
    std::lock_guard lock(mutex_);
    if (raw) {
        // Entries stored before the load make the map more than the file.
        if (entries_.empty()) loadedState_ = text->state();
        loadedText_ = text;
        entries_.reserve(entries_.size() + raw->size());
        for (const ProbeCacheRawEntry& entry : *raw) {
            const auto key = decodeKey(entry.key);
            if (!key) continue;
            entries_.try_emplace(pathOfKeyInFile(std::move(*key)),
                                 Slot{nullptr, entry.value, nullptr, false, std::nullopt});
        }
    }
    if (aside) setAside_ = aside;
    loaded_ = true;
}

std::optional<fs::path> ProbeCache::setAside(std::string_view damaged) const {
    // Under the writers' lock, and only while the file still holds the damaged text: a writer
    // of another process may have replaced it meanwhile.
    const FileLock fileLock(lockFileOf(file_));
    const auto current = FileText::read(file_);
    if (!current || current->view() != damaged) return std::nullopt;
    std::error_code ec;
    fs::rename(file_, setAsideFileOf(file_), ec);
    return ec ? std::nullopt : std::optional<fs::path>(setAsideFileOf(file_));
}

void ProbeCache::ensureLoaded() const {
    if (!loaded_) load();
}

std::string ProbeCache::encode(const Entry& entry) {
    JsonObjectWriter writer(JsonDateForm::referenceSeconds);
    writer.set("asset", entry.asset.toJson(JsonDateForm::referenceSeconds));
    writer.number("modificationDate", secondsSinceReferenceDate(entry.modificationDate));
    writer.set("fileSize", entry.fileSize);
    if (entry.ltc) {
        writer.set("ltcEnabled", entry.ltc->enabled);
        writer.set("ltcChannelIndex", entry.ltc->channelIndex);
    }
    writer.set("probeVersion", entry.probeVersion);
    return formatJson(writer.take(), JsonStyle::compact);
}

void ProbeCache::scheduleSave(std::chrono::milliseconds delay) {
    const auto due = std::chrono::steady_clock::now() + delay;
    if (saveScheduled_ && due >= saveDue_) return;
    saveScheduled_ = true;
    saveDue_ = due;
    // Where the program keeps its scan's threads in a pool, the writer's thread runs their start
    // work too: it copies the whole file's text for each write, and no thread of the scan ends
    // for it to take over the heap that thread laid out.
    if (!saver_.joinable()) saver_ = std::thread([this] {
        if (sharedScanThreadPool() != nullptr) scanThreadStarted();
        saverLoop();
    });
    wake_.notify_all();
}

void ProbeCache::saverLoop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (!saveScheduled_) {
            wake_.wait(lock);
            continue;
        }
        if (wake_.wait_until(lock, saveDue_) == std::cv_status::timeout && saveScheduled_ &&
            !stopping_ && std::chrono::steady_clock::now() >= saveDue_) {
            saveScheduled_ = false;
            lock.unlock();
            save();
            lock.lock();
        }
    }
}

void ProbeCache::save() {
    std::lock_guard saveLock(saveMutex_);
    // A snapshot under the lock; encoding and writing happen without it.
    std::vector<std::pair<std::string, Slot>> snapshot;
    std::set<std::string> changed;
    std::shared_ptr<const FileText> loadedText;
    {
        std::lock_guard lock(mutex_);
        snapshot.reserve(entries_.size());
        for (const auto& [path, slot] : entries_) snapshot.emplace_back(path, slot);
        changed.swap(changed_);
        loadedText = loadedText_;
    }
    const FileLock fileLock(lockFileOf(file_));
    // What another process wrote since this one loaded is kept; this cache's changes win. With
    // no readable file the whole map is written again. Entries are written as the text they
    // were read as; only this cache's changes are encoded.
    const auto diskText = FileText::read(file_);
    std::optional<std::vector<ProbeCacheRawEntry>> onDisk;
    if (diskText) onDisk = splitProbeCacheText(diskText->view());
    std::unordered_map<std::string, const Slot*> ours;
    ours.reserve(snapshot.size());
    for (const auto& [path, slot] : snapshot) ours.emplace(path, &slot);

    std::vector<std::pair<std::string, size_t>> encoded;  // what this write encodes
    std::string out = "{";
    // About the size of the file: the text on disk, or the entries of this cache.
    size_t expected = diskText ? diskText->view().size() : 0;
    for (const auto& [path, slot] : snapshot) {
        if (!diskText || changed.count(path))
            expected += path.size() + (slot.encoded ? slot.encoded->size() : slot.raw.size()) + 8;
    }
    out.reserve(expected + 2);
    const auto append = [&](const std::string& path, std::string_view value) {
        if (out.size() > 1) out += ',';
        appendKeyInFile(out, path);
        out += ':';
        out += value;
    };
    const auto appendSlot = [&](const std::string& path, const Slot& slot) {
        if (!slot.decoded) {
            // Read from the file: written again as it was read when it decodes.
            if (slot.checked || decodeEntry(slot.raw)) append(path, slot.raw);
            return;
        }
        try {
            std::string fresh;
            const std::string& text =
                slot.encoded ? *slot.encoded : (fresh = encode(*slot.decoded));
            append(path, text);
            encoded.emplace_back(path, std::hash<std::string_view>()(text));
        } catch (const std::exception&) {
            // A result that JSON cannot hold is left out; it costs one probe on the next run,
            // while every other entry is still kept.
        }
    };
    if (onDisk) {
        std::set<std::string> written;
        for (const ProbeCacheRawEntry& raw : *onDisk) {
            const auto key = decodeKey(raw.key);
            if (!key) continue;
            const std::string path = pathOfKeyInFile(std::move(*key));
            if (changed.count(path) || !written.insert(path).second) continue;
            // An entry in the text this cache read and decoded, or wrote itself, is known; any
            // other is checked, so a damaged one is not carried on.
            const auto mine = ours.find(path);
            const auto wrote = written_.find(path);
            const bool read = mine != ours.end() && mine->second->checked &&
                              !mine->second->raw.empty() && mine->second->raw == raw.value;
            const bool known = read || (wrote != written_.end() &&
                                        wrote->second == std::hash<std::string_view>()(raw.value));
            if (known || decodeEntry(raw.value)) append(path, raw.value);
        }
        for (const std::string& path : changed) {
            if (const auto mine = ours.find(path); mine != ours.end())
                appendSlot(path, *mine->second);
        }
    } else {
        for (const auto& [path, slot] : snapshot) appendSlot(path, slot);
    }
    out += "}\n";
    try {
        writeFileAtomically(file_, out);
        for (auto& [path, digest] : encoded) written_.insert_or_assign(std::move(path), digest);
    } catch (const std::exception&) {
        // The previous file stays in place; the changes go with the next write.
        std::lock_guard lock(mutex_);
        changed_.merge(changed);
    }
}

}  // namespace korvel

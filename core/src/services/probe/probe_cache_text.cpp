#include "services/probe/probe_cache_text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <bit>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>

#include "core/platform/json_coding.h"

namespace korvel {
namespace {

// No entry nests deeper than a few levels; a file that does is damaged, and bounding the depth
// keeps every later step (parsing, freeing) from recursing through it.
constexpr int kMaxEntryDepth = 32;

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

}  // namespace

std::optional<std::string> decodeProbeCacheKey(std::string_view raw) {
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

}  // namespace korvel

#include "platform/json_text_tape.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <system_error>

namespace korvel {
namespace {

bool isJsonTapeBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isJsonTapeDigit(char c) { return c >= '0' && c <= '9'; }

int jsonTapeHexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The bytes of eight that need a closer look in a string (a quote, a backslash, a control
// character or a byte outside ASCII), each marked by its high bit; never zero when one does. The
// lowest mark is exact: a borrow marks only bytes above a marked one.
uint64_t jsonTapeCareMarks(const char* bytes) {
    constexpr uint64_t ones = 0x0101010101010101ULL;
    constexpr uint64_t highs = 0x8080808080808080ULL;
    uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    const auto zeroByte = [](uint64_t x) { return (x - ones) & ~x & highs; };
    const uint64_t below32 = (word - ones * 0x20) & ~word & highs;
    return zeroByte(word ^ (ones * '"')) | zeroByte(word ^ (ones * '\\')) | below32 |
           (word & highs);
}

// Reads one text into a tape, recursing once per level of nesting (bounded by maxDepth).
class JsonTapeScanner {
  public:
    JsonTapeScanner(std::string_view text, std::vector<JsonTextTape::Value>& out)
        : at_(text.data()), end_(text.data() + text.size()), out_(out) {}

    bool readDocument() {
        skipBlanks();
        if (!readValue({}, 0)) return false;
        skipBlanks();
        return at_ == end_;
    }

  private:
    void skipBlanks() {
        while (at_ != end_ && isJsonTapeBlank(*at_)) ++at_;
    }

    bool literal(std::string_view word) {
        if (static_cast<size_t>(end_ - at_) < word.size() ||
            std::string_view(at_, word.size()) != word) {
            return false;
        }
        at_ += word.size();
        return true;
    }

    // A continuation byte of a UTF-8 sequence within [low, high].
    bool continuation(unsigned char low = 0x80, unsigned char high = 0xBF) {
        if (at_ == end_) return false;
        const auto c = static_cast<unsigned char>(*at_);
        if (c < low || c > high) return false;
        ++at_;
        return true;
    }

    // Four hex digits after "\u".
    bool hexQuad(int& code) {
        if (end_ - at_ < 4) return false;
        code = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = jsonTapeHexDigit(at_[i]);
            if (digit < 0) return false;
            code = code * 16 + digit;
        }
        at_ += 4;
        return true;
    }

    // At the opening quote: the bytes up to the closing quote, checked as the JSON library checks
    // them (no control characters, well-formed UTF-8, known escapes, paired surrogates).
    bool readString(std::string_view& content, bool& escaped) {
        const char* start = ++at_;
        escaped = false;
        while (true) {
            // Eight bytes at a time, then straight to the first that needs care.
            while (end_ - at_ >= 8) {
                const uint64_t marks = jsonTapeCareMarks(at_);
                if (marks == 0) {
                    at_ += 8;
                    continue;
                }
                if constexpr (std::endian::native == std::endian::little)
                    at_ += std::countr_zero(marks) / 8;
                break;
            }
            if (at_ == end_) return false;
            const auto c = static_cast<unsigned char>(*at_);
            if (c == '"') break;
            if (c < 0x20) return false;
            ++at_;
            if (c < 0x80) {
                if (c != '\\') continue;
                escaped = true;
                if (at_ == end_) return false;
                const char kind = *at_++;
                if (kind != 'u') {
                    if (std::string_view("\"\\/bfnrt").find(kind) == std::string_view::npos)
                        return false;
                    continue;
                }
                int code = 0;
                if (!hexQuad(code)) return false;
                if (code >= 0xDC00 && code <= 0xDFFF) return false;
                if (code >= 0xD800 && code <= 0xDBFF) {
                    int low = 0;
                    if (!literal("\\u") || !hexQuad(low) || low < 0xDC00 || low > 0xDFFF)
                        return false;
                }
                continue;
            }
            bool ok = false;
            if (c >= 0xC2 && c <= 0xDF) {
                ok = continuation();
            } else if (c == 0xE0) {
                ok = continuation(0xA0) && continuation();
            } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
                ok = continuation() && continuation();
            } else if (c == 0xED) {
                ok = continuation(0x80, 0x9F) && continuation();
            } else if (c == 0xF0) {
                ok = continuation(0x90) && continuation() && continuation();
            } else if (c >= 0xF1 && c <= 0xF3) {
                ok = continuation() && continuation() && continuation();
            } else if (c == 0xF4) {
                ok = continuation(0x80, 0x8F) && continuation() && continuation();
            }
            if (!ok) return false;
        }
        content = std::string_view(start, static_cast<size_t>(at_ - start));
        ++at_;
        return true;
    }

    bool digits() {
        if (at_ == end_ || !isJsonTapeDigit(*at_)) return false;
        while (at_ != end_ && isJsonTapeDigit(*at_)) ++at_;
        return true;
    }

    bool readNumber(JsonTextTape::Value& value) {
        const char* start = at_;
        if (*at_ == '-') ++at_;
        if (at_ == end_) return false;
        if (*at_ == '0') {
            ++at_;
        } else if (!digits()) {
            return false;
        }
        value.integral = true;
        if (at_ != end_ && *at_ == '.') {
            ++at_;
            if (!digits()) return false;
            value.integral = false;
        }
        if (at_ != end_ && (*at_ == 'e' || *at_ == 'E')) {
            ++at_;
            if (at_ != end_ && (*at_ == '+' || *at_ == '-')) ++at_;
            if (!digits()) return false;
            value.integral = false;
        }
        value.text = std::string_view(start, static_cast<size_t>(at_ - start));
        return true;
    }

    bool readValue(std::string_view key, int depth) {
        if (at_ == end_) return false;
        const size_t index = out_.size();
        out_.emplace_back();
        out_[index].key = key;
        out_[index].keyTag = JsonTextTape::keyTagOf(key);
        const char c = *at_;
        if (c == '{' || c == '[') {
            if (depth >= JsonTextTape::maxDepth) return false;
            const bool object = c == '{';
            const char close = object ? '}' : ']';
            out_[index].type = object ? JsonTextTape::Type::object : JsonTextTape::Type::array;
            const char* start = at_++;
            skipBlanks();
            if (at_ != end_ && *at_ == close) {
                ++at_;
            } else {
                while (true) {
                    std::string_view memberKey;
                    if (object) {
                        bool escapedKey = false;
                        if (at_ == end_ || *at_ != '"' || !readString(memberKey, escapedKey) ||
                            escapedKey) {
                            return false;
                        }
                        skipBlanks();
                        if (at_ == end_ || *at_ != ':') return false;
                        ++at_;
                        skipBlanks();
                    }
                    if (!readValue(memberKey, depth + 1)) return false;
                    skipBlanks();
                    if (at_ == end_) return false;
                    const char next = *at_++;
                    if (next == close) break;
                    if (next != ',') return false;
                    skipBlanks();
                }
            }
            out_[index].text = std::string_view(start, static_cast<size_t>(at_ - start));
        } else if (c == '"') {
            out_[index].type = JsonTextTape::Type::string;
            std::string_view content;
            bool escaped = false;
            if (!readString(content, escaped)) return false;
            out_[index].text = content;
            out_[index].escaped = escaped;
        } else if (c == '-' || isJsonTapeDigit(c)) {
            out_[index].type = JsonTextTape::Type::number;
            if (!readNumber(out_[index])) return false;
        } else if (literal("true")) {
            out_[index].type = JsonTextTape::Type::boolean;
            out_[index].truth = true;
        } else if (literal("false")) {
            out_[index].type = JsonTextTape::Type::boolean;
        } else if (!literal("null")) {
            return false;
        }
        out_[index].end = static_cast<uint32_t>(out_.size());
        return true;
    }

    const char* at_;
    const char* end_;
    std::vector<JsonTextTape::Value>& out_;
};

}  // namespace

bool JsonTextTape::read(std::string_view text) {
    values_.clear();
    if (text.size() >= UINT32_MAX / 2) return false;
    return JsonTapeScanner(text, values_).readDocument();
}

uint32_t JsonTextTape::member(uint32_t object, std::string_view key) const {
    uint32_t found = none;
    const uint64_t tag = keyTagOf(key);
    const uint32_t end = values_[object].end;
    for (uint32_t i = object + 1; i < end; i = values_[i].end) {
        if (values_[i].keyTag != tag || values_[i].key != key) continue;
        if (found != none) return duplicated;
        found = i;
    }
    return found;
}

JsonTextTape::Members::Members(const JsonTextTape& tape, uint32_t object)
    : tape_(tape), object_(object) {
    const uint32_t end = tape[object].end;
    size_t count = 0;
    for (uint32_t i = object + 1; i < end && count <= slotCount / 2; i = tape[i].end) ++count;
    // Walking a handful of members is as quick as hashing them; past half full, probes grow long.
    if (count <= 6 || count > slotCount / 2) return;
    hashed_ = true;
    std::fill(std::begin(slots_), std::end(slots_), emptySlot);
    for (uint32_t i = object + 1; i < end; i = tape[i].end) {
        const Value& value = tape[i];
        for (size_t slot = slotOf(value.keyTag);; slot = (slot + 1) % slotCount) {
            if (slots_[slot] == emptySlot) {
                slots_[slot] = i;
                break;
            }
            const Value& held = tape[slots_[slot] & ~duplicateBit];
            if (held.keyTag == value.keyTag && held.key == value.key) {
                slots_[slot] |= duplicateBit;
                break;
            }
        }
    }
}

uint32_t JsonTextTape::Members::find(std::string_view key) const {
    if (!hashed_) return tape_.member(object_, key);
    const uint64_t tag = keyTagOf(key);
    for (size_t slot = slotOf(tag);; slot = (slot + 1) % slotCount) {
        const uint32_t held = slots_[slot];
        if (held == emptySlot) return none;
        const Value& value = tape_[held & ~duplicateBit];
        if (value.keyTag == tag && value.key == key)
            return (held & duplicateBit) != 0 ? duplicated : held;
    }
}

std::optional<JsonTextTape::Number> JsonTextTape::number(const Value& value) {
    const char* first = value.text.data();
    const char* last = first + value.text.size();
    Number number;
    if (value.integral) {
        if (*first == '-') {
            const auto [end, error] = std::from_chars(first, last, number.signedValue);
            if (error == std::errc{} && end == last) {
                number.kind = Number::Kind::signedInteger;
                return number;
            }
        } else {
            const auto [end, error] = std::from_chars(first, last, number.unsignedValue);
            if (error == std::errc{} && end == last) {
                number.kind = Number::Kind::unsignedInteger;
                return number;
            }
        }
        // Too long for 64 bits: the library reads it as a double, as below.
    }
    const auto [end, error] = std::from_chars(first, last, number.floatingValue);
    if (error != std::errc{} || end != last) return std::nullopt;
    number.kind = Number::Kind::floating;
    return number;
}

}  // namespace korvel

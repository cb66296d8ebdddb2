#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace korvel {

// One JSON text read into a flat list of its values, without building a tree: every value keeps
// its raw text (a string the bytes between its quotes, escapes unresolved; a number its token),
// and a container keeps the index just past its last descendant, so that siblings are one step
// apart. The whole text is checked as strictly as the JSON library checks it (UTF-8, control
// characters, escapes, the form of numbers and literals). What this reader does not take on (a
// key holding an escape, nesting deeper than `maxDepth`, a byte-order mark) fails the read like
// malformed text does: the caller then hands the text to the full parser, which has the last
// word.
class JsonTextTape {
  public:
    enum class Type : uint8_t { null, boolean, number, string, object, array };
    struct Value {
        std::string_view key;   // the member's key; empty for array elements and the root
        uint64_t keyTag = 0;    // keyTagOf(key), so that most keys compare in one step
        std::string_view text;  // a string's bytes between its quotes, a number's token
        uint32_t end = 0;       // index just past this value and everything it holds
        Type type = Type::null;
        bool escaped = false;   // a string holding a backslash escape
        bool integral = false;  // a number written without fraction or exponent
        bool truth = false;     // a boolean's value
    };
    // A number as the JSON library holds it: a token without fraction or exponent is an unsigned
    // integer when it has no sign and a signed one with it, as long as it fits 64 bits;
    // everything else is a double.
    struct Number {
        enum class Kind { signedInteger, unsignedInteger, floating };
        Kind kind = Kind::floating;
        int64_t signedValue = 0;
        uint64_t unsignedValue = 0;
        double floatingValue = 0;
    };

    static constexpr uint32_t none = UINT32_MAX;
    static constexpr uint32_t duplicated = UINT32_MAX - 1;
    static constexpr int maxDepth = 64;

    // Reads `text`; false when it is not exactly one JSON value (blanks around it allowed) or
    // holds something this reader does not take on. The root is at index 0.
    bool read(std::string_view text);

    const Value& operator[](uint32_t index) const { return values_[index]; }
    // The index of the member `key` of the object at `object`: `none` when it has no such
    // member, `duplicated` when the key occurs more than once.
    uint32_t member(uint32_t object, std::string_view key) const;

    // A number token exactly as the JSON library would hold it; none when its magnitude lies
    // beyond the range of a double (left to the full parser).
    static std::optional<Number> number(const Value& value);

    // A digest of a key's length and a few of its bytes: equal keys have equal tags.
    static uint64_t keyTagOf(std::string_view key) {
        if (key.empty()) return 0;
        const auto byte = [&key](size_t i) { return uint64_t(static_cast<unsigned char>(key[i])); };
        const size_t n = key.size();
        return uint64_t(n) | byte(0) << 32 | byte(n / 2) << 40 | byte(n - 1) << 48 |
               byte(n / 4) << 56;
    }

    // The members of one object by key, hashed once so that each lookup takes a probe or two
    // rather than a walk through every member (small objects are walked).
    class Members {
      public:
        Members(const JsonTextTape& tape, uint32_t object);
        // As JsonTextTape::member.
        uint32_t find(std::string_view key) const;

      private:
        static constexpr size_t slotCount = 64;
        static constexpr uint32_t emptySlot = UINT32_MAX;
        static constexpr uint32_t duplicateBit = 0x80000000U;
        static size_t slotOf(uint64_t tag) { return (tag * 0x9E3779B97F4A7C15ULL) >> 58; }

        const JsonTextTape& tape_;
        uint32_t object_;
        bool hashed_ = false;
        uint32_t slots_[slotCount];
    };

  private:
    std::vector<Value> values_;
};

}  // namespace korvel

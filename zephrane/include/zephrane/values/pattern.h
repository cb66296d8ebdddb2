#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zephrane {

namespace detail {
struct PatternCode;
}

// A compiled regular expression with named capture groups, through which every structured
// attribute text of the library is parsed. The expressions are written in the ICU dialect:
// "^" and "$" anchor at the whole text ("$" also before one final line break), "." matches
// no line break, "\s" is any white space and "\d" any decimal digit. No option is ever set.
class Pattern {
  public:
    // What one successful search yields: the group ranges and the searched text.
    class Result {
      public:
        // The text of the named group, or nothing when the group took no part in the match
        // (a group that matched the empty text is the empty text).
        std::optional<std::string> operator[](std::string_view groupName) const;

      private:
        friend class Pattern;
        std::shared_ptr<const detail::PatternCode> code_;
        std::string text_;
        std::shared_ptr<void> matchData_;
    };

    // Compiles the expression. An expression that does not compile is a programming error:
    // it throws std::invalid_argument naming the expression.
    explicit Pattern(std::string_view expression);

    // The expression's source text.
    const std::string& description() const { return source_; }

    // The first match of the expression anywhere in the text, or nothing. Text that is not
    // valid UTF-8 has no match where the invalid bytes stand.
    std::optional<Result> matchGroups(std::string_view text) const;

  private:
    std::string source_;
    std::shared_ptr<const detail::PatternCode> code_;
};

}  // namespace zephrane

#include "zephrane/values/pattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <stdexcept>

namespace zephrane {

namespace detail {

struct PatternCode {
    pcre2_code* code = nullptr;
    ~PatternCode() { pcre2_code_free(code); }
};

}  // namespace detail

namespace {

struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

std::shared_ptr<pcre2_compile_context> icuLikeCompileContext() {
    std::shared_ptr<pcre2_compile_context> context(pcre2_compile_context_create(nullptr),
                                                   pcre2_compile_context_free);
    // Any Unicode line break ends a line for "." and "$", as in the ICU dialect.
    pcre2_set_newline(context.get(), PCRE2_NEWLINE_ANY);
    return context;
}

}  // namespace

Pattern::Pattern(std::string_view expression) : source_(expression) {
    static const auto context = icuLikeCompileContext();
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source_.data()), source_.size(),
                                     PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &errorCode,
                                     &errorOffset, context.get());
    if (code == nullptr) {
        throw std::invalid_argument("regular expression does not compile: " + source_);
    }
    auto owner = std::make_shared<detail::PatternCode>();
    owner->code = code;
    code_ = std::move(owner);
}

std::optional<Pattern::Result> Pattern::matchGroups(std::string_view text) const {
    std::shared_ptr<pcre2_match_data> data(
        pcre2_match_data_create_from_pattern(code_->code, nullptr), MatchDataDeleter{});
    if (!data) {
        return std::nullopt;
    }
    const int rc = pcre2_match(code_->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                               0, 0, data.get(), nullptr);
    if (rc < 0) {
        return std::nullopt;
    }
    Result result;
    result.code_ = code_;
    result.text_ = std::string(text);
    result.matchData_ = data;
    return result;
}

std::optional<std::string> Pattern::Result::operator[](std::string_view groupName) const {
    const std::string name(groupName);
    const int number =
        pcre2_substring_number_from_name(code_->code, reinterpret_cast<PCRE2_SPTR>(name.c_str()));
    if (number < 0) {
        return std::nullopt;
    }
    auto* data = static_cast<pcre2_match_data*>(matchData_.get());
    if (static_cast<uint32_t>(number) >= pcre2_get_ovector_count(data)) {
        return std::nullopt;
    }
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    const PCRE2_SIZE start = ovector[2 * number];
    const PCRE2_SIZE end = ovector[2 * number + 1];
    if (start == PCRE2_UNSET || end < start || end > text_.size()) {
        return std::nullopt;
    }
    return text_.substr(start, end - start);
}

}  // namespace zephrane

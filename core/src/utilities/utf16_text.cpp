#include "utilities/utf16_text.h"

#include <unicode/ustring.h>

#include <climits>
#include <stdexcept>

namespace korvel::utf16 {

namespace {

int32_t checkedLength(size_t size) {
    if (size > static_cast<size_t>(INT32_MAX)) throw std::length_error("text too long for ICU");
    return static_cast<int32_t>(size);
}

// Measures, then fills: `convert(destination, capacity, &length, &status)`.
template <typename Out, typename Convert>
Out converted(Convert&& convert) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    convert(nullptr, 0, &length, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        throw std::runtime_error(u_errorName(status));
    Out out(static_cast<size_t>(length), typename Out::value_type{});
    status = U_ZERO_ERROR;
    convert(out.data(), length, &length, &status);
    if (U_FAILURE(status)) throw std::runtime_error(u_errorName(status));
    return out;
}

}  // namespace

std::u16string fromUtf8(std::string_view text) {
    const int32_t length = checkedLength(text.size());
    return converted<std::u16string>([&](char16_t* to, int32_t capacity, int32_t* written,
                                         UErrorCode* status) {
        u_strFromUTF8WithSub(to, capacity, written, text.data(), length, 0xFFFD, nullptr, status);
    });
}

std::string toUtf8(std::u16string_view text) {
    const int32_t length = checkedLength(text.size());
    return converted<std::string>([&](char* to, int32_t capacity, int32_t* written,
                                      UErrorCode* status) {
        u_strToUTF8WithSub(to, capacity, written, text.data(), length, 0xFFFD, nullptr, status);
    });
}

}  // namespace korvel::utf16

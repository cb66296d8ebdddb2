#include "core/services/sync/file_name_order.h"

#include <cctype>
#include <string_view>

namespace korvel {
namespace {

// Punctuation and symbols in the order of the common collation tables.
constexpr std::string_view kPunctuationOrder = "_-,;:!?.'\"()[]{}@*/\\&#%`^+<=>|~$";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Primary weight of one non-digit byte: its class first, then its place within the class.
int primaryWeight(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) return 4000 + byte;
    if (std::isspace(byte) || std::iscntrl(byte)) return byte;
    if (std::isalpha(byte)) return 3000 + std::tolower(byte);
    if (const auto at = kPunctuationOrder.find(c); at != std::string_view::npos) {
        return 1000 + static_cast<int>(at);
    }
    return 1000 + static_cast<int>(kPunctuationOrder.size()) + byte;
}
constexpr int kDigitWeight = 2000;

std::string_view digitRun(std::string_view text, std::size_t from) {
    std::size_t end = from;
    while (end < text.size() && isDigit(text[end])) ++end;
    return text.substr(from, end - from);
}

std::string_view withoutLeadingZeros(std::string_view digits) {
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    return digits;
}

// Case-insensitive comparison with numeric digit runs. The first difference that this
// comparison ignores (letter case, leading zeros) is kept in `tie` to order otherwise equal names.
std::strong_ordering comparePrimary(std::string_view a, std::string_view b,
                                    std::strong_ordering& tie) {
    std::size_t i = 0;
    std::size_t j = 0;
    const auto noteTie = [&](std::strong_ordering order) {
        if (tie == 0) tie = order;
    };
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            const auto runA = digitRun(a, i);
            const auto runB = digitRun(b, j);
            const auto valueA = withoutLeadingZeros(runA);
            const auto valueB = withoutLeadingZeros(runB);
            if (valueA.size() != valueB.size()) return valueA.size() <=> valueB.size();
            if (const auto order = valueA.compare(valueB); order != 0) return order <=> 0;
            noteTie(runA.size() <=> runB.size());  // fewer leading zeros first
            i += runA.size();
            j += runB.size();
            continue;
        }
        const int weightA = isDigit(a[i]) ? kDigitWeight : primaryWeight(a[i]);
        const int weightB = isDigit(b[j]) ? kDigitWeight : primaryWeight(b[j]);
        if (weightA != weightB) return weightA <=> weightB;
        if (a[i] != b[j]) {
            // Same letter in another case: lower case first.
            noteTie(std::islower(static_cast<unsigned char>(a[i])) ? std::strong_ordering::less
                                                                   : std::strong_ordering::greater);
        }
        ++i;
        ++j;
    }
    return (a.size() - i) <=> (b.size() - j);
}

}  // namespace

std::strong_ordering compareFileNames(std::string_view a, std::string_view b) {
    auto tie = std::strong_ordering::equal;
    if (const auto order = comparePrimary(a, b, tie); order != 0) return order;
    return tie;
}

}  // namespace korvel

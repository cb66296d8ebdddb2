#include "zephrane/model/filters/keyframe_animation.h"

#include "zephrane/extensions/number_format.h"

namespace zephrane {

namespace {

bool isWhitespaceOrNewline(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view piece) {
    while (!piece.empty() && isWhitespaceOrNewline(piece.front())) piece.remove_prefix(1);
    while (!piece.empty() && isWhitespaceOrNewline(piece.back())) piece.remove_suffix(1);
    return piece;
}

}  // namespace

std::vector<double> Keyframe::valueNumbers() const {
    std::vector<double> numbers;
    const std::optional<std::string>& stored = value.storedValue();
    if (!stored) return numbers;
    std::string_view text = *stored;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        std::string_view piece = trimmed(text.substr(0, space));
        if (std::optional<double> number = parseDouble(piece)) numbers.push_back(*number);
        if (space == std::string_view::npos) break;
        text.remove_prefix(space + 1);
    }
    return numbers;
}

std::optional<double> Keyframe::valueAsDouble() const {
    std::vector<double> numbers = valueNumbers();
    if (numbers.empty()) return std::nullopt;
    return numbers.front();
}

std::optional<Point2D> Keyframe::valueAsPoint2D() const {
    std::vector<double> numbers = valueNumbers();
    if (numbers.size() != 2) return std::nullopt;
    return Point2D{numbers[0], numbers[1]};
}

}  // namespace zephrane

#include "zephrane/values/point_2d.h"

#include <vector>

#include "zephrane/extensions/number_format.h"
#include "zephrane/extensions/value_hash.h"
#include "zephrane/values/number_text.h"

namespace zephrane {

namespace {

bool isWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::optional<double> readCoordinate(std::string piece) {
    if (auto number = parseFiniteDouble(piece)) {
        return number;
    }
    if (piece.find(',') == std::string::npos) {
        return std::nullopt;
    }
    for (char& c : piece) {
        if (c == ',') {
            c = '.';
        }
    }
    return parseFiniteDouble(piece);
}

}  // namespace

Point2D::InvalidString::InvalidString(std::string value)
    : Error("invalid string value: '" + value + "'"), value_(std::move(value)) {}

std::optional<Point2D> Point2D::parse(std::string_view text) {
    std::vector<std::string> pieces;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isWhiteSpace(text[i])) {
            ++i;
        }
        const std::size_t start = i;
        while (i < text.size() && !isWhiteSpace(text[i])) {
            ++i;
        }
        if (i > start) {
            pieces.emplace_back(text.substr(start, i - start));
        }
    }
    if (pieces.size() != 2) {
        return std::nullopt;
    }
    const auto x = readCoordinate(pieces[0]);
    const auto y = readCoordinate(pieces[1]);
    if (!x || !y) {
        return std::nullopt;
    }
    return Point2D{*x, *y};
}

std::optional<Point2D> Point2D::fromAttributeValue(std::string_view text, const XMLContext&) {
    if (auto point = parse(text)) {
        return point;
    }
    throw InvalidString(std::string(text));
}

std::optional<std::string> Point2D::attributeValue(const XMLContext&) const {
    return description();
}

std::string Point2D::description() const {
    return decimalTextOrSymbol(x) + " " + decimalTextOrSymbol(y);
}

}  // namespace zephrane

std::size_t std::hash<zephrane::Point2D>::operator()(
    const zephrane::Point2D& point) const noexcept {
    return zephrane::combineHash(std::hash<double>{}(point.x), std::hash<double>{}(point.y));
}

#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "zephrane/fcpxml_error.h"
#include "zephrane/xml/xml_context.h"

namespace zephrane {

// A pair of coordinates written as two numbers separated by one space ("0.5 -1").
struct Point2D {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Point2D";

    // A text that is not a point; what() is "invalid string value: '<text>'".
    class InvalidString : public Error {
      public:
        explicit InvalidString(std::string value);
        const std::string& value() const { return value_; }

      private:
        std::string value_;
    };

    double x = 0;
    double y = 0;

    static Point2D zeros() { return {0, 0}; }
    static Point2D ones() { return {1, 1}; }

    // Two numbers separated by any white space; a number that does not read is read again with
    // its "," taken as the decimal point.
    static std::optional<Point2D> parse(std::string_view text);

    // Throws InvalidString with the whole text when it is not a point.
    static std::optional<Point2D> fromAttributeValue(std::string_view text,
                                                     const XMLContext& context);
    std::optional<std::string> attributeValue(const XMLContext& context) const;
    std::string description() const;

    friend bool operator==(const Point2D&, const Point2D&) = default;
    friend Point2D operator+(Point2D a, Point2D b) { return {a.x + b.x, a.y + b.y}; }
    friend Point2D operator-(Point2D a, Point2D b) { return {a.x - b.x, a.y - b.y}; }
    friend Point2D operator*(Point2D a, Point2D b) { return {a.x * b.x, a.y * b.y}; }
    friend Point2D operator/(Point2D a, Point2D b) { return {a.x / b.x, a.y / b.y}; }
    friend Point2D operator*(Point2D a, double n) { return {a.x * n, a.y * n}; }
    friend Point2D operator*(double n, Point2D a) { return {n * a.x, n * a.y}; }
    friend Point2D operator/(Point2D a, double n) { return {a.x / n, a.y / n}; }
};

}  // namespace zephrane

template <>
struct std::hash<zephrane::Point2D> {
    std::size_t operator()(const zephrane::Point2D& point) const noexcept;
};

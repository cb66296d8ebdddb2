#pragma once
// Attribute and text values of the shapes the FCPXML format uses, drawn at random for the documents
// the DTD-driven generator writes.
#include <array>
#include <cstddef>
#include <random>
#include <string>

#include "zephrane/model/base/fcpxml_version.h"

namespace zephrane::testing::dtd_values {

using Random = std::mt19937_64;

inline std::size_t below(Random& random, std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
}
inline bool chance(Random& random, double p) { return std::bernoulli_distribution(p)(random); }
template <class T, std::size_t N>
const T& pick(Random& random, const std::array<T, N>& values) {
    return values[below(random, N)];
}

enum class Shape {
    text,
    time,
    decimal,
    integer,
    count,
    point,
    decibels,
    hertz,
    date,
    flag,
    audioRole,
    videoRole,
    sourceChannels,
    outputChannels,
    url,
    videoColorSpace,
    renderColorSpace,
    formatName,
    projection,
    stereoscopic,
    heroEye,
    fieldOrder,
    colorOverride,
    lutOverride,
    color,
    pannerMode,
    flatProjection,
    blendMode,
};

Shape shapeOf(const std::string& element, const std::string& attribute, FCPXMLVersion version);
std::string valueOf(Shape shape, Random& random);
/// Text content: words, white space of every kind, characters that need escaping.
std::string textValue(Random& random, bool mayBeBlank);
std::string escaped(const std::string& text, bool attribute);

}  // namespace zephrane::testing::dtd_values

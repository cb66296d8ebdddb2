// The design's token table, value by value: each colour token against the sRGB components and
// opacity the design gives, the metrics, the elevation shadows, the faces and the text styles.
#include <gtest/gtest.h>

#include <QColor>
#include <cmath>
#include <functional>

#include "design_kit/fonts.h"
#include "design_kit/tokens.h"

namespace design_kit {
namespace {

struct ColourRow {
    const char* name;
    std::function<const QColor&()> token;
    double r, g, b, a;
};

// The accent's components, from which the derived tokens take theirs.
constexpr double accentR = 0.0, accentG = 0.549, accentB = 0.847;
// The system red of the dark appearance: 255, 69, 58.
constexpr double redR = 1.0, redG = 69 / 255.0, redB = 58 / 255.0;

const ColourRow colourTable[] = {
    {"korvelDivider", color::divider, 1, 1, 1, 0.08},
    {"korvelHover", color::hover, 1, 1, 1, 0.05},
    {"korvelSelection", color::selection, accentR, accentG, accentB, 0.25},
    {"korvelAccentBackground", color::accentBackground, accentR, accentG, accentB, 0.2},
    {"korvelAccentStroke", color::accentStroke, accentR, accentG, accentB, 0.5},
    {"korvelAccentStrokeFaint", color::accentStrokeFaint, accentR, accentG, accentB, 0.3},
    {"korvelChipFill", color::chipFill, 1, 1, 1, 0.06},
    {"korvelHoverSubtle", color::hoverSubtle, 1, 1, 1, 0.03},
    {"korvelCardFill", color::cardFill, 1, 1, 1, 0.05},
    {"korvelCardFillRaised", color::cardFillRaised, 1, 1, 1, 0.1},
    {"korvelTextSecondary", color::textSecondary, 1, 1, 1, 0.7},
    {"korvelTextTertiary", color::textTertiary, 1, 1, 1, 0.5},
    {"korvelRecording", color::recording, redR, redG, redB, 1},
    {"korvelRecordingGlow", color::recordingGlow, redR, redG, redB, 0.3},
    {"korvelBase", color::base, 0.06, 0.07, 0.09, 1},
    {"korvelSurface", color::surface, 0.1, 0.11, 0.13, 1},
    {"korvelAccent", color::accent, 0.0, 0.549, 0.847, 1},
    {"cyanElectric", color::cyanElectric, 0.0, 0.85, 1.0, 1},
    {"timecodeBlue", color::timecodeBlue, 0.4, 0.6, 1.0, 1},
    {"deepNavy", color::deepNavy, 0.05, 0.1, 0.2, 1},
    {"vibrantBlue", color::vibrantBlue, 0.2, 0.4, 0.9, 1},
};

// QColor keeps 16 bits a channel.
constexpr double channelTolerance = 1.0 / 65535 + 1e-9;

TEST(DesignTokens, EveryColourTokenHasTheTabledComponentsAndOpacity) {
    for (const ColourRow& row : colourTable) {
        SCOPED_TRACE(row.name);
        const QColor c = row.token();
        EXPECT_EQ(c.spec(), QColor::Rgb);
        EXPECT_NEAR(c.redF(), row.r, channelTolerance);
        EXPECT_NEAR(c.greenF(), row.g, channelTolerance);
        EXPECT_NEAR(c.blueF(), row.b, channelTolerance);
        EXPECT_NEAR(c.alphaF(), row.a, channelTolerance);
        // Created once and shared.
        EXPECT_EQ(&row.token(), &row.token());
    }
}

TEST(DesignTokens, SelectionOverBlackShowsTheAccentAtAQuarter) {
    const QColor s = color::selection();
    // Source-over on black: component × alpha.
    EXPECT_NEAR(s.greenF() * s.alphaF(), 0.549 * 0.25, 1e-4);
    EXPECT_NEAR(s.blueF() * s.alphaF(), 0.847 * 0.25, 1e-4);
}

TEST(DesignTokens, MetricsAreTheTabledPoints) {
    const std::pair<double, double> metrics[] = {
        {Spacing::tight, 4},          {Spacing::standard, 8},    {Spacing::comfortable, 12},
        {Spacing::generous, 16},      {CornerRadius::panel, 14}, {CornerRadius::button, 8},
        {CornerRadius::thumbnail, 8}, {CornerRadius::card, 10},  {DotSize::dense, 6},
        {DotSize::standard, 8},       {IconSize::small, 12},     {IconSize::standard, 14},
        {IconSize::medium, 16},       {IconSize::large, 20},     {Layout::leftSidebar, 360},
        {Layout::rightSidebar, 330},
    };
    for (const auto& [token, points] : metrics) EXPECT_EQ(token, points);
}

TEST(DesignTokens, ElevationShadowsAreBlackWithTheTabledRadiusAndOffset) {
    struct Row {
        Elevation elevation;
        double opacity, radius, x, y;
    };
    const Row rows[] = {{Elevation::card, 0.2, 4, 0, 1},
                        {Elevation::panel, 0.3, 10, 0, 3},
                        {Elevation::floating, 0.4, 20, 0, 8}};
    for (const Row& row : rows) {
        const Shadow s = elevationShadow(row.elevation);
        EXPECT_EQ(s.color.rgb() & 0xFFFFFF, 0u);
        EXPECT_NEAR(s.color.alphaF(), row.opacity, channelTolerance);
        EXPECT_EQ(s.radius, row.radius);
        EXPECT_EQ(s.offset, QPointF(row.x, row.y));
    }
}

TEST(DesignTokens, FaceNamesAndTheirInterWeights) {
    const std::tuple<FontWeight, const char*, QFont::Weight> faces[] = {
        {FontWeight::regular, "AvenirNext-Regular", QFont::Normal},
        {FontWeight::medium, "AvenirNext-Medium", QFont::Medium},
        {FontWeight::demiBold, "AvenirNext-DemiBold", QFont::DemiBold},
        {FontWeight::bold, "AvenirNext-Bold", QFont::Bold},
        {FontWeight::heavy, "AvenirNext-Heavy", QFont::ExtraBold},
    };
    for (const auto& [weight, name, qt] : faces) {
        EXPECT_EQ(fontName(weight), QString(name));
        const QFont byName = fontNamed(name, 14);
        EXPECT_EQ(byName.family(), QString("Inter"));
        EXPECT_EQ(byName.weight(), qt);
        EXPECT_EQ(byName.pixelSize(), 14);
        EXPECT_EQ(korvelFont(14, weight), byName);
    }
    EXPECT_EQ(fontNamed("Helvetica-Oblique", 12).weight(), QFont::Normal);
}

TEST(DesignTokens, TextStylesHaveTheTabledFaceSizeAndForeground) {
    struct Row {
        TextStyle style;
        FontWeight weight;
        double size;
        std::optional<QColor> foreground;
    };
    const Row rows[] = {
        {TextStyle::title, FontWeight::demiBold, 20, {}},
        {TextStyle::largeTitle, FontWeight::demiBold, 22, {}},
        {TextStyle::headline, FontWeight::demiBold, 18, {}},
        {TextStyle::body, FontWeight::regular, 17, {}},
        {TextStyle::bodySmall, FontWeight::regular, 16, {}},
        {TextStyle::control, FontWeight::medium, 14, {}},
        {TextStyle::label, FontWeight::medium, 14, {}},
        {TextStyle::caption, FontWeight::regular, 13, QColor::fromRgbF(1, 1, 1, 0.7f)},
        {TextStyle::micro, FontWeight::regular, 12, QColor::fromRgbF(1, 1, 1, 0.5f)},
    };
    for (const Row& row : rows) {
        const TextStyleSpec spec = textStyleSpec(row.style);
        EXPECT_EQ(spec.weight, row.weight);
        EXPECT_EQ(spec.size, row.size);
        EXPECT_EQ(spec.foreground, row.foreground);
    }
}

}  // namespace
}  // namespace design_kit

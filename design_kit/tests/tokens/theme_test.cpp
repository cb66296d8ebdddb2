// Colours from hex texts, the appearance presets and the application theme with its two
// overridable window colours.
#include "design_kit/theme.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "design_kit/tokens.h"

namespace design_kit {
namespace {

QColor rgb255(int r, int g, int b) { return QColor::fromRgbF(r / 255.f, g / 255.f, b / 255.f); }

TEST(ColorFromHex, ReadsLikeATextScannerAfterTrimmingAndRemovingHashes) {
    struct Case {
        const char* text;
        std::optional<QColor> expected;
    };
    const Case cases[] = {
        {"#0D0D0D", rgb255(13, 13, 13)},
        {"0D0D0D", rgb255(13, 13, 13)},
        {"  #454545\n", rgb255(69, 69, 69)},
        {"##112233", rgb255(0x11, 0x22, 0x33)},
        {"#1#12233", rgb255(0x11, 0x22, 0x33)},
        {"12GG34", rgb255(0, 0, 0x12)},  // reading stops at the first non-hex digit
        {"0x1234", rgb255(0, 0x12, 0x34)},
        {"abcdef", rgb255(0xab, 0xcd, 0xef)},
        {"#12345", std::nullopt},
        {"#1234567", std::nullopt},
        {"", std::nullopt},
        {"GG1234", std::nullopt},
        {"12 345", rgb255(0, 0, 0x12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto actual = colorFromHex(QString::fromUtf8(c.text));
        ASSERT_EQ(actual.has_value(), c.expected.has_value());
        if (actual) {
            EXPECT_EQ(actual->rgba(), c.expected->rgba());
            EXPECT_EQ(actual->alpha(), 255);
        }
    }
}

TEST(AppearancePreset, TheThreeBuiltInPresetsInOrder) {
    const auto& presets = AppearancePreset::builtIn();
    ASSERT_EQ(presets.size(), 3u);
    EXPECT_EQ(presets[0],
              (AppearancePreset{"deepBlack", "Deep Black", 0.7, 0.05, "#000000", {}, {}}));
    EXPECT_EQ(presets[1], (AppearancePreset{"soft", "Soft", 0.4, 0.05, "#000000", {}, {}}));
    EXPECT_EQ(presets[2], (AppearancePreset{"tolvaneColors", "Tolvane Colors", 0.95, 0.0, "#0D0D0D",
                                            QString("#121212"), QString("#454545")}));
    AppearancePreset renamed = AppearancePreset::soft();
    renamed.name = "Softer";
    EXPECT_NE(renamed, AppearancePreset::soft());
}

TEST(Theme, FixedColoursAreTheTabledGreysAndSystemColours) {
    auto grey = [](double w) { return QColor::fromRgbF(w, w, w); };
    const std::pair<const QColor&, QColor> rows[] = {
        {DS::tolvaneSelection(), rgb255(69, 69, 69)},
        {DS::accent(), QColor::fromRgbF(0.95f, 0.5f, 0.15f)},
        {DS::textActive(), grey(0.9)},
        {DS::textInactive(), grey(0.7)},
        {DS::textDescription(), grey(0.4)},
        {DS::textPlaceholder(), grey(0.35)},
        {DS::bgDropZone(), grey(0.1)},
        {DS::bgInput(), grey(0.13)},
        {DS::bgSurface(), grey(0.135)},
        {DS::border(), grey(0.25)},
        {DS::divider(), grey(0.22)},
        {DS::statusOK(), system_color::green()},
        {DS::statusWarning(), system_color::yellow()},
        {DS::statusError(), system_color::red()},
    };
    for (const auto& [actual, expected] : rows) EXPECT_EQ(actual.rgba64(), expected.rgba64());
}

TEST(Theme, WindowColoursComeFromTheSettingsOrThePreset) {
    QTemporaryDir dir;
    QSettings settings(dir.filePath("theme.ini"), QSettings::IniFormat);
    EXPECT_EQ(DS::tolvaneBase(settings).rgba(), rgb255(13, 13, 13).rgba());
    EXPECT_EQ(DS::tolvaneSurface(settings).rgba(), rgb255(18, 18, 18).rgba());

    settings.setValue(DS::baseColorKey, "#12345");  // malformed: black, not the preset
    settings.setValue(DS::sidebarColorKey, "#203040");
    EXPECT_EQ(DS::tolvaneBase(settings).rgba(), QColor(Qt::black).rgba());
    EXPECT_EQ(DS::tolvaneSurface(settings).rgba(), rgb255(0x20, 0x30, 0x40).rgba());
    // Read at every call.
    settings.remove(DS::baseColorKey);
    EXPECT_EQ(DS::tolvaneBase(settings).rgba(), rgb255(13, 13, 13).rgba());
}

}  // namespace
}  // namespace design_kit

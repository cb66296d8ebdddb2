// The gallery builds every component; every control in it has an accessible name, and every
// symbol it shows is drawn (never an empty picture).
#include "design_kit/gallery.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>

#include "design_kit/icons.h"
#include "support/painted.h"

namespace design_kit {
namespace {

TEST(Gallery, EveryControlHasAnAccessibleName) {
    auto gallery = makeGalleryWindow();
    gallery->show();
    const auto buttons = gallery->findChildren<QAbstractButton*>();
    EXPECT_GT(buttons.size(), 20);
    for (const QAbstractButton* button : buttons) {
        EXPECT_FALSE(button->accessibleName().isEmpty()) << button->metaObject()->className();
    }
    EXPECT_FALSE(gallery->accessibleName().isEmpty());
}

bool hasInk(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 128) return true;
        }
    }
    return false;
}

TEST(Symbols, MappedUnmappedAndUnknownSymbolsAllDrawSomething) {
    for (const char* symbol : {"folder.fill", "xmark", "video.fill", "checkmark.circle.fill",
                               "xmark.circle.fill", "waveform", "film", "no.such.symbol"}) {
        SCOPED_TRACE(symbol);
        EXPECT_TRUE(hasInk(symbolPixmap(symbol, 16, Qt::white)));
        EXPECT_TRUE(hasInk(symbolPixmap(symbol, 16, Qt::white, 2.0)));
    }
}

TEST(Symbols, EveryMappedNameIsInTheInstalledIconTheme) {
    ensureIconTheme();
    const QStringList symbols = mappedSymbols();
    EXPECT_GT(symbols.size(), 40);
    for (const QString& symbol : symbols) {
        const QString name = freedesktopIconName(symbol);
        EXPECT_TRUE(QIcon::hasThemeIcon(name)) << qPrintable(symbol) << " -> " << qPrintable(name);
    }
    // Filled shapes the theme only has as outlines are drawn by the kit.
    for (const char* drawn : {"checkmark.circle.fill", "folder.fill", "bolt.fill", "waveform"}) {
        EXPECT_TRUE(freedesktopIconName(drawn).isEmpty()) << drawn;
        EXPECT_TRUE(hasDrawnGlyph(drawn)) << drawn;
    }
}

TEST(Symbols, TheColourGivenIsTheColourDrawn) {
    const QImage image = symbolPixmap("folder.fill", 24, QColor(255, 0, 0)).toImage();
    int red = 0, other = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() < 250) continue;
            (c.red() > 240 && c.green() < 15 && c.blue() < 15) ? ++red : ++other;
        }
    }
    EXPECT_GT(red, 20);
    EXPECT_EQ(other, 0);
}

// A picture handed out again is the one a fresh rendering gives, for every symbol, size, colour
// and pixel ratio asked before, and painting on a picture handed out changes no later one.
TEST(Symbols, APictureAskedAgainIsTheOneRenderedAfresh) {
    QStringList symbols = mappedSymbols();
    symbols << "folder.fill" << "waveform" << "no.such.symbol";
    for (int round = 0; round < 2; ++round) {
        for (const QString& symbol : symbols) {
            for (const double size : {12.0, 16.0, 22.5}) {
                for (const QColor& color : {QColor(Qt::white), QColor(255, 0, 0, 128)}) {
                    for (const double ratio : {1.0, 2.0}) {
                        SCOPED_TRACE(qPrintable(QStringLiteral("%1 %2 %3 %4 round %5")
                                                    .arg(symbol).arg(size).arg(color.name(QColor::HexArgb))
                                                    .arg(ratio).arg(round)));
                        QPixmap shared = symbolPixmap(symbol, size, color, ratio);
                        const QPixmap fresh = renderSymbolPixmap(symbol, size, color, ratio);
                        EXPECT_EQ(shared.devicePixelRatio(), fresh.devicePixelRatio());
                        ASSERT_EQ(shared.toImage(), fresh.toImage());
                        shared.fill(Qt::green);  // a caller painting on its copy
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace design_kit

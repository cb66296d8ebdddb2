// Button styles: fill, border and opacity of the text and icon buttons, pressed or not.
#include "design_kit/buttons.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "design_kit/tokens.h"
#include "support/painted.h"

namespace design_kit {
namespace {

using testing::over;
using testing::renderOnBlack;

QColor whiteAt(double a) { return QColor::fromRgbF(1, 1, 1, static_cast<float>(a)); }
const QColor accent = QColor::fromRgbF(0.0f, 0.549f, 0.847f);
QColor accentAt(double a) {
    QColor c = accent;
    c.setAlphaF(static_cast<float>(a));
    return c;
}

TEST(KorvelButton, FillBorderAndOpacityForActiveAndPressed) {
    struct Case {
        bool active, pressed;
        QColor fill, border;
        double opacity;
    };
    const Case cases[] = {
        {false, false, Qt::transparent, whiteAt(0.08), 1.0},
        {false, true, Qt::transparent, whiteAt(0.15), 0.8},
        {true, false, accentAt(0.2), whiteAt(0.08), 1.0},
        {true, true, accentAt(0.2), whiteAt(0.15), 0.8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.active ? "active" : "inactive") + (c.pressed ? " pressed" : ""));
        KorvelButton button("Export", c.active);
        button.setDown(c.pressed);
        button.resize(button.sizeHint());
        const QImage image = renderOnBlack(button);
        const QColor black(Qt::black);
        const QColor fill = over(c.fill, black, c.opacity);
        EXPECT_PIXEL(image, 4, button.height() / 2, fill);
        // The border over the fill, each faded by the opacity of the whole.
        EXPECT_PIXEL(image, button.width() / 2, 0, over(c.border, fill, c.opacity));
    }
}

TEST(KorvelButton, PaddingAroundTheLabelAndItsName) {
    KorvelButton button("Scan & Match");
    const QFontMetricsF metrics(button.font());
    EXPECT_EQ(button.sizeHint().width(),
              static_cast<int>(std::ceil(metrics.horizontalAdvance("Scan & Match"))) + 24);
    EXPECT_EQ(button.accessibleName(), QString("Scan & Match"));
    EXPECT_EQ(button.font().pixelSize(), 14);
    EXPECT_EQ(button.font().weight(), QFont::Medium);
}

TEST(KorvelIconButton, FaintCircleAndTheSelectionFillWhilePressed) {
    KorvelIconButton button("plus", "Add");
    EXPECT_EQ(button.size(), QSize(32, 32));
    EXPECT_EQ(button.accessibleName(), QString("Add"));
    const QColor black(Qt::black);
    // A point inside the circle, clear of the glyph.
    const QImage idle = renderOnBlack(button);
    EXPECT_PIXEL(idle, 16, 4, black);
    EXPECT_PIXEL(idle, 16, 0, over(whiteAt(0.08), black));
    EXPECT_PIXEL(idle, 0, 0, black);  // outside the circle
    button.setDown(true);
    const QImage pressed = renderOnBlack(button);
    EXPECT_PIXEL(pressed, 16, 4, over(accentAt(0.25), black, 0.8));
}

TEST(KorvelIconButton, OnlyTheCircleTakesClicks) {
    KorvelIconButton button("plus", "Add", 24);
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(clicks.count(), 0);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(12, 12));
    EXPECT_EQ(clicks.count(), 1);
}

}  // namespace
}  // namespace design_kit

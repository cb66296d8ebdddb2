// A symbol's icon renders its pictures as they are asked for; every answer it gives is the one
// an icon holding both pictures from the start gives, whatever is asked first.
#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPainter>

#include "design_kit/icons.h"

namespace design_kit {
namespace {

// The icon as it was always made: both pictures rendered at once.
QIcon eagerIcon(const QString& symbol, const QColor& color, double size) {
    QIcon icon;
    icon.addPixmap(symbolPixmap(symbol, size, color, 1.0));
    icon.addPixmap(symbolPixmap(symbol, size, color, 2.0));
    return icon;
}

QImage painted(const QIcon& icon, QSize box, double ratio, QIcon::Mode mode) {
    QImage image(box * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter, QRect(QPoint(0, 0), box), Qt::AlignCenter, mode);
    return image;
}

struct Request {
    QSize size;
    double ratio;
    QIcon::Mode mode;
};

TEST(SymbolIcon, AnswersAsAnIconHoldingBothPictures) {
    // A themed symbol, a drawn one and a drawn one in a circle, at the sizes the window uses;
    // requests smaller than, equal to, between and beyond the two pictures, at both ratios and
    // in every mode (disabled and selected pictures are made from the normal one).
    const QString symbols[] = {QStringLiteral("folder.badge.plus"), QStringLiteral("plus.circle.fill"),
                               QStringLiteral("stethoscope")};
    const double sizes[] = {13, 14, 16, 0.4};
    std::vector<Request> requests;
    for (const int side : {1, 8, 13, 14, 16, 18, 26, 28, 32, 40})
        for (const double ratio : {1.0, 2.0})
            for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected})
                requests.push_back({QSize(side, side), ratio, mode});
    requests.push_back({QSize(30, 12), 1.0, QIcon::Normal});
    requests.push_back({QSize(12, 30), 2.0, QIcon::Disabled});
    const QColor color(QStringLiteral("#4a90e2"));
    for (const QString& symbol : symbols) {
        for (const double size : sizes) {
            const QIcon eager = eagerIcon(symbol, color, size);
            // One icon asked everything in turn (both pictures soon), and a fresh icon per
            // request (only the answering picture).
            const QIcon shared = symbolIcon(symbol, color, size);
            for (const Request& r : requests) {
                SCOPED_TRACE(QStringLiteral("%1 at %2, asked %3x%4 at %5, mode %6")
                                 .arg(symbol)
                                 .arg(size)
                                 .arg(r.size.width())
                                 .arg(r.size.height())
                                 .arg(r.ratio)
                                 .arg(int(r.mode))
                                 .toStdString());
                const QPixmap expected = eager.pixmap(r.size, r.ratio, r.mode);
                for (const QIcon& icon : {shared, symbolIcon(symbol, color, size)}) {
                    EXPECT_EQ(icon.actualSize(r.size, r.mode), eager.actualSize(r.size, r.mode));
                    const QPixmap got = icon.pixmap(r.size, r.ratio, r.mode);
                    EXPECT_EQ(got.size(), expected.size());
                    EXPECT_EQ(got.devicePixelRatio(), expected.devicePixelRatio());
                    EXPECT_EQ(got.toImage(), expected.toImage());
                    EXPECT_EQ(painted(icon, r.size, r.ratio, r.mode), painted(eager, r.size, r.ratio, r.mode));
                }
            }
            EXPECT_EQ(shared.availableSizes(), eager.availableSizes());
            EXPECT_FALSE(symbolIcon(symbol, color, size).isNull());
        }
    }
}

TEST(SymbolIcon, KeepsPicturesTheCallerAdds) {
    QIcon icon = symbolIcon(QStringLiteral("gearshape"), Qt::white, 16);
    QPixmap disabled(16, 16);
    disabled.fill(Qt::red);
    icon.addPixmap(disabled, QIcon::Disabled);
    EXPECT_EQ(icon.pixmap(QSize(16, 16), 1.0, QIcon::Disabled).toImage().pixelColor(8, 8), QColor(Qt::red));
    QIcon eager = eagerIcon(QStringLiteral("gearshape"), Qt::white, 16);
    eager.addPixmap(disabled, QIcon::Disabled);
    for (const double ratio : {1.0, 2.0})
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active}) {
            EXPECT_EQ(icon.pixmap(QSize(18, 18), ratio, mode).toImage(), eager.pixmap(QSize(18, 18), ratio, mode).toImage());
            EXPECT_EQ(icon.actualSize(QSize(18, 18), mode), eager.actualSize(QSize(18, 18), mode));
        }
    EXPECT_EQ(icon.availableSizes(QIcon::Disabled), eager.availableSizes(QIcon::Disabled));
}

}  // namespace
}  // namespace design_kit

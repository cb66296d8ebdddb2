#include "results/row_chips.h"

#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <cmath>
#include <vector>

#include "core/models/sync_group.h"
#include "design_kit/fonts.h"
#include "design_kit/icons.h"
#include "design_kit/painting.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"

namespace korvel::app::row_chips {

namespace dk = design_kit;
namespace chip_painting {}
using namespace chip_painting;

QFont monoFont(int pixels) {
    // Asked for on every painted cell: the platform's fixed face is looked up once.
    static const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    QFont font = fixed;
    font.setPixelSize(pixels);
    return font;
}

namespace chip_painting {

// Painting a table scrolls through the same few symbols in the same few colours: recolouring
// a themed icon every time would cost more than the rest of the line.
const QPixmap& cachedSymbol(const QString& symbol, double size, const QColor& color, double dpr) {
    static QHash<QString, QPixmap> cache;
    const QString key = QStringLiteral("%1|%2|%3|%4").arg(symbol).arg(size).arg(color.rgba()).arg(dpr);
    auto found = cache.find(key);
    if (found == cache.end()) {
        QPixmap pixmap = dk::symbolPixmap(symbol, size, color, dpr);
        pixmap.setDevicePixelRatio(dpr);
        found = cache.insert(key, pixmap);
    }
    return *found;
}

void drawSymbolAt(QPainter& painter, const QPointF& centre, const QString& symbol, double size, const QColor& color,
                  double dpr) {
    const QPixmap& pixmap = cachedSymbol(symbol, size, color, dpr);
    painter.drawPixmap(QPointF(centre.x() - size / 2, centre.y() - size / 2), pixmap);
}

void paintBacking(QPainter& painter, const QRectF& rect, const QColor& fill, const QColor& stroke) {
    dk::fillRounded(painter, rect, 4, fill);
    dk::strokeRoundedInside(painter, rect, 4, stroke, 0.5);
}

}  // namespace chip_painting

QColor badgeColor(Badge badge) {
    switch (badge) {
        case Badge::locked: return QColor::fromRgbF(0.114f, 0.62f, 0.459f);
        case Badge::analyzed: return dk::color::accent();
        case Badge::lockit: return QColor::fromRgbF(0.4f, 0.62f, 0.95f);
        case Badge::ale: return dk::DS::statusOK();
    }
    return {};
}

QString badgeSymbol(Badge badge) {
    switch (badge) {
        case Badge::locked: return QStringLiteral("lock.fill");
        case Badge::analyzed: return QStringLiteral("sparkles");
        case Badge::lockit: return QStringLiteral("antenna.radiowaves.left.and.right");
        case Badge::ale: return QStringLiteral("tablecells");
    }
    return {};
}

void paintSymbol(QPainter& painter, const QRect& rect, const QString& symbol, double size, const QColor& color,
                 double dpr) {
    drawSymbolAt(painter, QRectF(rect).center(), symbol, size, color, dpr);
}

namespace chip_painting {

// A chip at the leading edge of `rect`: symbol, then texts each with its font and colour.
struct ChipText {
    QString text;
    QFont font;
    QColor color;
};

// The width of a chip holding `texts`.
double chipWidth(const std::vector<ChipText>& texts) {
    double width = 6 + 9 + 6;
    for (const ChipText& t : texts) width += (t.text.isEmpty() ? 0 : 4 + QFontMetrics(t.font).horizontalAdvance(t.text));
    return width;
}

// A chip wider than `available` gives up part of its first text (the name), as `shorten` cuts
// it; the column clips what still does not fit.
void fitFirstText(std::vector<ChipText>& texts, int available, const Shorten& shorten) {
    const double width = chipWidth(texts);
    if (width <= available || texts.empty() || texts.front().text.isEmpty()) return;
    const QFontMetrics metrics(texts.front().font);
    const int advance = metrics.horizontalAdvance(texts.front().text);
    // At least its first letter and the ellipsis stay: a name is never cut away whole.
    const QString first = texts.front().text.left(1) + QChar(0x2026);
    const int room = std::max(metrics.horizontalAdvance(first), advance - static_cast<int>(std::ceil(width - available)));
    texts.front().text = shorten(texts.front().text, metrics, room);
}

void paintLeadingChip(QPainter& painter, const QRect& rect, const QString& symbol, std::initializer_list<ChipText> given,
                      const Shorten& shorten, double dpr) {
    const QColor secondary = dk::color::textSecondary();
    std::vector<ChipText> texts(given);
    fitFirstText(texts, rect.width(), shorten);
    const double width = chipWidth(texts);
    int height = 0;
    for (const ChipText& t : texts) height = std::max(height, QFontMetrics(t.font).height());
    height = std::max(height, 9) + 6;
    const QRectF chip(rect.left(), rect.center().y() - height / 2.0 + 0.5, width, height);
    paintBacking(painter, chip, dk::DS::bgInput(), dk::DS::divider());
    double x = chip.left() + 6;
    drawSymbolAt(painter, QPointF(x + 4.5, chip.center().y()), symbol, 9, secondary, dpr);
    x += 9;
    for (const ChipText& t : texts) {
        if (t.text.isEmpty()) continue;
        x += 4;
        painter.setFont(t.font);
        painter.setPen(t.color);
        const int advance = QFontMetrics(t.font).horizontalAdvance(t.text);
        painter.drawText(QRectF(x, chip.top(), advance + 1, chip.height()), Qt::AlignLeft | Qt::AlignVCenter, t.text);
        x += advance;
    }
}

}  // namespace chip_painting

QString fcpNameAsShown(const QString& name, int width, const Shorten& shorten) {
    std::vector<ChipText> texts{{name, monoFont(12), {}}};
    fitFirstText(texts, width, shorten);
    return texts.front().text;
}

void paintFcpName(QPainter& painter, const QRect& rect, const QString& name, const Shorten& shorten, double dpr) {
    painter.save();
    painter.setClipRect(rect);
    paintLeadingChip(painter, rect, QStringLiteral("video.fill"), {{name, monoFont(12), dk::color::textSecondary()}},
                     shorten, dpr);
    painter.restore();
}

QString multicamNameAsShown(const QString& name, int width, const Shorten& shorten) {
    std::vector<ChipText> texts{{name, monoFont(12), {}},
                                {QStringLiteral("multicam"), dk::fontNamed(QStringLiteral("AvenirNext-DemiBold"), 12), {}}};
    fitFirstText(texts, width, shorten);
    return texts.front().text;
}

void paintMulticam(QPainter& painter, const QRect& rect, const QString& name, const Shorten& shorten, double dpr) {
    painter.save();
    painter.setClipRect(rect);
    paintLeadingChip(painter, rect, QStringLiteral("rectangle.stack.fill"),
                     {{name, monoFont(12), dk::color::textSecondary()},
                      {QStringLiteral("multicam"), dk::fontNamed(QStringLiteral("AvenirNext-DemiBold"), 12),
                       dk::DS::statusOK()}},
                     shorten, dpr);
    painter.restore();
}

void paintIconBadge(QPainter& painter, const QRect& rect, Badge badge, double dpr) {
    const QColor tint = badgeColor(badge);
    const QRectF frame(QRectF(rect).center().x() - 11, QRectF(rect).center().y() - 9, 22, 18);
    paintBacking(painter, frame, dk::withOpacity(tint, 0.18), dk::withOpacity(tint, 0.5));
    drawSymbolAt(painter, frame.center(), badgeSymbol(badge), 10, tint, dpr);
}

void paintOffspeed(QPainter& painter, const QRect& rect, double sensorFps, double dpr) {
    const QColor accent = dk::color::accent();
    const QString text = QString::number(static_cast<long long>(std::trunc(sensorFps))) + QStringLiteral("fps");
    QFont font = dk::systemFont(10, QFont::DemiBold);
    const int textWidth = QFontMetrics(font).horizontalAdvance(text);
    const double width = 4 + 9 + 2 + textWidth + 4;
    const QRectF chip(QRectF(rect).center().x() - width / 2, QRectF(rect).center().y() - 9, width, 18);
    paintBacking(painter, chip, dk::withOpacity(accent, 0.18), dk::withOpacity(accent, 0.5));
    drawSymbolAt(painter, QPointF(chip.left() + 4 + 4.5, chip.center().y()), QStringLiteral("tortoise.fill"), 9, accent,
                 dpr);
    painter.setFont(font);
    painter.setPen(accent);
    painter.drawText(QRectF(chip.left() + 15, chip.top(), textWidth + 1, chip.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text);
}

void paintAudioName(QPainter& painter, const QRect& rect, const korvel::SyncGroup& group, const Shorten& shorten) {
    QFont font = dk::fontNamed(QStringLiteral("AvenirNext-Regular"), 13);
    if (group.isMOS()) {
        font.setItalic(true);
        painter.setFont(font);
        painter.setPen(dk::DS::textPlaceholder());
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(QStringLiteral("MOS (no audio)"), Qt::ElideMiddle, rect.width()));
        return;
    }
    painter.setFont(font);
    painter.setPen(dk::DS::textActive());
    const QString name = QString::fromStdString(group.audioMatches.front().audio.filename());
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, shorten(name, painter.fontMetrics(), rect.width()));
}

void paintIssue(QPainter& painter, const QRect& rect, const QString& text, double dpr) {
    const QColor warning = dk::DS::statusWarning();
    drawSymbolAt(painter, QPointF(rect.left() + 5, rect.center().y()), QStringLiteral("exclamationmark.triangle.fill"), 10,
                 warning, dpr);
    const QRect textRect = rect.adjusted(16, 0, 0, 0);
    if (textRect.width() <= 0) return;
    painter.setFont(dk::fontNamed(QStringLiteral("AvenirNext-Regular"), 12));
    painter.setPen(warning);
    // At most two lines: the second is cut with an ellipsis when the text runs longer.
    const QFontMetrics metrics = painter.fontMetrics();
    QString first = text;
    QString second;
    if (metrics.horizontalAdvance(text) > textRect.width()) {
        int cut = static_cast<int>(text.size());
        while (cut > 0 && metrics.horizontalAdvance(text.left(cut)) > textRect.width()) cut = static_cast<int>(text.lastIndexOf(QLatin1Char(' '), cut - 1));
        if (cut <= 0) cut = static_cast<int>(text.size());
        first = text.left(cut);
        second = metrics.elidedText(text.mid(cut).trimmed(), Qt::ElideRight, textRect.width());
    }
    const int lineHeight = metrics.height();
    const int lines = second.isEmpty() ? 1 : 2;
    const int top = textRect.center().y() - lineHeight * lines / 2 + 1;
    painter.drawText(QRect(textRect.left(), top, textRect.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter, first);
    if (!second.isEmpty())
        painter.drawText(QRect(textRect.left(), top + lineHeight, textRect.width(), lineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, second);
}

}  // namespace korvel::app::row_chips

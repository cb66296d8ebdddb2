#pragma once
// The chips and badges of the results table's lines, painted into a cell: the clip-name chip,
// the multicam chip, the four status badges, the offspeed chip, the audio name and the issue
// warning. Each takes plain values and paints inside the rectangle it is given.
#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <functional>

class QFontMetrics;
class QPainter;

namespace korvel {
struct SyncGroup;
}

namespace korvel::app::row_chips {

// Cuts a name to fit a width in a font's metrics: (name, metrics, width).
using Shorten = std::function<QString(const QString&, const QFontMetrics&, int)>;

// The monospaced face the names, timecodes and counts are set in, at a pixel size.
QFont monoFont(int pixels);

enum class Badge { locked, analyzed, lockit, ale };

// The tints of the four status badges.
QColor badgeColor(Badge badge);
QString badgeSymbol(Badge badge);

// A symbol centred in `rect`, drawn from a cache of recoloured pixmaps.
void paintSymbol(QPainter& painter, const QRect& rect, const QString& symbol, double size, const QColor& color,
                 double dpr);
// The clip-name chip at the leading edge: camera symbol and the name in the monospaced face, cut
// by `shorten` when the chip is wider than `rect`.
void paintFcpName(QPainter& painter, const QRect& rect, const QString& name, const Shorten& shorten, double dpr);
// The name the clip-name chip shows in a cell `width` wide.
QString fcpNameAsShown(const QString& name, int width, const Shorten& shorten);
// The multicam chip: stack symbol, the base name and the word "multicam" in the OK colour, the
// name cut by `shorten` when the chip is wider than `rect`.
void paintMulticam(QPainter& painter, const QRect& rect, const QString& name, const Shorten& shorten, double dpr);
// The base name the multicam chip shows in a cell `width` wide.
QString multicamNameAsShown(const QString& name, int width, const Shorten& shorten);
// A 22 × 18 badge centred in `rect`.
void paintIconBadge(QPainter& painter, const QRect& rect, Badge badge, double dpr);
// The 18-point-high offspeed chip centred in `rect`: tortoise and the whole rate with "fps".
void paintOffspeed(QPainter& painter, const QRect& rect, double sensorFps, double dpr);
// The primary recording's file name, cut to the width by `shorten` (given the name, the font's
// metrics and the width), or "MOS (no audio)" in italics.
void paintAudioName(QPainter& painter, const QRect& rect, const korvel::SyncGroup& group, const Shorten& shorten);
// The warning triangle and up to two lines of the explanation.
void paintIssue(QPainter& painter, const QRect& rect, const QString& text, double dpr);

}  // namespace korvel::app::row_chips

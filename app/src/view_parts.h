#pragma once
// Small pieces the application's views share.
#include <QColor>
#include <QString>
#include <optional>

#include "core/controllers/import_controller.h"

#include <vector>

class QFont;
class QLabel;
class QPainter;
class QRect;
class QWidget;

namespace korvel::app {

// A plain-text label in a face of the design ("AvenirNext-Regular") at `size` points.
QLabel* makeLabel(const QString& text, const char* face, double size, const QColor& color, QWidget* parent);
// The controller's current copy of the group with this identifier; none without one or when
// it is gone. Valid until the controller's group list changes.
const korvel::SyncGroup* findGroup(const korvel::ImportController& controller, const std::optional<korvel::Uuid>& id);
// Whether a scan is walking, probing or matching (a scan in either of these states is running).
bool isScanning(korvel::ScanState state);
// An empty label in this font and text colour, for text set later.
QLabel* makeLabel(const QFont& font, const QColor& color, QWidget* parent);
// A page that a later part of the application fills; named so that it can be found and read.
QWidget* makePageHost(const QString& name, QWidget* parent);
// Fills `widget`'s background with `color` (its window colour, painted by Qt).
void fillBackground(QWidget* widget, const QColor& color);
// A one-point divider line in the design's divider colour, inset 12 points on both sides.
QWidget* makeInsetDivider(QWidget* parent);
// A widget made once its window is built joins the end of the window's tab order. This puts the
// focusable widgets inside `owner` back right after it, in the order they were made, where they
// would be had they been made with it.
void keepTabOrderWithin(QWidget& owner);
// A recording's peaks (0…1 per bin) across `area`, one line per pixel column around the middle:
// the loudest bin under the column, scaled to the loudest peak and on a square-root scale, so
// that dialogue under a loud clap still shows its shape.
void paintPeaks(QPainter& painter, const QRect& area, const std::vector<float>& peaks, const QColor& color);
// A length in seconds, without its unit, at `decimals` places (whole seconds are truncated, so a
// take never reads longer than it is); a length too short to show at those places reads to the
// thousandth, rounded up, so that a 10 ms file reads 0.01 and never 0. Empty for a length that
// is not finite or beyond any file.
QString secondsText(double seconds, int decimals);
// A frame rate as the views show it: to the thousandth, trailing zeros dropped, then " fps"
// (23.976 fps, 29.97 fps, 25 fps), so that a 1000/1001 rate never reads as its whole neighbour.
QString frameRateText(double fps);
// A camera clip's size and rate for the views: "3840x2160 23.976 fps", "?" for a size or rate
// the file does not give.
QString videoFormatText(const korvel::MediaAsset& video);

}  // namespace korvel::app

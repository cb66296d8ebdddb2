#pragma once
// What the inspector's panels share: the helpers of their rows and cards.
#include <QColor>
#include <QFont>
#include <QString>
#include <string_view>

#include "core/platform/uuid.h"

class QPushButton;
class QVBoxLayout;
class QWidget;

namespace korvel {
class ImportController;
struct SmartAudioResult;
}  // namespace korvel

namespace korvel::app::inspector_panel_parts {

// The key that solos a channel with a click, as it is pressed here ("Alt").
QString optionKey();
// The group's Smart Audio result, or null while it has none.
const korvel::SmartAudioResult* resultOf(const korvel::ImportController& controller, const korvel::Uuid& id);
QString fromView(std::string_view text);
QFont monoFace(double size, QFont::Weight weight = QFont::Normal);
// 2 above 25 dB, 1 above 15 dB, else 0 (the figure capped at 35 first).
int snrLevel(double snr);
QColor snrColor(int level);
QString percentOf(double share);
QPushButton* cardButton(const QString& title, const QString& symbol, const QColor& tone, QWidget* parent);
// A borderless button in one colour (the destructive text buttons of the cards).
QPushButton* plainButton(const QString& title, const QString& symbol, const QColor& tone, QWidget* parent);
QVBoxLayout* bodyColumn(QWidget* body, int spacing = 4);
QWidget* paddedDivider(QWidget* parent, int vertical);

}  // namespace korvel::app::inspector_panel_parts

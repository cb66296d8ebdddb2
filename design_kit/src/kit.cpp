#include "design_kit/kit.h"

#include <QApplication>
#include <QBuffer>
#include <QImageReader>
#include <QPalette>

#include "design_kit/fonts.h"
#include "design_kit/icons.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"

namespace design_kit {

void initialize(QApplication& app) {
    ensureIconTheme();
    // The interface is dark throughout; the palette gives widgets that draw with the platform
    // style (text fields, menus, dialogs) the same ground.
    QPalette palette;
    const QColor text = DS::textActive();
    palette.setColor(QPalette::Window, color::base());
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, DS::bgInput());
    palette.setColor(QPalette::AlternateBase, DS::bgSurface());
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, DS::bgSurface());
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, color::accent());
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, QColor::fromRgbF(0.17f, 0.17f, 0.18f));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, DS::textPlaceholder());
    palette.setColor(QPalette::Link, color::accent());
    palette.setColor(QPalette::Disabled, QPalette::WindowText, color::textTertiary());
    palette.setColor(QPalette::Disabled, QPalette::Text, color::textTertiary());
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, color::textTertiary());
    app.setPalette(palette);
    app.setFont(korvelFont(13, FontWeight::regular));
}

void loadImageFormats() {
    // Before its own readers, a reader asks every plugin whether it reads the format named.
    QBuffer nothing;
    QImageReader reader(&nothing, "png");
    reader.canRead();
}

}  // namespace design_kit

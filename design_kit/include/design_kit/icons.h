#pragma once
// Symbols: the design names images of a platform symbol set ("folder.fill"). One map turns
// each name into a freedesktop icon name served by the icon theme; a name the theme lacks is
// drawn by the kit, so a symbol is never missing.
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace design_kit {

// The freedesktop icon name of a symbol, empty when the map has none.
QString freedesktopIconName(const QString& symbol);
// Every symbol the map knows.
QStringList mappedSymbols();
// Whether the kit draws a glyph of its own for the symbol.
bool hasDrawnGlyph(const QString& symbol);

// The symbol at `size` points in `color`, for a device pixel ratio. Each picture is rendered
// once (the themed ones from SVG) and shared by later requests for the same one.
QPixmap symbolPixmap(const QString& symbol, double size, const QColor& color,
                     double devicePixelRatio = 1.0);
// The same picture rendered afresh, sharing nothing with earlier requests.
QPixmap renderSymbolPixmap(const QString& symbol, double size, const QColor& color,
                           double devicePixelRatio = 1.0);
// The kit's drawn glyph of the symbol, whatever the theme has (crisper at tiny sizes).
QPixmap drawnSymbolPixmap(const QString& symbol, double size, const QColor& color,
                          double devicePixelRatio = 1.0);
// An icon of the symbol in `color` (a themed icon recoloured, or the drawn glyph), with its
// picture at one and at two device pixels per point; each is rendered when first shown.
QIcon symbolIcon(const QString& symbol, const QColor& color, double size = 16);

// Sets the icon theme fallback (Adwaita) so that symbols resolve on any desktop.
void ensureIconTheme();

}  // namespace design_kit

#include "design_kit/icons.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

namespace design_kit {

namespace {

// Symbols whose meaning a freedesktop icon carries; the others are drawn by the kit.
const QHash<QString, QString>& iconMap() {
    static const QHash<QString, QString> map{
        {"xmark", "window-close-symbolic"},
        {"minus", "list-remove-symbolic"},
        {"plus", "list-add-symbolic"},
        {"arrow.up.left.and.arrow.down.right", "view-fullscreen-symbolic"},
        {"folder", "folder-symbolic"},
        {"folder.badge.plus", "folder-new-symbolic"},
        {"folder.fill.badge.plus", "folder-new-symbolic"},
        {"exclamationmark.triangle.fill", "dialog-warning-symbolic"},
        {"exclamationmark.triangle", "dialog-warning-symbolic"},
        {"sidebar.leading", "sidebar-show-symbolic"},
        {"sidebar.right", "sidebar-show-right-symbolic"},
        {"arrow.clockwise", "view-refresh-symbolic"},
        {"arrow.counterclockwise", "edit-undo-symbolic"},
        {"arrow.uturn.backward.circle", "edit-undo-symbolic"},
        {"arrow.triangle.2.circlepath", "emblem-synchronizing-symbolic"},
        {"play.fill", "media-playback-start-symbolic"},
        {"pause.fill", "media-playback-pause-symbolic"},
        {"stop.fill", "media-playback-stop-symbolic"},
        {"repeat.circle.fill", "media-playlist-repeat-symbolic"},
        {"speaker.wave.3.fill", "audio-volume-high-symbolic"},
        {"speaker.wave.3", "audio-volume-high-symbolic"},
        {"speaker.wave.2.fill", "audio-volume-medium-symbolic"},
        {"speaker.wave.2", "audio-volume-medium-symbolic"},
        {"speaker.slash", "audio-volume-muted-symbolic"},
        {"headphones.circle.fill", "audio-headphones-symbolic"},
        {"headphones", "audio-headphones-symbolic"},
        {"music.note", "audio-x-generic-symbolic"},
        {"video.fill", "camera-video-symbolic"},
        {"film.fill", "video-x-generic-symbolic"},
        {"lock.fill", "changes-prevent-symbolic"},
        {"square.and.arrow.up", "document-send-symbolic"},
        {"square.and.arrow.down", "document-save-symbolic"},
        {"tray.and.arrow.down.fill", "document-save-symbolic"},
        {"doc.text", "text-x-generic-symbolic"},
        {"gearshape.2", "emblem-system-symbolic"},
        {"gearshape", "emblem-system-symbolic"},
        {"envelope.badge", "mail-unread-symbolic"},
        {"bookmark.fill", "starred-symbolic"},
        {"pin.fill", "find-location-symbolic"},
        {"network.slash", "network-offline-symbolic"},
        {"clock.fill", "document-open-recent-symbolic"},
        {"eye.slash.fill", "view-conceal-symbolic"},
        {"rectangle.stack", "view-dual-symbolic"},
        {"rectangle.stack.fill", "view-dual-symbolic"},
        {"ellipsis", "view-more-symbolic"},
        {"paintpalette", "preferences-color-symbolic"},
        {"textformat", "font-x-generic-symbolic"},
        {"square.grid.2x2", "view-grid-symbolic"},
        {"hand.point.up.fill", "input-mouse-symbolic"},
        {"trash.fill", "user-trash-symbolic"},
        {"trash", "user-trash-symbolic"},
        {"plus.magnifyingglass", "zoom-in-symbolic"},
        {"minus.magnifyingglass", "zoom-out-symbolic"},
        {"magnifyingglass", "edit-find-symbolic"},
        {"forward.fill", "media-seek-forward-symbolic"},
        {"backward.fill", "media-seek-backward-symbolic"},
        {"forward.frame.fill", "media-skip-forward-symbolic"},
        {"backward.frame.fill", "media-skip-backward-symbolic"},
        {"antenna.radiowaves.left.and.right", "network-wireless-symbolic"},
        {"link.circle.fill", "insert-link-symbolic"},
        {"list.bullet.rectangle", "view-list-bullet-symbolic"},
        {"music.note.list", "view-list-bullet-symbolic"},
        {"arrow.right", "go-next-symbolic"},
        {"eye.fill", "view-reveal-symbolic"},
        {"text.bubble", "chat-message-new-symbolic"},
        {"speaker.wave.2.bubble", "chat-message-new-symbolic"},
        {"speaker.slash.fill", "audio-volume-muted-symbolic"},
        {"tray.fill", "document-save-symbolic"},
        {"film.stack", "video-x-generic-symbolic"},
        {"arrow.down.right.and.arrow.up.left", "view-restore-symbolic"},
        {"display", "video-display-symbolic"},
        {"arrow.counterclockwise.circle", "edit-undo-symbolic"},
        {"dot.circle.viewfinder", "camera-photo-symbolic"},
        {"person.crop.square.filled.and.at.rectangle", "avatar-default-symbolic"},
        {"arrow.triangle.turn.up.right.diamond", "go-jump-symbolic"},
        {"doc", "text-x-generic-symbolic"},
        {"keyboard", "input-keyboard-symbolic"},
        {"checkmark.shield", "security-high-symbolic"},
        {"chart.bar", "x-office-spreadsheet-symbolic"},
        {"paperplane", "mail-send-symbolic"},
        {"exclamationmark.circle.fill", "dialog-warning-symbolic"},
        // The results table's cells and toolbar.
        {"infinity", "insert-link-symbolic"},
        {"tortoise.fill", "power-profile-power-saver-symbolic"},
        {"sparkles", "weather-clear-symbolic"},
        {"tablecells", "x-office-spreadsheet-symbolic"},
        {"wand.and.stars", "applications-science-symbolic"},
        {"network", "network-workgroup-symbolic"},
    };
    return map;
}

// The kit's own glyphs, drawn in a 24 × 24 box with a 2-unit stroke.
enum class Glyph {
    none,
    xmark,
    checkmark,
    plus,
    minus,
    exclamation,
    info,
    expand,
    folder,
    film,
    waveform,
    circle,
    chevronDown,
    chevronRight,
    lock,
    play,
    pause,
    bolt,
};

Glyph glyphOf(const QString& base) {
    static const QHash<QString, Glyph> glyphs{
        {"xmark", Glyph::xmark},
        {"checkmark", Glyph::checkmark},
        {"plus", Glyph::plus},
        {"minus", Glyph::minus},
        {"exclamationmark", Glyph::exclamation},
        {"exclamationmark.triangle", Glyph::exclamation},
        {"info", Glyph::info},
        {"arrow.up.left.and.arrow.down.right", Glyph::expand},
        {"folder", Glyph::folder},
        {"film", Glyph::film},
        {"waveform", Glyph::waveform},
        {"waveform.path", Glyph::waveform},
        {"circle", Glyph::circle},
        {"chevron.down", Glyph::chevronDown},
        {"chevron.right", Glyph::chevronRight},
        {"lock", Glyph::lock},
        {"play", Glyph::play},
        {"pause", Glyph::pause},
        {"bolt", Glyph::bolt},
    };
    return glyphs.value(base, Glyph::none);
}

struct SymbolShape {
    QString base;
    bool fill = false;
    bool inCircle = false;
};

// "xmark.circle.fill" is the glyph xmark knocked out of a filled circle.
SymbolShape parseSymbol(const QString& symbol) {
    SymbolShape shape;
    QString name = symbol;
    if (name.endsWith(QLatin1String(".fill"))) {
        shape.fill = true;
        name.chop(5);
    }
    if (name != QLatin1String("circle") && name.endsWith(QLatin1String(".circle"))) {
        shape.inCircle = true;
        name.chop(7);
    }
    shape.base = name;
    return shape;
}

void drawGlyph(QPainter& p, Glyph glyph, bool fill) {
    QPainterPath path;
    switch (glyph) {
        case Glyph::xmark:
            p.drawLine(QPointF(6, 6), QPointF(18, 18));
            p.drawLine(QPointF(18, 6), QPointF(6, 18));
            return;
        case Glyph::checkmark:
            path.moveTo(5, 12.5);
            path.lineTo(10, 17.5);
            path.lineTo(19, 7);
            p.drawPath(path);
            return;
        case Glyph::plus:
            p.drawLine(QPointF(12, 5), QPointF(12, 19));
            p.drawLine(QPointF(5, 12), QPointF(19, 12));
            return;
        case Glyph::minus:
            p.drawLine(QPointF(5, 12), QPointF(19, 12));
            return;
        case Glyph::exclamation:
            p.drawLine(QPointF(12, 5), QPointF(12, 14));
            p.drawPoint(QPointF(12, 18.5));
            return;
        case Glyph::info:
            p.drawLine(QPointF(12, 10.5), QPointF(12, 18));
            p.drawPoint(QPointF(12, 6.5));
            return;
        case Glyph::expand:
            p.drawLine(QPointF(5, 5), QPointF(11, 11));
            p.drawLine(QPointF(13, 13), QPointF(19, 19));
            path.moveTo(5, 11);
            path.lineTo(5, 5);
            path.lineTo(11, 5);
            path.moveTo(13, 19);
            path.lineTo(19, 19);
            path.lineTo(19, 13);
            p.drawPath(path);
            return;
        case Glyph::folder:
            path.moveTo(3, 7);
            path.lineTo(3, 19);
            path.lineTo(21, 19);
            path.lineTo(21, 8.5);
            path.lineTo(11.5, 8.5);
            path.lineTo(9.5, 5.5);
            path.lineTo(3, 5.5);
            path.closeSubpath();
            if (fill) p.setBrush(p.pen().color());
            p.drawPath(path);
            return;
        case Glyph::film: {
            const QRectF body(4, 3, 16, 18);
            if (fill) p.setBrush(p.pen().color());
            p.drawRoundedRect(body, 2, 2);
            p.setBrush(Qt::NoBrush);
            p.drawLine(QPointF(8, 3), QPointF(8, 21));
            p.drawLine(QPointF(16, 3), QPointF(16, 21));
            for (double y : {7.0, 12.0, 17.0}) {
                p.drawLine(QPointF(4, y), QPointF(8, y));
                p.drawLine(QPointF(16, y), QPointF(20, y));
            }
            return;
        }
        case Glyph::waveform: {
            const double heights[] = {4, 10, 16, 8, 13, 6, 3};
            for (int i = 0; i < 7; ++i) {
                const double x = 3 + i * 3;
                p.drawLine(QPointF(x, 12 - heights[i] / 2), QPointF(x, 12 + heights[i] / 2));
            }
            return;
        }
        case Glyph::circle:
            if (fill) p.setBrush(p.pen().color());
            p.drawEllipse(QPointF(12, 12), 9, 9);
            return;
        case Glyph::chevronDown:
            path.moveTo(6, 9);
            path.lineTo(12, 15);
            path.lineTo(18, 9);
            p.drawPath(path);
            return;
        case Glyph::chevronRight:
            path.moveTo(9, 6);
            path.lineTo(15, 12);
            path.lineTo(9, 18);
            p.drawPath(path);
            return;
        case Glyph::lock:
            p.drawArc(QRectF(8, 3, 8, 10), 0, 180 * 16);
            p.drawLine(QPointF(8, 8), QPointF(8, 11));
            p.drawLine(QPointF(16, 8), QPointF(16, 11));
            p.setBrush(p.pen().color());
            p.drawRoundedRect(QRectF(5.5, 11, 13, 9.5), 2, 2);
            return;
        case Glyph::play:
            path.moveTo(7, 5);
            path.lineTo(19, 12);
            path.lineTo(7, 19);
            path.closeSubpath();
            p.setBrush(p.pen().color());
            p.drawPath(path);
            return;
        case Glyph::pause:
            p.setBrush(p.pen().color());
            p.drawRect(QRectF(7, 5, 3, 14));
            p.drawRect(QRectF(14, 5, 3, 14));
            return;
        case Glyph::bolt:
            path.moveTo(14, 2);
            path.lineTo(5, 13.5);
            path.lineTo(11.5, 13.5);
            path.lineTo(10, 22);
            path.lineTo(19, 10.5);
            path.lineTo(12.5, 10.5);
            path.closeSubpath();
            if (fill) p.setBrush(p.pen().color());
            p.drawPath(path);
            return;
        case Glyph::none:
            // An unknown symbol still shows something: a small rounded square with a dot.
            p.drawRoundedRect(QRectF(5, 5, 14, 14), 3, 3);
            p.setBrush(p.pen().color());
            p.drawEllipse(QPointF(12, 12), 1.5, 1.5);
            return;
    }
}

QPixmap drawnPixmap(const QString& symbol, int pixels, const QColor& color) {
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(pixels / 24.0, pixels / 24.0);
    // Strokes stay at least about a pixel wide when the glyph is tiny (the window buttons').
    const double stroke = std::max(2.0, 1.3 * 24.0 / pixels);
    QPen pen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const SymbolShape shape = parseSymbol(symbol);
    const Glyph glyph = glyphOf(shape.base);
    if (shape.inCircle) {
        if (shape.fill) {
            // The glyph is cut out of the filled disc.
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawEllipse(QPointF(12, 12), 11, 11);
            p.setCompositionMode(QPainter::CompositionMode_Clear);
            p.setPen(QPen(Qt::black, stroke * 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.translate(12, 12);
            p.scale(0.62, 0.62);
            p.translate(-12, -12);
            drawGlyph(p, glyph, false);
        } else {
            p.setPen(pen);
            p.drawEllipse(QPointF(12, 12), 10, 10);
            p.translate(12, 12);
            p.scale(0.6, 0.6);
            p.translate(-12, -12);
            p.setPen(QPen(color, stroke * 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            drawGlyph(p, glyph, false);
        }
    } else {
        p.setPen(pen);
        drawGlyph(p, glyph, shape.fill);
    }
    return pixmap;
}

}  // namespace

QString freedesktopIconName(const QString& symbol) { return iconMap().value(symbol); }

QStringList mappedSymbols() { return iconMap().keys(); }

bool hasDrawnGlyph(const QString& symbol) {
    return glyphOf(parseSymbol(symbol).base) != Glyph::none;
}

QPixmap symbolPixmap(const QString& symbol, double size, const QColor& color,
                     double devicePixelRatio) {
    // The window asks for the same few symbols many times while it is built (every drop zone,
    // every header button, each at two pixel ratios); rendering each from its SVG only once
    // takes most of the icon work off the first paint. Pictures are shared copy-on-write, so a
    // caller that paints on its copy leaves the stored one as it was.
    struct Key {
        QString symbol;
        double size;
        QRgba64 color;
        double devicePixelRatio;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const {
            return qHashMulti(0, key.symbol, key.size, quint64(key.color), key.devicePixelRatio);
        }
    };
    static std::unordered_map<Key, QPixmap, KeyHash> rendered;
    // Sizes and colours come from the design's tokens, so the set stays small; a bound keeps an
    // unusual caller (a size per zoom step) from growing it without end.
    constexpr size_t kMostPictures = 512;
    Key key{symbol, size, color.rgba64(), devicePixelRatio};
    if (const auto found = rendered.find(key); found != rendered.end()) return found->second;
    if (rendered.size() >= kMostPictures) rendered.clear();
    QPixmap pixmap = renderSymbolPixmap(symbol, size, color, devicePixelRatio);
    rendered.emplace(std::move(key), pixmap);
    return pixmap;
}

QPixmap renderSymbolPixmap(const QString& symbol, double size, const QColor& color,
                           double devicePixelRatio) {
    const int pixels = std::max(1, static_cast<int>(std::lround(size * devicePixelRatio)));
    QPixmap pixmap;
    const QString name = freedesktopIconName(symbol);
    if (!name.isEmpty()) {
        ensureIconTheme();
        const QIcon themed = QIcon::fromTheme(name);
        if (!themed.isNull()) {
            const QPixmap source = themed.pixmap(QSize(pixels, pixels), 1.0);
            if (!source.isNull()) {
                // Symbolic icons are single-colour shapes: recolour them to the foreground.
                pixmap = QPixmap(pixels, pixels);
                pixmap.fill(Qt::transparent);
                QPainter p(&pixmap);
                p.drawPixmap(QRect(0, 0, pixels, pixels), source);
                p.setCompositionMode(QPainter::CompositionMode_SourceIn);
                p.fillRect(pixmap.rect(), color);
            }
        }
    }
    if (pixmap.isNull()) pixmap = drawnPixmap(symbol, pixels, color);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QPixmap drawnSymbolPixmap(const QString& symbol, double size, const QColor& color,
                          double devicePixelRatio) {
    const int pixels = std::max(1, static_cast<int>(std::lround(size * devicePixelRatio)));
    QPixmap pixmap = drawnPixmap(symbol, pixels, color);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

namespace {

// A symbol's icon holds its picture at one and at two device pixels per point, and answers as an
// icon holding both would: at a ratio up to 1 with the first, above it with the second. Each is
// rendered when first asked for, so that an icon only shown at one ratio (or not yet shown)
// never renders the other. A picture is answered by an ordinary icon holding it alone.
class SymbolIconEngine final : public QIconEngine {
  public:
    SymbolIconEngine(QString symbol, QColor color, double size)
        : symbol_(std::move(symbol)), color_(std::move(color)), size_(size) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        if (added_) {
            // Asked through the held icon at the same ratio: the size back in points.
            if (scale <= 1.0) return all().pixmap(size, 1.0, mode, state);
            return all().pixmap(QSize(qRound(size.width() / scale), qRound(size.height() / scale)), scale, mode, state);
        }
        // Ratio 1 for the held icon: its engine answers exactly this size from its one picture.
        return held(scale > 1.0 ? 2.0 : 1.0).pixmap(size, 1.0, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        if (added_) return all().actualSize(size, mode, state);
        // The first picture's size, scaled down into `size` when larger; nothing rendered.
        const int pixels = pixelsAt(1.0);
        QSize actual(pixels, pixels);
        if (actual.width() > size.width() || actual.height() > size.height())
            actual.scale(size, Qt::KeepAspectRatio);
        return actual;
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        // The picture for the rectangle in device pixels, drawn into it.
        const QPaintDevice* device = painter->device();
        const qreal ratio = device != nullptr ? device->devicePixelRatio() : qApp->devicePixelRatio();
        painter->drawPixmap(rect, scaledPixmap(rect.size() * ratio, mode, state, ratio));
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        if (added_) return all().availableSizes(mode, state);
        if (mode != QIcon::Normal || state != QIcon::Off) return {};
        return {QSize(pixelsAt(1.0), pixelsAt(1.0)), QSize(pixelsAt(2.0), pixelsAt(2.0))};
    }
    QString key() const override { return QStringLiteral("KorvelSymbol"); }
    QIconEngine* clone() const override { return new SymbolIconEngine(*this); }
    bool isNull() override { return false; }
    // Pictures a caller adds join both of the symbol's in an ordinary icon that answers from then on.
    void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override {
        all().addPixmap(pixmap, mode, state);
        added_ = true;
    }
    void addFile(const QString& file, const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        all().addFile(file, size, mode, state);
        added_ = true;
    }
    void virtual_hook(int id, void* data) override {
        if (id == QIconEngine::ScaledPixmapHook) {
            auto& arg = *static_cast<QIconEngine::ScaledPixmapArgument*>(data);
            arg.pixmap = scaledPixmap(arg.size, arg.mode, arg.state, arg.scale);
            return;
        }
        QIconEngine::virtual_hook(id, data);
    }

  private:
    int pixelsAt(double ratio) const { return std::max(1, static_cast<int>(std::lround(size_ * ratio))); }
    QIcon& held(double ratio) {
        QIcon& icon = ratio > 1.0 ? two_ : one_;
        if (icon.isNull()) icon.addPixmap(symbolPixmap(symbol_, size_, color_, ratio));
        return icon;
    }
    QIcon& all() {
        if (all_.isNull()) {
            all_.addPixmap(symbolPixmap(symbol_, size_, color_, 1.0));
            all_.addPixmap(symbolPixmap(symbol_, size_, color_, 2.0));
        }
        return all_;
    }

    QString symbol_;
    QColor color_;
    double size_;
    QIcon one_;
    QIcon two_;
    QIcon all_;
    bool added_ = false;  // the caller added pictures besides the symbol's own
};

}  // namespace

QIcon symbolIcon(const QString& symbol, const QColor& color, double size) {
    return QIcon(new SymbolIconEngine(symbol, color, size));
}

void ensureIconTheme() {
    static const bool once = [] {
        // Without a desktop platform theme (the offscreen platform, a bare X server) Qt looks
        // for themes only in its resources; add the freedesktop locations.
        QStringList paths = QIcon::themeSearchPaths();
        const QStringList dataDirs =
            QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
        for (const QString& dir : dataDirs) {
            const QString icons = dir + QStringLiteral("/icons");
            if (!paths.contains(icons)) paths.append(icons);
        }
        QIcon::setThemeSearchPaths(paths);
        if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor")) {
            QIcon::setThemeName(QStringLiteral("Adwaita"));
        }
        QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    (void)once;
}

}  // namespace design_kit

#include "design_kit/theme.h"

#include <QSettings>

#include "design_kit/tokens.h"

namespace design_kit {

const AppearancePreset& AppearancePreset::deepBlack() {
    static const AppearancePreset p{"deepBlack", "Deep Black", 0.7, 0.05, "#000000", {}, {}};
    return p;
}

const AppearancePreset& AppearancePreset::soft() {
    static const AppearancePreset p{"soft", "Soft", 0.4, 0.05, "#000000", {}, {}};
    return p;
}

const AppearancePreset& AppearancePreset::tolvaneColors() {
    static const AppearancePreset p{
        "tolvaneColors",           "Tolvane Colors",         0.95, 0.0, "#0D0D0D",
        QStringLiteral("#121212"), QStringLiteral("#454545")};
    return p;
}

const std::vector<AppearancePreset>& AppearancePreset::builtIn() {
    static const std::vector<AppearancePreset> presets{deepBlack(), soft(), tolvaneColors()};
    return presets;
}

namespace DS {
namespace {
QColor grey(double white) { return QColor::fromRgbF(white, white, white); }

// The setting's text, else the fallback; a present but malformed value is black.
QColor settingColor(const QSettings& settings, const char* key, const QString& fallback) {
    const QVariant stored = settings.value(QLatin1String(key));
    const QString hex = stored.isValid() ? stored.toString() : fallback;
    return colorFromHex(hex).value_or(QColor(Qt::black));
}
}  // namespace

#define DESIGN_KIT_THEME(name, value)  \
    const QColor& name() {             \
        static const QColor c = value; \
        return c;                      \
    }
DESIGN_KIT_THEME(tolvaneSelection, colorFromHex(u"#454545").value_or(system_color::grey()))
DESIGN_KIT_THEME(accent, QColor::fromRgbF(0.95, 0.5, 0.15))
DESIGN_KIT_THEME(textActive, grey(0.9))
DESIGN_KIT_THEME(textInactive, grey(0.7))
DESIGN_KIT_THEME(textDescription, grey(0.4))
DESIGN_KIT_THEME(textPlaceholder, grey(0.35))
DESIGN_KIT_THEME(bgDropZone, grey(0.1))
DESIGN_KIT_THEME(bgInput, grey(0.13))
DESIGN_KIT_THEME(bgSurface, grey(0.135))
DESIGN_KIT_THEME(border, grey(0.25))
DESIGN_KIT_THEME(divider, grey(0.22))
DESIGN_KIT_THEME(statusOK, system_color::green())
DESIGN_KIT_THEME(statusWarning, system_color::yellow())
DESIGN_KIT_THEME(statusError, system_color::red())
#undef DESIGN_KIT_THEME

QColor tolvaneBase(const QSettings& settings) {
    return settingColor(settings, baseColorKey, AppearancePreset::tolvaneColors().baseColorHex);
}

QColor tolvaneSurface(const QSettings& settings) {
    return settingColor(settings, sidebarColorKey,
                        AppearancePreset::tolvaneColors().sidebarColorHex.value_or("#121212"));
}

QColor tolvaneBase() { return tolvaneBase(QSettings()); }
QColor tolvaneSurface() { return tolvaneSurface(QSettings()); }
}  // namespace DS

}  // namespace design_kit

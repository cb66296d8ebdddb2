#pragma once
// Appearance presets and the application's theme (`DS`): the theme's fixed colours and the two
// window colours that two settings may override.
#include <QColor>
#include <QString>
#include <optional>
#include <vector>

class QSettings;

namespace design_kit {

// A named window appearance. Carried as data: nothing lets the user choose one yet.
struct AppearancePreset {
    QString id;
    QString name;
    double baseDarkness = 0;
    double sidebarDarknessDelta = 0;
    QString baseColorHex;
    std::optional<QString> sidebarColorHex;
    std::optional<QString> selectionColorHex;

    bool operator==(const AppearancePreset&) const = default;

    static const AppearancePreset& deepBlack();
    static const AppearancePreset& soft();
    static const AppearancePreset& tolvaneColors();
    // deep black, soft, tolvane colours.
    static const std::vector<AppearancePreset>& builtIn();
};

// The application's theme. Greys are plain greys of the given white level.
namespace DS {
inline constexpr const char* baseColorKey = "korvelBaseColorHex";
inline constexpr const char* sidebarColorKey = "korvelSidebarColorHex";

const QColor& tolvaneSelection();  // #454545
const QColor& accent();            // 0.95, 0.5, 0.15
const QColor& textActive();        // grey 0.9
const QColor& textInactive();      // grey 0.7
const QColor& textDescription();   // grey 0.4
const QColor& textPlaceholder();   // grey 0.35
const QColor& bgDropZone();        // grey 0.1
const QColor& bgInput();           // grey 0.13
const QColor& bgSurface();         // grey 0.135
const QColor& border();            // grey 0.25
const QColor& divider();           // grey 0.22
const QColor& statusOK();          // system green
const QColor& statusWarning();     // system yellow
const QColor& statusError();       // system red

// Read at every call: the setting's hex colour, else the tolvane preset's; a stored value that
// is malformed gives black (it is not replaced by the preset).
QColor tolvaneBase(const QSettings& settings);
QColor tolvaneSurface(const QSettings& settings);
// The same from the application's default settings (QSettings()).
QColor tolvaneBase();
QColor tolvaneSurface();
}  // namespace DS

}  // namespace design_kit

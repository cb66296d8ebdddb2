#pragma once
// What the naming views share: the monospaced face in which names and counters are shown.
#include <QFont>
#include <QFontDatabase>
#include <QString>
#include <string>

namespace korvel::app {

// The design's monospaced Avenir Next is served by the system's fixed-pitch face.
inline QFont monospacedFont(double size) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Design points are device-independent pixels, as in the kit's faces.
    font.setPixelSize(qRound(size));
    return font;
}

inline QString qText(const std::string& text) { return QString::fromStdString(text); }

}  // namespace korvel::app

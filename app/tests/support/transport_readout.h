#pragma once
// The transport of a player or of the multicam page as a person reads it off the screen: the
// play/pause button's symbol as drawn, the playhead timecode and the shuttle label as painted.
#include <QString>
#include <QWidget>

#include "support/user_input.h"

namespace korvel::app::testing {

// The shown control under `page` whose accessible name is `name` (or starts with it, with
// `prefix`), or null.
inline QWidget* shownControlNamed(QWidget* page, const QString& name, bool prefix = false) {
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        if (!widget->isVisible()) continue;
        const QString shown = accessibleName(widget);
        if (prefix ? shown.startsWith(name) : shown == name) return widget;
    }
    return nullptr;
}

// "play.fill" or "pause.fill", as the play/pause button draws it; empty when no such button
// shows or its picture is neither.
inline QString shownPlayPause(QWidget* page) {
    QWidget* button = shownControlNamed(page, QStringLiteral("Play / Pause"), true);
    return button ? shownSymbol(button, {QStringLiteral("play.fill"), QStringLiteral("pause.fill")}) : QString();
}

// The texts a readout draws, joined; empty when it is not shown.
inline QString paintedText(QWidget* readout) {
    if (!readout) return {};
    QString text;
    for (const auto& run : drawnTexts(readout)) text += run.text;
    return text;
}

// The playhead timecode as painted.
inline QString shownTimecode(QWidget* page) { return paintedText(shownControlNamed(page, QStringLiteral("Timecode"))); }
// The shuttle label (J/K/L state) as painted.
inline QString shownShuttle(QWidget* page) { return paintedText(shownControlNamed(page, QStringLiteral("Shuttle"))); }

}  // namespace korvel::app::testing

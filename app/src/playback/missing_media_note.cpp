#include "playback/missing_media_note.h"

#include <QEvent>
#include <QStringList>
#include <algorithm>

#include "design_kit/fonts.h"

namespace korvel::app {

namespace dk = design_kit;

std::optional<QString> missingMediaLine(MediaRole role, const std::filesystem::path& file) {
    if (!mediaFileGone(file)) return std::nullopt;
    return QStringLiteral("The %1 \u201c%2\u201d is missing from %3.")
        .arg(role == MediaRole::cameraFile ? QStringLiteral("camera file") : QStringLiteral("recording"),
             QString::fromStdString(file.filename().string()), QString::fromStdString(file.parent_path().string()));
}

QString missingMediaAdvice(qsizetype count) {
    return count == 1 ? QStringLiteral("Put it back, or scan its folder again.")
                      : QStringLiteral("Put them back, or scan their folders again.");
}

QString missingMediaText(const std::filesystem::path& cameraFile, const std::filesystem::path& recording) {
    QStringList lines;
    if (const auto line = missingMediaLine(MediaRole::cameraFile, cameraFile)) lines << *line;
    if (const auto line = missingMediaLine(MediaRole::recording, recording)) lines << *line;
    if (lines.isEmpty()) return {};
    lines << missingMediaAdvice(lines.size());
    return lines.join(QLatin1Char('\n'));
}

MissingMediaNote::MissingMediaNote(QWidget* over, int margin) : QLabel(over), margin_(margin) {
    setFont(dk::fontNamed("AvenirNext-DemiBold", 13));
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::PlainText);
    setContentsMargins(16, 12, 16, 12);
    setAutoFillBackground(true);
    QPalette notePalette = palette();
    notePalette.setColor(QPalette::WindowText, Qt::white);
    notePalette.setColor(QPalette::Window, QColor(0, 0, 0, 200));
    setPalette(notePalette);
    hide();
    // Placed by hand: the pages lay their own layers over the same widget with layouts of theirs.
    over->installEventFilter(this);
}

void MissingMediaNote::showFor(const std::filesystem::path& cameraFile, const std::filesystem::path& recording) {
    const QString note = missingMediaText(cameraFile, recording);
    if (!note.isEmpty()) {
        setText(note);
        setAccessibleName(note);
    }
    setVisible(!note.isEmpty());
    if (!note.isEmpty()) {
        place();
        raise();  // over what pages draw on the widget
    }
}

bool MissingMediaNote::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && !isHidden()) place();
    return QLabel::eventFilter(watched, event);
}

void MissingMediaNote::place() {
    const QRect room = parentWidget()->rect().adjusted(margin_, margin_, -margin_, -margin_);
    const int width = std::max(1, std::min(room.width(), 560));
    const int height = std::max(1, std::min(room.height(), heightForWidth(width)));
    QRect note(0, 0, width, height);
    note.moveCenter(room.center());
    setGeometry(note);
}

}  // namespace korvel::app

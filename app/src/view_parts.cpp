#include "view_parts.h"

#include <QLabel>

#include "design_kit/fonts.h"

namespace korvel::app {

QLabel* makeLabel(const QString& text, const char* face, double size, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(design_kit::fontNamed(QString::fromLatin1(face), size));
    design_kit::setForeground(label, color);
    return label;
}

QWidget* makePageHost(const QString& name, QWidget* parent) {
    auto* host = new QWidget(parent);
    host->setObjectName(name);
    host->setAccessibleName(name);
    return host;
}

}  // namespace korvel::app

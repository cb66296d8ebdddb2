#include "view_parts.h"

#include <QHBoxLayout>
#include <QLabel>

#include "design_kit/fonts.h"
#include "design_kit/tokens.h"

namespace korvel::app {

QLabel* makeLabel(const QString& text, const char* face, double size, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(design_kit::fontNamed(QString::fromLatin1(face), size));
    design_kit::setForeground(label, color);
    return label;
}

const korvel::SyncGroup* findGroup(const korvel::ImportController& controller, const std::optional<korvel::Uuid>& id) {
    if (!id) return nullptr;
    for (const korvel::SyncGroup& group : *controller.syncGroups)
        if (group.id == *id) return &group;
    return nullptr;
}

QLabel* makeLabel(const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFont(font);
    design_kit::setForeground(label, color);
    return label;
}

QWidget* makePageHost(const QString& name, QWidget* parent) {
    auto* host = new QWidget(parent);
    host->setObjectName(name);
    host->setAccessibleName(name);
    return host;
}

void fillBackground(QWidget* widget, const QColor& color) {
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
}

QWidget* makeInsetDivider(QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(12, 0, 12, 0);
    auto* line = new QWidget(holder);
    line->setFixedHeight(1);
    fillBackground(line, design_kit::color::divider());
    layout->addWidget(line);
    return holder;
}

}  // namespace korvel::app

#include "design_kit/glass_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "design_kit/icons.h"
#include "design_kit/painting.h"
#include "design_kit/status.h"
#include "design_kit/tokens.h"

namespace design_kit {

GlassSection::GlassSection(const QString& icon, const QString& title, QWidget* parent)
    : QWidget(parent), title_(title) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(title_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(8);

    // The header: symbol and title, both in the section-header style.
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->setContentsMargins(0, 0, 0, 0);
    auto* symbol = new QLabel(this);
    symbol->setPixmap(symbolPixmap(icon, 13, color::textSecondary(), devicePixelRatioF()));
    symbol->setFixedSize(13, 13);
    header->addWidget(symbol);
    header->addWidget(new SectionHeader(title_, this), 1);
    stack->addLayout(header);

    content_ = new QVBoxLayout;
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(8);
    stack->addLayout(content_);
}

void GlassSection::addContent(QWidget* widget) { content_->addWidget(widget); }

void GlassSection::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    fillRounded(painter, rect(), CornerRadius::card, color::cardFill());
    strokeRoundedInside(painter, rect(), CornerRadius::card, QColor::fromRgbF(1, 1, 1, 0.06f));
}

}  // namespace design_kit

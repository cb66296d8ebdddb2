#include "flow_layout.h"

#include <QWidget>
#include <algorithm>

namespace korvel::app {

FlowLayout::FlowLayout(int spacing, QWidget* parent) : QLayout(parent), gap_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* FlowLayout::itemAt(int index) const { return items_.value(index); }

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false).height(); }

QSize FlowLayout::sizeHint() const {
    // Ideally everything on one row.
    return arrange(QRect(0, 0, QWIDGETSIZE_MAX, 0), false);
}

QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : items_) size = size.expandedTo(item->sizeHint());
    return size;
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

QSize FlowLayout::arrange(const QRect& rect, bool place) const {
    const int available = rect.width();
    int x = 0, y = 0, rowHeight = 0, rowWidth = 0, widest = 0;
    bool rowEmpty = true;
    for (QLayoutItem* item : items_) {
        const QSize size = item->sizeHint();
        if (!rowEmpty && rowWidth + gap_ + size.width() > available) {
            y += rowHeight + gap_;
            x = 0;
            rowWidth = 0;
            rowHeight = 0;
            rowEmpty = true;
        }
        x = rowEmpty ? 0 : rowWidth + gap_;
        if (place) item->setGeometry(QRect(QPoint(rect.x() + x, rect.y() + y), size));
        rowWidth = x + size.width();
        rowHeight = std::max(rowHeight, size.height());
        widest = std::max(widest, rowWidth);
        rowEmpty = false;
    }
    return items_.isEmpty() ? QSize(0, 0) : QSize(widest, y + rowHeight);
}

}  // namespace korvel::app

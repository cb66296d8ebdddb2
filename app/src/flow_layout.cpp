#include "flow_layout.h"

#include <QWidget>
#include <algorithm>

namespace korvel::app {

FlowLayout::FlowLayout(int spacing, QWidget* parent) : QLayout(parent), gap_(spacing), lineGap_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

void FlowLayout::setLineSpacing(int spacing) {
    lineGap_ = spacing;
    invalidate();
}

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* FlowLayout::itemAt(int index) const { return items_.value(index); }

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    return arrange(QRect(0, 0, width - margins.left() - margins.right(), 0), false).height() + margins.top() +
           margins.bottom();
}

QSize FlowLayout::sizeHint() const {
    // Ideally everything on one row.
    const QMargins margins = contentsMargins();
    return arrange(QRect(0, 0, QWIDGETSIZE_MAX, 0), false).grownBy(margins);
}

QSize FlowLayout::minimumSize() const {
    QSize size(0, 0);
    for (const QLayoutItem* item : items_)
        if (!item->isEmpty()) size = size.expandedTo(item->sizeHint());
    return size.grownBy(contentsMargins());
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect.marginsRemoved(contentsMargins()), true);
}

QSize FlowLayout::arrange(const QRect& rect, bool place) const {
    const int available = rect.width();
    int y = 0, widest = 0;
    // Row by row: first which items fit on it, then (when placing) each centred on its height.
    qsizetype next = 0;
    bool any = false;
    while (next < items_.size()) {
        int rowWidth = 0, rowHeight = 0;
        qsizetype end = next;
        bool rowEmpty = true;
        for (; end < items_.size(); ++end) {
            if (items_[end]->isEmpty()) continue;
            const QSize size = items_[end]->sizeHint();
            if (!rowEmpty && rowWidth + gap_ + size.width() > available) break;
            rowWidth = rowEmpty ? size.width() : rowWidth + gap_ + size.width();
            rowHeight = std::max(rowHeight, size.height());
            rowEmpty = false;
        }
        if (rowEmpty) break;
        if (any) y += lineGap_;
        if (place) {
            int x = alignment() & Qt::AlignRight ? std::max(0, available - rowWidth) : 0;
            for (qsizetype i = next; i < end; ++i) {
                QLayoutItem* item = items_[i];
                if (item->isEmpty()) continue;
                const QSize size = item->sizeHint();
                item->setGeometry(QRect(QPoint(rect.x() + x, rect.y() + y + (rowHeight - size.height()) / 2), size));
                x += size.width() + gap_;
            }
        }
        widest = std::max(widest, rowWidth);
        y += rowHeight;
        any = true;
        next = end;
    }
    return any ? QSize(widest, y) : QSize(0, 0);
}

}  // namespace korvel::app

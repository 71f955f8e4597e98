#include "gui/util/FlowLayout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget* parent) : QLayout(parent) {}

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), true);
}

QSize FlowLayout::minimumSize() const {
    // As narrow as the widest item, one to a line.
    QSize size;
    for (const QLayoutItem* item : m_items)
        if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
    // Everything on one line.
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty()) continue;
        if (width > 0) width += spacing();
        width += item->sizeHint().width();
        height = qMax(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, false);
}

int FlowLayout::arrange(const QRect& rect, bool measureOnly) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int gap = qMax(0, spacing());
    QList<QLayoutItem*> line;
    int lineWidth = 0;
    int top = area.top();
    auto placeLine = [&] {
        int height = 0;
        for (const QLayoutItem* item : line) height = qMax(height, item->sizeHint().height());
        int x = area.left();
        for (QLayoutItem* item : line) {
            const QSize hint = item->sizeHint();
            const int width = qMin(hint.width(), area.width());
            if (!measureOnly)
                item->setGeometry(
                    QRect(x, top + (height - hint.height()) / 2, width, hint.height()));
            x += width + gap;
        }
        top += height + gap;
        line.clear();
        lineWidth = 0;
    };
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) continue;
        const int width = item->sizeHint().width();
        if (!line.isEmpty() && lineWidth + gap + width > area.width()) placeLine();
        lineWidth += (line.isEmpty() ? 0 : gap) + width;
        line.append(item);
    }
    if (!line.isEmpty()) placeLine();
    const int used = top > area.top() ? top - gap - area.top() : 0;
    const QMargins m = contentsMargins();
    return used + m.top() + m.bottom();
}

#include "gui/util/WindowArrangement.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <cmath>

namespace windowarrangement {

namespace {

const char kDefaultSize[] = "defaultScreenSize";
const char kBackdrop[] = "areaBackdrop";

// The windows to arrange, in the order they were opened; a maximized one is shown normal.
QList<QMdiSubWindow*> arranged(QMdiArea* area) {
    QList<QMdiSubWindow*> out;
    for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::CreationOrder)) {
        if (sub->isHidden() || sub->isMinimized() || sub->property(kBackdrop).toBool()) continue;
        if (sub->isMaximized()) sub->showNormal();
        out << sub;
    }
    return out;
}

// The frame around a screen: its title bar and borders.
QSize frameOf(const QMdiSubWindow* sub) {
    return sub->widget() ? sub->size() - sub->widget()->size() : QSize();
}

int titleBarHeight(const QMdiSubWindow* sub) {
    if (sub->widget() && sub->widget()->y() > 0) return sub->widget()->y();
    return sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub);
}

}  // namespace

void rememberDefaultSize(QMdiSubWindow* sub, const QSize& screenSize) {
    sub->setProperty(kDefaultSize, screenSize);
}

void markAsBackdrop(QMdiSubWindow* sub) {
    sub->setProperty(kBackdrop, true);
}

void cascade(QMdiArea* area) {
    QMdiSubWindow* active = area->activeSubWindow();
    QList<QMdiSubWindow*> subs = arranged(area);
    // The active window ends on top.
    if (subs.removeOne(active)) subs << active;
    const QSize room = area->viewport()->size();
    for (int i = 0; i < subs.size(); ++i) {
        QMdiSubWindow* sub = subs.at(i);
        // Each one a title bar further in; after a third of the area's height, back to the top.
        const int step = qMax(1, titleBarHeight(sub));
        const int offset = i % qMax(1, room.height() / 3 / step) * step;
        const QPoint at(offset, offset);
        QSize size = sub->property(kDefaultSize).toSize();
        size = size.isValid() ? size + frameOf(sub) : sub->sizeHint();
        size = size.boundedTo(QSize(room.width() - at.x(), room.height() - at.y()));
        sub->setGeometry(QRect(at, size));
        sub->raise();
    }
    if (active) area->setActiveSubWindow(active);
}

void tile(QMdiArea* area) {
    const QList<QMdiSubWindow*> subs = arranged(area);
    const int n = int(subs.size());
    if (n == 0) return;
    const QSize room = area->viewport()->size();
    const int columns = int(std::ceil(std::sqrt(double(n))));
    const int rows = (n + columns - 1) / columns;
    for (int i = 0; i < n; ++i) {
        const int row = i / columns;
        const int column = i % columns;
        // A last row with fewer windows shares the whole width among them.
        const int inRow = row == rows - 1 ? n - row * columns : columns;
        const int left = room.width() * column / inRow;
        const int right = room.width() * (column + 1) / inRow;
        const int top = room.height() * row / rows;
        const int bottom = room.height() * (row + 1) / rows;
        subs.at(i)->setGeometry(QRect(left, top, right - left, bottom - top));
    }
}

}  // namespace windowarrangement

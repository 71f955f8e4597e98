#include "gui/util/WindowFit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QWidget>

int captionWidth(const QString& caption) {
    // Title bars are drawn by the window manager; its font is usually the desktop's, a little
    // bolder, so the measure is the application font made bold.
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    // Icon, three buttons and the frame: about seven lines of text tall.
    return metrics.horizontalAdvance(caption) + metrics.height() * 7;
}

void fitCaption(QWidget* window) {
    const int wanted = captionWidth(window->windowTitle());
    if (window->minimumWidth() < wanted) window->setMinimumWidth(wanted);
    if (window->width() < wanted) window->resize(wanted, window->height());
}

void fitCaption(QMessageBox& box) {
    // A minimum width is overruled by the box's own sizing; a row of that width is not.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    const QMargins margins = grid->contentsMargins();
    const int wanted = captionWidth(box.windowTitle()) - margins.left() - margins.right();
    grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

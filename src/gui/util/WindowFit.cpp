#include "gui/util/WindowFit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QWidget>

void fitCaption(QWidget* window) {
    // Title bars are drawn by the window manager; its font is usually the desktop's, a little
    // bolder, so the measure is the application font made bold.
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int text = metrics.horizontalAdvance(window->windowTitle());
    // Icon, three buttons and the frame: about seven lines of text tall.
    const int decoration = metrics.height() * 7;
    const int wanted = text + decoration;
    if (window->minimumWidth() < wanted) window->setMinimumWidth(wanted);
    if (window->width() < wanted) window->resize(wanted, window->height());
}

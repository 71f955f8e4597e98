#pragma once

class QMessageBox;
class QString;
class QWidget;

// The width a top-level window needs for the whole of `caption` in its title bar.
int captionWidth(const QString& caption);

// Widens a top-level window so that the window manager can show its whole caption next to the
// icon and the title-bar buttons.
void fitCaption(QWidget* window);

// The same for a message box, which computes its own size when it shows.
void fitCaption(QMessageBox& box);

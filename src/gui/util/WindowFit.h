#pragma once

class QWidget;

// Widens a top-level window so that the window manager can show its whole caption next to the
// icon and the title-bar buttons.
void fitCaption(QWidget* window);

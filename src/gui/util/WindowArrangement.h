#pragma once

#include <QSize>

class QMdiArea;
class QMdiSubWindow;

// "层叠" and "平铺" of a main window's work area. Each keeps every window inside the area at a
// size it can be used at: a cascaded window at its own default size, or the largest that fits
// from where it is placed; a tile at its share of the area. The area's backdrop (the home
// screen, kept behind the others and as large as the area) stays as it is.
namespace windowarrangement {

void cascade(QMdiArea* area);
void tile(QMdiArea* area);

// The size a screen opens at before it is fitted to the area, remembered for cascade().
void rememberDefaultSize(QMdiSubWindow* sub, const QSize& screenSize);
void markAsBackdrop(QMdiSubWindow* sub);

}  // namespace windowarrangement

#pragma once

#include <QDateTime>
#include <QString>

#include "util/Helpers.h"

class QMdiArea;
class QMdiSubWindow;
class QWidget;

// Appends "-" and the product title to the caption of every top-level window and MDI child
// whose caption does not contain it yet.
void SetFormCaptions();

// The dynamic property that marks an input as required ("1") and, on a window, holds the record
// condition (" ID=" and the key).
inline constexpr char kTagProperty[] = "Tag";

// Visits the window's inputs in creation order; at the first one tagged "1" whose text is
// exactly empty shows "必填项,不允许为空!", focuses it and returns false.
bool CheckRequired(QWidget* window);

// Empties every text box, combo box and lookup combo of the window, unchecks check boxes and
// sets date-time pickers to the present moment.
void ClearInputs(QWidget* window, const QDateTime& now = QDateTime::currentDateTime());

// Places a list window at the top left of the main window's work area, as large as that area.
void FitToMainWindow(QWidget* window);

// Puts a screen into the main window's work area as a child that is deleted when closed and
// carries the screen's caption.
QMdiSubWindow* addChildWindow(QMdiArea* area, QWidget* screen);

// Closes a screen: its MDI frame when it sits in the main window, the window itself otherwise.
void closeScreen(QWidget* screen);

// Flag -1 keeps the window above all others, -2 returns it to the normal order.
void SetTopMost(QWidget* window, int flag);

// Design sizes are in twips (1/1440 inch); 15 twips make one pixel at 96 dots per inch.
constexpr int twips(int t) {
    return (t + 7) / 15;
}

#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <initializer_list>
#include <optional>

class QComboBox;
class QDateTimeEdit;
class QGridLayout;
class QHBoxLayout;
class QPushButton;
class QSlider;
class UsrCombo;
class QLabel;
class QLineEdit;
class QWidget;

// Small pieces the two rental windows are built from.
namespace rentalform {

// A caption label in front of `control` at (row, pair) of a two-pair grid; a disabled control
// gets a greyed label.
QLabel* addLabelled(QGridLayout* grid, int row, int pair, const QString& caption, QWidget* control);

QDateTimeEdit* newDateTimeEdit(QWidget* parent, const char* name);
QLineEdit* newLineEdit(QWidget* parent, const char* name, bool required = false);
// A required lookup combo over `source` (with its bound values).
UsrCombo* newLookup(QWidget* parent, const char* name, const QString& source,
                    const QVariantList& values = {});
// A required lookup of the plate of any car of the fleet.
UsrCombo* newPlateLookup(QWidget* parent, const char* name);
// A fuel gauge in eighths, 0–8, starting full, with its value shown beside it in `shown`
// (objectName `<name>Value`). The returned holder passes the focus on to the slider, so it can be
// a label's buddy.
QWidget* newFuelSlider(QWidget* parent, const char* name, QSlider** slider);
// "6/8" for a reading, "" for none.
QString fuelText(int eighths);

// The payment method (objectName `cboPayMethod`), empty until the clerk chooses one: no method
// is ever assumed.
QComboBox* newPaymentMethodCombo(QWidget* parent);

// A button that Enter in a box never presses.
QPushButton* newButton(QWidget* parent, const char* name, const QString& caption);
// The buttons along the window's bottom edge, right-aligned.
QHBoxLayout* buttonRow(std::initializer_list<QPushButton*> buttons);

// Shows `message`, puts the focus on the box it is about and returns false, for a save to stop.
bool refuse(QWidget* box, const QString& message);

// The explanation as the return window shows it: each line after a line break, so the box
// starts with an empty line.
QString explanationText(const QStringList& lines);

}  // namespace rentalform

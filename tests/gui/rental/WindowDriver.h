#pragma once

// Finds the rental windows' controls by name, the way the tests drive them.

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "gui/browse/UsrCombo.h"
#include "gui/support/Controls.h"

namespace rentaltest {

template <typename T>
T* child(QWidget& w, const char* name) {
    return controls::find<T>(&w, name);
}

template <typename T>
T* child(QWidget* w, const char* name) {
    return controls::find<T>(w, name);
}

inline QLineEdit* edit(QWidget& w, const char* name) {
    return child<QLineEdit>(w, name);
}
inline UsrCombo* lookup(QWidget& w, const char* name) {
    return child<UsrCombo>(w, name);
}
inline QDateTimeEdit* picker(QWidget& w, const char* name) {
    return child<QDateTimeEdit>(w, name);
}
inline void click(QWidget& w, const char* name) {
    controls::click(&w, name);
}

}  // namespace rentaltest

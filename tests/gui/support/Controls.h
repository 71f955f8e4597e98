#pragma once

// Finds a window's controls by objectName and reads or types their text, for every window test.

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "gui/util/LookupInput.h"

namespace controls {

template <typename T = QWidget>
T* find(QWidget* window, const QString& name) {
    T* c = window->findChild<T*>(name);
    if (!c) qWarning("no control %s", qPrintable(name));
    return c;
}

template <typename T = QWidget>
T* find(QWidget* window, const char* name) {
    return find<T>(window, QString::fromUtf8(name));
}

inline void type(QWidget* window, const QString& name, const QString& text) {
    QWidget* w = find(window, name);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
    else if (auto* c = qobject_cast<QComboBox*>(w))
        c->setEditText(text);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        p->setPlainText(text);
    else if (auto* l = qobject_cast<LookupInput*>(w))
        l->setText(text);
}

inline QString textOf(QWidget* window, const QString& name) {
    QWidget* w = find(window, name);
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return p->toPlainText();
    if (auto* l = qobject_cast<LookupInput*>(w)) return l->text();
    return QStringLiteral("<no such control>");
}

inline void click(QWidget* window, const char* name) {
    if (auto* b = find<QPushButton>(window, name)) b->click();
}

// The name of the control that holds the window's focus (a lookup combo for its inner box).
inline QString focused(QWidget* window) {
    for (QWidget* w = window->focusWidget(); w && w != window; w = w->parentWidget())
        if (w->parentWidget() == window) return w->objectName();
    return {};
}

}  // namespace controls

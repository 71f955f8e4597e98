#pragma once

// Finds a window's controls by objectName and reads or types their text, for every window test.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <algorithm>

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

// As an input method hands text over: to whatever holds the focus, a composition under way
// (`preedit`) or the text it commits.
inline void commitText(const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(QGuiApplication::focusObject(), &event);
}

// As the clerk types into the focused box: what a keyboard has as keys, the rest (Chinese,
// full-width digits) through the input method.
inline void typeAtFocus(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
        else
            commitText(QString(c));
    }
}

inline void composeText(const QString& preedit) {
    QInputMethodEvent event(preedit, {});
    QCoreApplication::sendEvent(QGuiApplication::focusObject(), &event);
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

// Presses a button's access key (Alt + `key`) as the clerk does: the focus stays where it is.
// False when the window could not be made active (access keys only reach an active window).
inline bool pressAccessKey(QWidget* window, Qt::Key key) {
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window)) return false;
    // Through the window system's path, where the shortcut map sees the key.
    QTest::keyClick(window->windowHandle(), key, Qt::AltModifier);
    // An access key animates the click: the button is released, and clicked, a moment later.
    const QList<QAbstractButton*> buttons = window->findChildren<QAbstractButton*>();
    return QTest::qWaitFor([&] {
        return std::none_of(buttons.begin(), buttons.end(),
                            [](QAbstractButton* b) { return b->isDown(); });
    });
}

// The name of the control that holds the window's focus (a lookup combo for its inner box).
inline QString focused(QWidget* window) {
    for (QWidget* w = window->focusWidget(); w && w != window; w = w->parentWidget())
        if (w->parentWidget() == window) return w->objectName();
    return {};
}

}  // namespace controls

#pragma once

#include <QDateTimeEdit>

// The date-time picker of every window: shows "yyyy-MM-dd HH:mm:ss" with a calendar, and takes
// what a clerk types from its first section on ("2026-12-25 09:00", "2026-12-25 9:00:00",
// "12-25 9:00" for this year, or "2027" for a new year alone). A key that can lead to no
// date-time is refused where it is typed. Inside the shown date-time each section is chosen by
// click, and ":" (or "-", a blank) steps to the next one, leaving the one behind as it reads.
// Full-width digits and separators, typed or committed by an input method, count as their
// ASCII forms; modifier keys (Shift before ":") never end a typed entry.
class DateTimeInput : public QDateTimeEdit {
    Q_OBJECT

public:
    explicit DateTimeInput(QWidget* parent = nullptr);

    // True while a typed text waits to be read (at Enter, Tab, a click or leaving the picker).
    bool isTyping() const { return m_typing; }

    QValidator::State validate(QString& text, int& pos) const override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void takeKey(QKeyEvent* event);
    bool startsAfresh() const;
    QDateTime typedValue() const;
    void showTyped();
    void followTyped();
    void finishTyping();

    QString m_typed;
    QDateTime m_before;  // the value when the typing began
    bool m_typing = false;
    bool m_applying = false;
    bool m_stepped = false;  // the last digit filled its section and moved on by itself
};

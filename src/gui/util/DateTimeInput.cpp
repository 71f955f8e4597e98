#include "gui/util/DateTimeInput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

#include "util/TypedDateTime.h"

namespace {

const QString kFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

bool isSeparator(const QString& key) {
    return key == QLatin1String(":") || key == QLatin1String("-") || key == QLatin1String(" ");
}

bool isDigit(const QString& key) {
    return key.size() == 1 && key.at(0) >= QLatin1Char('0') && key.at(0) <= QLatin1Char('9');
}

}  // namespace

DateTimeInput::DateTimeInput(QWidget* parent)
    : QDateTimeEdit(QDateTime::currentDateTime(), parent) {
    setDisplayFormat(kFormat);
    setCalendarPopup(true);
}

// Typing from the first section replaces the whole text; a later section is edited in place.
bool DateTimeInput::startsAfresh() const {
    const QLineEdit* edit = lineEdit();
    if (edit->hasSelectedText()) return edit->selectionStart() == 0;
    return edit->cursorPosition() == 0;
}

QValidator::State DateTimeInput::validate(QString& text, int& pos) const {
    // The picker's own check rewrites a text it reads, "9:00" as "09:00", under the clerk's keys.
    if (m_typing) return QValidator::Intermediate;
    return QDateTimeEdit::validate(text, pos);
}

void DateTimeInput::showTyped() {
    // The picker's own parsing would put its last value back over a text it cannot read yet.
    const QSignalBlocker quiet(lineEdit());
    lineEdit()->setText(m_typed);
    lineEdit()->setCursorPosition(int(m_typed.size()));
}

void DateTimeInput::finishTyping() {
    if (!m_typing) return;
    const QString typed = m_typed;
    m_typing = false;
    m_typed.clear();
    const QDateTime before = dateTime();
    QDateTime at;
    if (const auto read = readTypedDateTime(typed, QDate::currentDate().year())) {
        at = read->at;
    } else {
        // A beginning such as "2027" or "2027-01" keeps the rest of the shown date-time.
        const QString shown = before.toString(kFormat);
        if (typed.size() < shown.size())
            at = QDateTime::fromString(typed + shown.mid(typed.size()), kFormat);
    }
    {
        const QSignalBlocker quiet(lineEdit());
        lineEdit()->setText(before.toString(kFormat));
    }
    setDateTime(at.isValid() ? at : before);
    if (!at.isValid()) QApplication::beep();
}

void DateTimeInput::keyPressEvent(QKeyEvent* event) {
    const QString key = event->text();
    const bool plain = !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
    if (m_typing) {
        switch (event->key()) {
            case Qt::Key_Escape:
                m_typed.clear();
                finishTyping();
                event->accept();
                return;
            case Qt::Key_Backspace:
                m_typed.chop(1);
                showTyped();
                event->accept();
                return;
            default:
                break;
        }
        if (plain && !key.isEmpty() && key.at(0).isPrint()) {
            if (mayBecomeTypedDateTime(m_typed + key)) {
                m_typed += key;
                showTyped();
            } else {
                QApplication::beep();
            }
            event->accept();
            return;
        }
        finishTyping();
        QDateTimeEdit::keyPressEvent(event);
        return;
    }
    if (plain && isDigit(key) && startsAfresh()) {
        m_typing = true;
        m_typed = key;
        m_stepped = false;
        showTyped();
        event->accept();
        return;
    }
    if (plain && isSeparator(key)) {
        // After a section that filled up and moved on, the separator is already behind.
        if (!m_stepped) {
            const int next = currentSectionIndex() + 1;
            interpretText();
            if (next < sectionCount()) {
                setCurrentSectionIndex(next);
                setSelectedSection(currentSection());
            }
        }
        m_stepped = false;
        event->accept();
        return;
    }
    const int before = currentSectionIndex();
    QDateTimeEdit::keyPressEvent(event);
    m_stepped = plain && isDigit(key) && currentSectionIndex() != before;
}

void DateTimeInput::focusOutEvent(QFocusEvent* event) {
    finishTyping();
    QDateTimeEdit::focusOutEvent(event);
}

void DateTimeInput::mousePressEvent(QMouseEvent* event) {
    finishTyping();
    m_stepped = false;
    QDateTimeEdit::mousePressEvent(event);
}

void DateTimeInput::wheelEvent(QWheelEvent* event) {
    finishTyping();
    QDateTimeEdit::wheelEvent(event);
}

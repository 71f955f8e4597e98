#include "gui/util/DateTimeInput.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

#include "util/NumberText.h"
#include "util/TypedDateTime.h"

namespace {

const QString kFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

bool isSeparator(const QString& key) {
    return key == QLatin1String(":") || key == QLatin1String("-") || key == QLatin1String(" ");
}

bool isDigit(const QString& key) {
    return key.size() == 1 && key.at(0) >= QLatin1Char('0') && key.at(0) <= QLatin1Char('9');
}

// Keys that only change what the next key means: a real keyboard sends Shift before ":", and
// AltGr or an input method's own keys around others.
bool isModifierKey(int key) {
    switch (key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Meta:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Mode_switch:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_Multi_key:
        case Qt::Key_Codeinput:
        case Qt::Key_Hangul:
        case Qt::Key_Kanji:
        case Qt::Key_Zenkaku_Hankaku:
            return true;
        default:
            return false;
    }
}

// The key code a keyboard sends with an ASCII character, for a character typed otherwise.
int keyOf(QChar c) {
    const char16_t u = c.toUpper().unicode();
    return u >= 0x20 && u < 0x7f ? int(u) : int(Qt::Key_unknown);
}

}  // namespace

DateTimeInput::DateTimeInput(QWidget* parent)
    : QDateTimeEdit(QDateTime::currentDateTime(), parent) {
    setDisplayFormat(kFormat);
    setCalendarPopup(true);
    setAttribute(Qt::WA_InputMethodEnabled);
    // A value set from outside (a cleared form, a loaded record) ends the clerk's typing.
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (m_typing && !m_applying) {
            m_typing = false;
            m_typed.clear();
        }
    });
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

QDateTime DateTimeInput::typedValue() const {
    if (const auto read = readTypedDateTime(m_typed, QDate::currentDate().year())) return read->at;
    // Whole leading sections such as "2027" or "2027-01" keep the rest of the date-time they
    // replace; "2027-0" is no month yet.
    const QString shown = m_before.toString(kFormat);
    static const QList<qsizetype> sectionEnds{4, 7, 13, 16};
    if (!sectionEnds.contains(m_typed.size())) return QDateTime();
    return QDateTime::fromString(m_typed + shown.mid(m_typed.size()), kFormat);
}

// The value follows every readable text at once, as the picker's own typing does, so a save
// through its access key reads what is shown.
void DateTimeInput::followTyped() {
    const QDateTime at = typedValue();
    if (at.isValid() && at != dateTime()) {
        m_applying = true;
        setDateTime(at);
        m_applying = false;
    }
    showTyped();
}

void DateTimeInput::finishTyping() {
    if (!m_typing) return;
    const QDateTime at = typedValue();
    const bool refused = !at.isValid() && !m_typed.isEmpty();
    m_typing = false;
    m_typed.clear();
    {
        const QSignalBlocker quiet(lineEdit());
        lineEdit()->setText(dateTime().toString(kFormat));
    }
    setDateTime(at.isValid() ? at : m_before);
    if (refused) QApplication::beep();
}

void DateTimeInput::keyPressEvent(QKeyEvent* event) {
    // The key that follows is the one typed; a section that filled up stays stepped.
    if (isModifierKey(event->key())) {
        QDateTimeEdit::keyPressEvent(event);
        return;
    }
    const QString text = halfWidth(event->text());
    if (text == event->text()) {
        takeKey(event);
        return;
    }
    QKeyEvent ascii(event->type(), text.size() == 1 ? keyOf(text.at(0)) : event->key(),
                    event->modifiers(), text, event->isAutoRepeat(), ushort(event->count()));
    takeKey(&ascii);
    event->setAccepted(ascii.isAccepted());
}

bool DateTimeInput::event(QEvent* event) {
    // The picker's own event handling would give an input method's text to its line edit unread.
    if (event->type() == QEvent::InputMethod) {
        inputMethodEvent(static_cast<QInputMethodEvent*>(event));
        return true;
    }
    return QDateTimeEdit::event(event);
}

void DateTimeInput::inputMethodEvent(QInputMethodEvent* event) {
    // A composition under way is the input method's own; what it commits is typed, key by key.
    for (const QChar c : halfWidth(event->commitString())) {
        QKeyEvent key(QEvent::KeyPress, keyOf(c), Qt::NoModifier, QString(c));
        takeKey(&key);
    }
    event->accept();
}

void DateTimeInput::takeKey(QKeyEvent* event) {
    const QString key = event->text();
    const bool plain =
        !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier));
    if (m_typing) {
        switch (event->key()) {
            case Qt::Key_Escape:
                m_typed.clear();
                finishTyping();
                event->accept();
                return;
            case Qt::Key_Backspace:
                m_typed.chop(1);
                followTyped();
                event->accept();
                return;
            default:
                break;
        }
        if (plain && !key.isEmpty() && key.at(0).isPrint()) {
            if (mayBecomeTypedDateTime(m_typed + key)) {
                m_typed += key;
                followTyped();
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
        m_before = dateTime();
        m_stepped = false;
        followTyped();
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

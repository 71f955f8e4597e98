#include "gui/util/DateTimeInput.h"

#include <QKeyEvent>
#include <QLineEdit>

#include "util/TypedDateTime.h"

namespace {
const QString kFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
}

DateTimeInput::DateTimeInput(QWidget* parent)
    : QDateTimeEdit(QDateTime::currentDateTime(), parent) {
    setDisplayFormat(kFormat);
    setCalendarPopup(true);
}

QValidator::State DateTimeInput::validate(QString& text, int& pos) const {
    // The shown form is the picker's own; any other reading is the clerk's typing.
    if (QDateTime::fromString(text, kFormat).isValid()) return QDateTimeEdit::validate(text, pos);
    if (readTypedDateTime(text, QDate::currentDate().year())) return QValidator::Acceptable;
    return mayBecomeTypedDateTime(text) ? QValidator::Intermediate : QValidator::Invalid;
}

QDateTime DateTimeInput::dateTimeFromText(const QString& text) const {
    if (const auto typed = readTypedDateTime(text, QDate::currentDate().year())) return typed->at;
    return QDateTimeEdit::dateTimeFromText(text);
}

void DateTimeInput::keyPressEvent(QKeyEvent* event) {
    const QString key = event->text();
    const bool separator = key == QLatin1String(":") || key == QLatin1String("-") ||
                           key == QLatin1String(" ");
    QLineEdit* edit = lineEdit();
    // While a whole text is typed from the end the separator is part of it; inside a shown
    // date-time it steps to the next section.
    const bool typingAtEnd = !edit->hasSelectedText() &&
                             edit->cursorPosition() == edit->text().size() &&
                             !QDateTime::fromString(edit->text(), kFormat).isValid();
    if (!separator || typingAtEnd || event->modifiers() & ~Qt::ShiftModifier) {
        QDateTimeEdit::keyPressEvent(event);
        return;
    }
    const int next = currentSectionIndex() + 1;
    interpretText();
    if (next < sectionCount()) {
        setCurrentSectionIndex(next);
        setSelectedSection(currentSection());
    }
    event->accept();
}

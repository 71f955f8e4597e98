#include "util/TypedDateTime.h"

#include <QRegularExpression>

#include "util/NumberText.h"

std::optional<TypedDateTime> readTypedDateTime(const QString& text, int thisYear) {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*(?:(\d{4})[-/.])?(\d{1,2})[-/.](\d{1,2})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    const QRegularExpressionMatch m = pattern.match(halfWidth(text));
    if (!m.hasMatch()) return std::nullopt;
    const int year = m.capturedLength(1) ? m.captured(1).toInt() : thisYear;
    const QDate day(year, m.captured(2).toInt(), m.captured(3).toInt());
    if (!day.isValid()) return std::nullopt;
    TypedDateTime typed;
    typed.hasTime = m.capturedLength(4) > 0;
    typed.hasSeconds = m.capturedLength(6) > 0;
    QTime time(0, 0);
    if (typed.hasTime) {
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(),
                     typed.hasSeconds ? m.captured(6).toInt() : 0);
        if (!time.isValid()) return std::nullopt;
    }
    typed.at = QDateTime(day, time);
    return typed;
}

bool mayBecomeTypedDateTime(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*\d{0,4}(?:[-/.]\d{0,2}(?:[-/.]\d{0,2})?)?(?:\s+\d{0,2}(?::\d{0,2}(?::\d{0,2})?)?)?\s*$)"));
    return pattern.match(halfWidth(text)).hasMatch();
}

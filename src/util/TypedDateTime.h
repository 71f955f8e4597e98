#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// A moment as a clerk types it: "2026-12-25 09:00", "2026-12-25 9:00:00", "12-25 9:00" (the
// year left out is this year) or a date alone ("2026-12-25", midnight). "/" and "." separate a
// date as well as "-". Sections may lose their leading zeros. Full-width digits and separators
// ("２０２７－０１－０８　９：００") read as their ASCII forms.
struct TypedDateTime {
    QDateTime at;
    bool hasTime = false;
    bool hasSeconds = false;
};

std::optional<TypedDateTime> readTypedDateTime(const QString& text, int thisYear);

// True while `text` can still grow into a typed moment: refused keys are refused where typed.
bool mayBecomeTypedDateTime(const QString& text);

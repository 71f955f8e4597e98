#pragma once

#include <QDateTime>
#include <QString>

// The helpers every window shares that need no window themselves.

// The product title: the title of every message box and input box, appended to every caption.
QString AppTitle();
// The main window's own caption, before the title is appended.
QString appShortName();

// True when every character is one of "0123456789.-+" (the empty text included), in full width
// or not. Only the characters are checked: "1.2.3" passes; use parseNumber() for the value.
bool IsNumberText(const QString& text);

// The time-stamp contract number: yyyyMMddhhmmss, then the month and the second without a
// leading zero. 31 Dec 2008 23:59:59 gives 200812312359591259.
QString NewSerialNo(const QDateTime& now = QDateTime::currentDateTime());

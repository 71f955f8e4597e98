#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// A number in its shortest general text form: no thousands separator, no fixed decimals, at most
// 15 significant digits, so 0.85 * 300 reads "255" and not "254.99999999999997".
QString numberText(double value);

// `text` with the full-width forms a Chinese input method types ("３０００", "．", "：", "－",
// "／", the ideographic space) in their ASCII forms; every other character as it is.
QString halfWidth(const QString& text);

// The number a text box holds, typed in full width or not: blanks around it allowed, nothing
// else. "1-2", "1.2.3", "+" and
// "--" are no numbers, although IsNumberText lets their characters through.
std::optional<double> parseNumber(const QString& text);

// A count typed into a box (kilometres, points): digits alone, in full width or not, blanks
// around them allowed. A sign, a decimal point, anything else and the empty text are no count.
std::optional<qint64> countInput(const QString& text);

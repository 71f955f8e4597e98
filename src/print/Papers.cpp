#include "print/Papers.h"

#include <cmath>

qint64 centsOf(double amount) {
    return std::llround(amount * 100.0);
}

QString centsText(qint64 cents) {
    const qint64 whole = cents / 100;
    const qint64 part = std::llabs(cents % 100);
    const QString sign = cents < 0 && whole == 0 ? QStringLiteral("-") : QString();
    return sign + QString::number(whole) + QLatin1Char('.') +
           QStringLiteral("%1").arg(part, 2, 10, QLatin1Char('0'));
}

#include "util/NumberText.h"

#include <QRegularExpression>
#include <cmath>

QString numberText(double value) {
    if (value == 0.0) return QStringLiteral("0");  // also for -0
    return QString::number(value, 'g', 15);
}

QString halfWidth(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= 0xFF01 && u <= 0xFF5E)
            c = QChar(char16_t(u - 0xFEE0));
        else if (u == 0x3000)
            c = QLatin1Char(' ');
    }
    return out;
}

std::optional<double> parseNumber(const QString& text) {
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    const QString t = halfWidth(text).trimmed();
    if (!number.match(t).hasMatch()) return std::nullopt;
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

std::optional<qint64> countInput(const QString& text) {
    const QString t = halfWidth(text).trimmed();
    if (t.isEmpty()) return std::nullopt;
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    if (!ok) return std::nullopt;  // beyond what a count holds
    return n;
}

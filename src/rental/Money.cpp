#include "rental/Money.h"

#include <cmath>

#include "util/NumberText.h"

namespace {

// A factor is taken to six decimals, so 0.85 is exactly 85/100 and the product is rounded
// from integers, not from the binary double 0.84999999...
constexpr qint64 kFactorScale = 1000000;

qint64 roundedQuotient(qint64 numerator, qint64 denominator) {
    const qint64 half = denominator / 2;
    return numerator >= 0 ? (numerator + half) / denominator : -((-numerator + half) / denominator);
}

}  // namespace

Money Money::fromNumber(double value) {
    // Through the shortest decimal text, so 2679.6800000000003 and 0.285 round as written.
    return parse(numberText(value)).value_or(Money(qint64(std::llround(value * 100.0))));
}

std::optional<Money> Money::parse(const QString& text) {
    const std::optional<double> n = parseNumber(text.trimmed());
    if (!n || !std::isfinite(*n)) return std::nullopt;
    QString t = QString::number(*n, 'f', 6);
    const bool negative = t.startsWith(QLatin1Char('-'));
    if (negative) t.remove(0, 1);
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    bool ok = false;
    const qint64 whole = t.left(dot).toLongLong(&ok);
    if (!ok) return std::nullopt;
    const qint64 micros = t.mid(dot + 1).toLongLong(&ok);  // six digits
    if (!ok) return std::nullopt;
    const qint64 cents = whole * 100 + roundedQuotient(micros, 10000);
    return Money(negative ? -cents : cents);
}

QString Money::text() const {
    return numberText(toNumber());
}

QString Money::fixedText() const {
    const qint64 magnitude = m_cents < 0 ? -m_cents : m_cents;
    return QStringLiteral("%1%2.%3")
        .arg(m_cents < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

Money Money::times(double factor) const {
    const qint64 scaled = qint64(std::llround(factor * double(kFactorScale)));
    return Money(roundedQuotient(m_cents * scaled, kFactorScale));
}

std::optional<Money> amountInput(const QString& text) {
    if (text.trimmed().isEmpty()) return Money();
    const std::optional<Money> m = Money::parse(text);
    if (!m || *m < Money()) return std::nullopt;
    return m;
}

std::optional<double> quantityInput(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return 0.0;
    const std::optional<double> n = parseNumber(t);
    if (!n || *n < 0) return std::nullopt;
    return n;
}

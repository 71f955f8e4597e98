#include "rental/StoredAmount.h"

#include <cmath>
#include <limits>

#include "util/NumberText.h"

namespace {

constexpr qint64 kMicros = 1000000;  // per yuan; a factor is taken to as many decimals

// n / d rounded half away from zero; d > 0.
qint64 roundedQuotient(qint64 n, qint64 d) {
    const qint64 half = d / 2;
    return n >= 0 ? (n + half) / d : -((-n + half) / d);
}

// Millionths of a number, from its shortest decimal text, so that the binary double of 0.285 or
// 2679.6800000000003 counts as the decimal it stands for. Nothing when it does not fit.
std::optional<qint64> microsOf(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    QString t = QString::number(numberText(value).toDouble(), 'f', 6);
    const bool negative = t.startsWith(QLatin1Char('-'));
    if (negative) t.remove(0, 1);
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    bool ok = false;
    const qint64 whole = t.left(dot).toLongLong(&ok);
    if (!ok || whole > std::numeric_limits<qint64>::max() / kMicros - 1) return std::nullopt;
    const qint64 fraction = t.mid(dot + 1).toLongLong(&ok);  // six digits
    if (!ok) return std::nullopt;
    const qint64 micros = whole * kMicros + fraction;
    return negative ? -micros : micros;
}

}  // namespace

StoredAmount StoredAmount::fromNumber(double value) {
    if (const std::optional<qint64> micros = microsOf(value)) return StoredAmount(*micros);
    return StoredAmount(qint64(std::llround(value * double(kMicros))));
}

std::optional<StoredAmount> StoredAmount::parse(const QString& text) {
    const std::optional<double> n = parseNumber(text.trimmed());
    if (!n) return std::nullopt;
    const std::optional<qint64> micros = microsOf(*n);
    if (!micros) return std::nullopt;
    return StoredAmount(*micros);
}

std::optional<StoredAmount> StoredAmount::fromStored(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return std::nullopt;
    if (value.metaType().id() == QMetaType::QString) return parse(value.toString());
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok) return std::nullopt;
    const std::optional<qint64> micros = microsOf(d);
    if (!micros) return std::nullopt;
    return StoredAmount(*micros);
}

Money StoredAmount::rounded() const {
    return Money::fromCents(roundedQuotient(m_micros, kMicrosPerCent));
}

Money StoredAmount::times(double factor) const {
    const qint64 f = qint64(std::llround(factor * double(kMicros)));
    // cents = amount × f / 10^10, exact in 64 bits: the amount is split at the yuan, so no
    // partial product overflows for any amount or factor a shop uses.
    const bool negative = (m_micros < 0) != (f < 0);
    const qint64 a = m_micros < 0 ? -m_micros : m_micros;
    const qint64 b = f < 0 ? -f : f;
    const qint64 yuanTimesF = (a / kMicros) * b;  // in units of 10^-6 yuan
    const qint64 rest = (a % kMicros) * b;        // in units of 10^-12 yuan
    const qint64 wholeCents = yuanTimesF / kMicrosPerCent;
    const qint64 below = (yuanTimesF % kMicrosPerCent) * kMicros + rest;  // 10^-12 yuan
    const qint64 cents = wholeCents + roundedQuotient(below, kMicrosPerCent * kMicros);
    return Money::fromCents(negative ? -cents : cents);
}

QString StoredAmount::text() const {
    return numberText(double(m_micros) / double(kMicros));
}

QString StoredAmount::fixedText() const {
    if (isWholeCents()) return rounded().fixedText();
    const qint64 magnitude = m_micros < 0 ? -m_micros : m_micros;
    QString fraction = QStringLiteral("%1").arg(magnitude % kMicros, 6, 10, QLatin1Char('0'));
    while (fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
    return QStringLiteral("%1%2.%3")
        .arg(m_micros < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / kMicros)
        .arg(fraction);
}

std::optional<Money> moneyFromStored(const QVariant& value) {
    const std::optional<StoredAmount> amount = StoredAmount::fromStored(value);
    if (!amount) return std::nullopt;
    return amount->rounded();
}

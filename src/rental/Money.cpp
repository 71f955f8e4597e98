#include "rental/Money.h"

#include "rental/StoredAmount.h"
#include "util/NumberText.h"

Money Money::fromNumber(double value) {
    return StoredAmount::fromNumber(value).rounded();
}

std::optional<Money> Money::parse(const QString& text) {
    const std::optional<StoredAmount> amount = StoredAmount::parse(text);
    if (!amount) return std::nullopt;
    return amount->rounded();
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
    return StoredAmount::of(*this).times(factor);
}

QVariant sqlValue(const std::optional<Money>& amount) {
    return amount ? amount->sqlValue() : QVariant(QMetaType::fromType<double>());
}

bool isWholeCents(const QString& text) {
    const std::optional<double> n = parseNumber(text);
    if (!n) return false;
    // As written to 15 significant digits; an exponent means digits far below the cent (or an
    // amount no shop types).
    const QString t = numberText(*n);
    if (t.contains(QLatin1Char('e'))) return false;
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    return dot < 0 || t.size() - dot - 1 <= 2;
}

std::optional<Money> amountInput(const QString& text) {
    if (text.trimmed().isEmpty()) return Money();
    if (!isWholeCents(text)) return std::nullopt;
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

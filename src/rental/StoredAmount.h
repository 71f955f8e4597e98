#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <optional>

#include "rental/Money.h"

// An amount as a shop's database holds it: a tariff, a deposit or an hourly price, which older
// data may carry to more than the cent (188.885). It is kept exact to a millionth while it is
// multiplied and added, and becomes Money once, at the end, so 12.345 per hour for 4 hours is
// 49.38 and not 4 × 12.35.
class StoredAmount {
public:
    constexpr StoredAmount() = default;
    static constexpr StoredAmount of(Money m) { return StoredAmount(m.cents() * kMicrosPerCent); }
    // Through the shortest decimal text, so 188.88499999999999 is 188.885 as it was typed.
    static StoredAmount fromNumber(double value);
    // A typed or stored amount; nothing when the text is no number.
    static std::optional<StoredAmount> parse(const QString& text);
    // What an amount column gave back: a number, or the text a driver hands a decimal column
    // over as. Nothing for NULL or for a value that is no number.
    static std::optional<StoredAmount> fromStored(const QVariant& value);

    // Rounded to the cent, halves away from zero.
    Money rounded() const;
    // This amount times `factor` (a discount rate, a count of hours, taken to six decimals),
    // rounded to the cent once, from the exact product.
    Money times(double factor) const;
    // Whether the amount is whole cents (188.88, not 188.885).
    bool isWholeCents() const { return m_micros % kMicrosPerCent == 0; }

    // Shortest form: "12.345", "720", "0.5".
    QString text() const;
    // At least two decimals, as papers show a price: "20.00", "12.345".
    QString fixedText() const;

    constexpr StoredAmount operator+(StoredAmount o) const {
        return StoredAmount(m_micros + o.m_micros);
    }
    constexpr StoredAmount operator*(qint64 n) const { return StoredAmount(m_micros * n); }
    constexpr bool operator==(StoredAmount o) const { return m_micros == o.m_micros; }
    constexpr bool operator!=(StoredAmount o) const { return m_micros != o.m_micros; }

private:
    static constexpr qint64 kMicrosPerCent = 10000;
    constexpr explicit StoredAmount(qint64 micros) : m_micros(micros) {}
    qint64 m_micros = 0;
};

// An amount column read as Money, rounded once, here. Nothing for NULL or no number.
std::optional<Money> moneyFromStored(const QVariant& value);

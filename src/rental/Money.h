#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <optional>

// An amount in whole cents. Every amount of a rental is rounded to the cent once, where it is
// produced (typed, read, multiplied), and is added and compared exactly from then on.
class Money {
public:
    constexpr Money() = default;
    static constexpr Money fromCents(qint64 cents) { return Money(cents); }
    // Rounded to the nearest cent, halves away from zero.
    static Money fromNumber(double value);
    // A typed or stored amount; nothing when the text is no number.
    static std::optional<Money> parse(const QString& text);

    constexpr qint64 cents() const { return m_cents; }
    double toNumber() const { return double(m_cents) / 100.0; }
    // Shortest form: "2679.68", "720", "0.5".
    QString text() const;
    // Two decimals, as papers and figures show money: "1890.00", "-0.05".
    QString fixedText() const;
    // What a statement binds for an amount column: the decimal text, which every backend turns
    // into the column's own type (float, numeric, money) as written. A double would reach a
    // numeric column through ODBC as 0.29999999999999999.
    QVariant sqlValue() const { return fixedText(); }

    // This amount times `factor` (a discount rate, a count of hours), rounded once.
    Money times(double factor) const;

    constexpr Money operator+(Money o) const { return Money(m_cents + o.m_cents); }
    constexpr Money operator-(Money o) const { return Money(m_cents - o.m_cents); }
    constexpr Money operator*(qint64 n) const { return Money(m_cents * n); }
    constexpr Money operator-() const { return Money(-m_cents); }
    constexpr bool operator==(Money o) const { return m_cents == o.m_cents; }
    constexpr bool operator!=(Money o) const { return m_cents != o.m_cents; }
    constexpr bool operator<(Money o) const { return m_cents < o.m_cents; }
    constexpr bool operator>(Money o) const { return m_cents > o.m_cents; }
    constexpr bool operator<=(Money o) const { return m_cents <= o.m_cents; }
    constexpr bool operator>=(Money o) const { return m_cents >= o.m_cents; }

private:
    constexpr explicit Money(qint64 cents) : m_cents(cents) {}
    qint64 m_cents = 0;
};

// NULL for nothing.
QVariant sqlValue(const std::optional<Money>& amount);

// Whether a typed amount is whole cents: "188.88" and "12.500" are, "188.885" and "1.0000001"
// are not, nor is a text that is no number.
bool isWholeCents(const QString& text);

// What an amount box holds: empty is 0; a text that is no number, a negative amount or one with
// more than whole cents (188.885) is nothing (the box is refused).
std::optional<Money> amountInput(const QString& text);
// The same rule for a count that is no money (overtime hours).
std::optional<double> quantityInput(const QString& text);

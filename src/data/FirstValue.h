#pragma once

#include <QString>
#include <QVariant>
#include <optional>

#include "util/Result.h"

// The result of a single-value lookup. "No row" and "NULL" are different answers: a missing row
// joined to text gives the empty text and counts as 0, while a NULL has no number value. A failed
// lookup carries its Failure.
class FirstValue {
public:
    enum class State { NoRow, Null, Value, Failed };

    static FirstValue noRow() { return FirstValue(State::NoRow, {}); }
    static FirstValue null() { return FirstValue(State::Null, {}); }
    static FirstValue ofFailure(Failure failure);
    static FirstValue of(QVariant v);

    State state() const { return m_state; }
    bool isNoRow() const { return m_state == State::NoRow; }
    bool isNull() const { return m_state == State::Null; }
    bool hasValue() const { return m_state == State::Value; }
    bool failed() const { return m_state == State::Failed; }
    const QVariant& value() const { return m_value; }
    const Failure& failure() const { return m_failure; }

    // The value joined to the empty text: no row and NULL both give the empty text.
    QString text() const;
    // A number: no row counts as 0; NULL, a failure and a non-numeric value give nothing.
    std::optional<double> number() const;

private:
    FirstValue(State state, QVariant value) : m_state(state), m_value(std::move(value)) {}
    State m_state;
    QVariant m_value;
    Failure m_failure;
};

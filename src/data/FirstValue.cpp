#include "data/FirstValue.h"

#include "data/Recordset.h"

FirstValue FirstValue::of(QVariant v) {
    if (!v.isValid() || v.isNull()) return null();
    return FirstValue(State::Value, std::move(v));
}

FirstValue FirstValue::ofFailure(Failure failure) {
    FirstValue v(State::Failed, {});
    v.m_failure = std::move(failure);
    return v;
}

QString FirstValue::text() const {
    return hasValue() ? displayText(m_value) : QString();
}

std::optional<double> FirstValue::number() const {
    if (isNoRow()) return 0.0;
    if (!hasValue()) return std::nullopt;
    bool ok = false;
    const double d = m_value.toDouble(&ok);
    if (!ok) return std::nullopt;
    return d;
}

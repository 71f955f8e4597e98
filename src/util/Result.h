#pragma once

#include <QString>
#include <optional>
#include <utility>

// Why something was not done, in words the clerk may be shown. A database failure also says what
// kind it was, for the callers that act on it (another desk holds the key or the lock).
struct Failure {
    enum class Kind { Other, UniqueViolation, Busy, ConnectionLost, NotPermitted };

    QString text;  // the driver's text or our own; empty when the driver gave none
    Kind kind = Kind::Other;
};

// A value, or the Failure that kept it from being produced. Callers test it before use:
//     const Result<Recordset> rs = db.OpenRecordset(statement, values);
//     if (!rs) return showError(rs);
//     for (int r = 0; r < rs->recordCount(); ++r) ...
// Both constructors convert implicitly, so a function returns either a value or a Failure.
template <typename T = void>
class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Failure failure) : m_failure(std::move(failure)) {}

    explicit operator bool() const { return m_value.has_value(); }
    bool ok() const { return m_value.has_value(); }
    const Failure& failure() const { return m_failure; }

    const T& value() const& { return *m_value; }
    T& value() & { return *m_value; }
    T&& value() && { return std::move(*m_value); }
    const T& operator*() const& { return *m_value; }
    T& operator*() & { return *m_value; }
    const T* operator->() const { return &*m_value; }
    T* operator->() { return &*m_value; }

private:
    std::optional<T> m_value;
    Failure m_failure;
};

// Done, or the Failure that stopped it. A write also tells how many rows it changed.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : m_failed(true), m_failure(std::move(failure)) {}
    static Result rows(int rowsAffected) {
        Result r;
        r.m_rowsAffected = rowsAffected;
        return r;
    }

    explicit operator bool() const { return !m_failed; }
    bool ok() const { return !m_failed; }
    const Failure& failure() const { return m_failure; }
    int rowsAffected() const { return m_rowsAffected; }  // -1 when not a write or not known

private:
    bool m_failed = false;
    Failure m_failure;
    int m_rowsAffected = -1;
};

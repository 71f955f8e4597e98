#pragma once

#include <QObject>

// Tells the open windows that the rentals changed: a car went out, a contract was saved or
// deleted, a car came back. Emitted after the write's commit, so a listener reads the new state.
// Other desks' writes are not seen here; screens that show them also refresh on their own.
class RentalEvents : public QObject {
    Q_OBJECT

public:
    static RentalEvents& instance();
    static void notifyChanged();

signals:
    void changed();

private:
    RentalEvents() = default;
};

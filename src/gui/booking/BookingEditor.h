#pragma once

#include <QDialog>

#include "booking/Booking.h"
#include "booking/BookingService.h"

class QDateTimeEdit;
class QLabel;
class QPushButton;
class UsrCombo;

// frm预订Edit, "预订登记": a new booking, or an open one handed over by the booking list
// (record condition set on the window), which the clerk may cancel or turn into a contract.
class BookingEditor : public QDialog {
    Q_OBJECT

public:
    // "Now" comes from `clock`: the period offered first, and the check of a past start.
    explicit BookingEditor(QWidget* parent = nullptr,
                           BookingService::Clock clock = &QDateTime::currentDateTime);

    // A new booking offered for `plate` from `start` to `end` (the fleet calendar's free span);
    // the booking's own checks still decide when it is saved.
    void offer(const QString& plate, const QDateTime& start, const QDateTime& end);

public slots:
    void cmdSave_Click();
    void cmdCancelBooking_Click();
    void cmdToRental_Click();
    void cmdClose_Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void loadRecord();

    UsrCombo* m_car = nullptr;
    UsrCombo* m_customer = nullptr;
    UsrCombo* m_mode = nullptr;
    QDateTimeEdit* m_start = nullptr;
    QDateTimeEdit* m_end = nullptr;
    QLabel* m_state = nullptr;
    QPushButton* m_cmdSave = nullptr;
    QPushButton* m_cmdCancelBooking = nullptr;
    QPushButton* m_cmdToRental = nullptr;

    BookingService::Clock m_clock;
    bool m_loaded = false;
    Booking m_record;  // the booking handed over; id -1 for a new one
};

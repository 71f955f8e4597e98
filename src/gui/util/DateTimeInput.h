#pragma once

#include <QDateTimeEdit>

// The date-time picker of every window: shows "yyyy-MM-dd HH:mm:ss" with a calendar, and takes
// what a clerk types ("2026-12-25 09:00", "2026-12-25 9:00:00", "12-25 9:00" for this year).
// A key that can lead to no date-time is refused where it is typed; ":" (and "-" or a blank)
// moves on to the next section and leaves the one behind as it reads.
class DateTimeInput : public QDateTimeEdit {
    Q_OBJECT

public:
    explicit DateTimeInput(QWidget* parent = nullptr);

    QValidator::State validate(QString& text, int& pos) const override;

protected:
    QDateTime dateTimeFromText(const QString& text) const override;
    void keyPressEvent(QKeyEvent* event) override;
};

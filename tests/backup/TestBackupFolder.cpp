#include <QTest>

#include "backup/BackupFolder.h"

using Times = QList<QDateTime>;

class TestBackupFolder : public QObject {
    Q_OBJECT

private slots:
    void names_data();
    void names();
    void retention_data();
    void retention();
};

void TestBackupFolder::names_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QDateTime>("time");
    QTest::newRow("dated copy") << "carrental-20260305-071502.sqlite"
                                << QDateTime(QDate(2026, 3, 5), QTime(7, 15, 2));
    QTest::newRow("kept before a restore")
        << "carrental-20260305-071502-before-restore.sqlite" << QDateTime();
    QTest::newRow("impossible date") << "carrental-20260231-071502.sqlite" << QDateTime();
    QTest::newRow("other file") << "notes.sqlite" << QDateTime();
}

void TestBackupFolder::names() {
    QFETCH(QString, name);
    QFETCH(QDateTime, time);
    const auto parsed = BackupFolder::timeOf(name);
    QCOMPARE(parsed.value_or(QDateTime()), time);
    if (time.isValid()) QCOMPARE(BackupFolder::fileNameFor(time), name);
}

namespace {

QDateTime at(int y, int m, int d, int h = 18) {
    return QDateTime(QDate(y, m, d), QTime(h, 0));
}

// Two copies a day (login and exit) from `first` for `days` days.
Times twiceDaily(const QDate& first, int days) {
    Times times;
    for (int i = 0; i < days; ++i) {
        times << QDateTime(first.addDays(i), QTime(8, 0))
              << QDateTime(first.addDays(i), QTime(18, 0));
    }
    return times;
}

}  // namespace

void TestBackupFolder::retention_data() {
    QTest::addColumn<Times>("times");
    QTest::addColumn<Times>("kept");

    QTest::newRow("three days: the newest of each")
        << twiceDaily(QDate(2026, 3, 1), 3)
        << Times{at(2026, 3, 1), at(2026, 3, 2), at(2026, 3, 3)};
    Times fourteen;
    for (int d = 6; d <= 19; ++d) fourteen << at(2026, 3, d);
    QTest::newRow("three weeks within one month") << twiceDaily(QDate(2026, 3, 1), 19) << fourteen;

    // Days without copies (a closed shop) do not count: the 14 latest days that have one.
    Times sparse;
    for (int i = 0; i < 20; ++i) sparse << QDateTime(QDate(2026, 1, 1).addDays(3 * i), QTime(9, 0));
    QTest::newRow("every third day") << sparse << sparse.mid(6);

    Times months = twiceDaily(QDate(2026, 1, 20), 45);
    Times monthsKept{at(2026, 1, 31)};
    for (int i = 0; i < 14; ++i)
        monthsKept << QDateTime(QDate(2026, 2, 20).addDays(i), QTime(18, 0));
    QTest::newRow("across three months: the month's newest stays") << months << monthsKept;

    // One copy a month for 14 months, then daily through December: the 14 latest days are all
    // in December, so the months beyond the 12 latest go.
    Times yearly;
    for (int m = 0; m < 14; ++m) yearly << QDateTime(QDate(2025, 10, 10).addMonths(m), QTime(9, 0));
    Times december;
    for (int d = 1; d <= 20; ++d) december << at(2026, 12, d);
    Times yearlyKept = yearly.mid(3, 11) + december.mid(6);
    QTest::newRow("monthly for a year and more, then daily") << yearly + december << yearlyKept;
}

void TestBackupFolder::retention() {
    QFETCH(Times, times);
    QFETCH(Times, kept);
    QCOMPARE(BackupFolder::retained(times), kept);
}

QTEST_GUILESS_MAIN(TestBackupFolder)
#include "TestBackupFolder.moc"

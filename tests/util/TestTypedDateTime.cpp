#include <QTest>

#include "util/TypedDateTime.h"

class TestTypedDateTime : public QObject {
    Q_OBJECT

private slots:
    void reading_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");  // empty: refused
        QTest::addColumn<bool>("hasTime");
        QTest::newRow("minutes") << "2026-12-25 09:00"
                                 << "2026-12-25 09:00:00" << true;
        QTest::newRow("unpadded hour, seconds") << "2026-12-25 9:00:00"
                                                << "2026-12-25 09:00:00" << true;
        QTest::newRow("this year") << "12-25 9:00"
                                   << "2030-12-25 09:00:00" << true;
        QTest::newRow("date alone is midnight") << "2026/1/5"
                                                << "2026-01-05 00:00:00" << false;
        QTest::newRow("dots, blanks around") << " 2026.12.24 "
                                             << "2026-12-24 00:00:00" << false;
        QTest::newRow("no such day") << "2026-02-29 9:00"
                                     << "" << false;
        QTest::newRow("no such hour") << "2026-12-25 24:00"
                                      << "" << false;
        QTest::newRow("hour without minutes") << "2026-12-25 9"
                                              << "" << false;
        QTest::newRow("letters") << "2026-12-25x"
                                 << "" << false;
        QTest::newRow("year alone") << "2026"
                                    << "" << false;
        QTest::newRow("full width") << "２０２７－０１－０８　０９：３０"
                                    << "2027-01-08 09:30:00" << true;
        QTest::newRow("full-width slashes") << "２０２７／１／８"
                                            << "2027-01-08 00:00:00" << false;
    }

    void reading() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QFETCH(bool, hasTime);
        const std::optional<TypedDateTime> typed = readTypedDateTime(text, 2030);
        QCOMPARE(typed.has_value(), !expected.isEmpty());
        if (!typed) return;
        QCOMPARE(typed->at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), expected);
        QCOMPARE(typed->hasTime, hasTime);
    }

    void growingText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("may");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("year begun") << "20" << true;
        QTest::newRow("month begun") << "2026-1" << true;
        QTest::newRow("hour begun") << "12-25 9" << true;
        QTest::newRow("colon typed") << "2026-12-25 9:" << true;
        QTest::newRow("whole") << "2026-12-25 09:00:00" << true;
        QTest::newRow("letter") << "2026-1a" << false;
        QTest::newRow("five-digit year") << "20261" << false;
        QTest::newRow("fourth time section") << "2026-12-25 9:00:00:1" << false;
        QTest::newRow("full-width colon") << "２０２６－１２－２５　９：" << true;
        QTest::newRow("full-width letter") << "２０２６ａ" << false;
    }

    void growingText() {
        QFETCH(QString, text);
        QFETCH(bool, may);
        QCOMPARE(mayBecomeTypedDateTime(text), may);
    }
};

QTEST_GUILESS_MAIN(TestTypedDateTime)
#include "TestTypedDateTime.moc"

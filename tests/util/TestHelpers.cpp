#include <QTest>

#include "util/Helpers.h"
#include "util/NumberText.h"

class TestHelpers : public QObject {
    Q_OBJECT

private slots:
    void isNumberText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("-1.5") << QStringLiteral("-1.5") << true;
        QTest::newRow("only signs and points") << QStringLiteral("1.2.3") << true;
        QTest::newRow("--") << QStringLiteral("--") << true;
        QTest::newRow("12a") << QStringLiteral("12a") << false;
        QTest::newRow("leading blank") << QStringLiteral(" 12") << false;
        QTest::newRow("comma") << QStringLiteral("1,5") << false;
        // As a Chinese input method types them in full-width mode.
        QTest::newRow("full-width digits") << QStringLiteral("３０００．５") << true;
        QTest::newRow("full-width letter") << QStringLiteral("１２ａ") << false;
    }

    void isNumberText() {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(IsNumberText(text), expected);
    }

    void parseNumberRefusesWhatIsNoNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("integer") << QStringLiteral("300") << true << 300.0;
        QTest::newRow("decimal") << QStringLiteral("1500.5") << true << 1500.5;
        QTest::newRow("signed") << QStringLiteral("-2") << true << -2.0;
        QTest::newRow("point first") << QStringLiteral("+.5") << true << 0.5;
        QTest::newRow("1-2") << QStringLiteral("1-2") << false << 0.0;
        QTest::newRow("1.2.3") << QStringLiteral("1.2.3") << false << 0.0;
        QTest::newRow("+") << QStringLiteral("+") << false << 0.0;
        QTest::newRow("--") << QStringLiteral("--") << false << 0.0;
        QTest::newRow("empty") << QString() << false << 0.0;
        QTest::newRow("full width") << QStringLiteral("３０００") << true << 3000.0;
        QTest::newRow("full-width point and sign")
            << QStringLiteral("－１５００．５") << true << -1500.5;
        QTest::newRow("ideographic blanks") << QStringLiteral("\u3000２５\u3000") << true << 25.0;
        QTest::newRow("full-width 1.2.3") << QStringLiteral("１．２．３") << false << 0.0;
    }

    void parseNumberRefusesWhatIsNoNumber() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        const auto n = parseNumber(text);
        QCOMPARE(n.has_value(), ok);
        if (ok) QCOMPARE(*n, value);
    }

    // Kilometres and points: digits alone, whichever width the input method types them in.
    void countInputTakesDigitsAlone_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("value");  // -1: no count
        QTest::newRow("digits") << QStringLiteral("12480") << qint64(12480);
        QTest::newRow("zero") << QStringLiteral("0") << qint64(0);
        QTest::newRow("blanks around") << QStringLiteral(" 6 ") << qint64(6);
        QTest::newRow("full width") << QStringLiteral("１２４８０") << qint64(12480);
        QTest::newRow("ideographic blanks") << QStringLiteral("\u3000５\u3000") << qint64(5);
        QTest::newRow("plus sign") << QStringLiteral("+5") << qint64(-1);
        QTest::newRow("full-width plus sign") << QStringLiteral("＋５") << qint64(-1);
        QTest::newRow("minus sign") << QStringLiteral("-1") << qint64(-1);
        QTest::newRow("decimal") << QStringLiteral("1.5") << qint64(-1);
        QTest::newRow("blank inside") << QStringLiteral("12 480") << qint64(-1);
        QTest::newRow("letter") << QStringLiteral("125o0") << qint64(-1);
        QTest::newRow("other script's digits") << QStringLiteral("\u0663") << qint64(-1);
        QTest::newRow("empty") << QString() << qint64(-1);
        QTest::newRow("beyond 64 bits") << QStringLiteral("99999999999999999999") << qint64(-1);
    }

    void countInputTakesDigitsAlone() {
        QFETCH(QString, text);
        QFETCH(qint64, value);
        QCOMPARE(countInput(text).value_or(-1), value);
    }

    void numberTextIsShortest() {
        QCOMPARE(numberText(0.85 * 300), QStringLiteral("255"));
        QCOMPARE(numberText(0.9), QStringLiteral("0.9"));
        QCOMPARE(numberText(720), QStringLiteral("720"));
        QCOMPARE(numberText(1000000), QStringLiteral("1000000"));
        QCOMPARE(numberText(-0.0), QStringLiteral("0"));
    }

    void newSerialNo_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("expected");
        QTest::newRow("last second of 2008") << QDateTime(QDate(2008, 12, 31), QTime(23, 59, 59))
                                             << QStringLiteral("200812312359591259");
        QTest::newRow("no leading zeros at the end")
            << QDateTime(QDate(2008, 5, 6), QTime(13, 45, 7)) << QStringLiteral("2008050613450757");
        QTest::newRow("midnight") << QDateTime(QDate(2026, 1, 2), QTime(0, 0, 0))
                                  << QStringLiteral("2026010200000010");
    }

    void newSerialNo() {
        QFETCH(QDateTime, now);
        QFETCH(QString, expected);
        QCOMPARE(NewSerialNo(now), expected);
    }
};

QTEST_GUILESS_MAIN(TestHelpers)
#include "TestHelpers.moc"

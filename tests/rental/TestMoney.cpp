#include <QtTest>

#include "rental/Money.h"
#include "support/TestSupport.h"

class TestMoney : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::initEnvironment(); }

    // Rounded once to the cent, halves away from zero, from the text the clerk typed or the
    // shortest text of a computed double.
    void fromText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("whole") << QStringLiteral("720") << qint64(72000);
        QTest::newRow("cents") << QStringLiteral("2679.68") << qint64(267968);
        QTest::newRow("half a cent up") << QStringLiteral("0.285") << qint64(29);
        QTest::newRow("below half a cent") << QStringLiteral("5000.0049") << qint64(500000);
        QTest::newRow("negative half") << QStringLiteral("-0.005") << qint64(-1);
        QTest::newRow("signs and points") << QStringLiteral("+.5") << qint64(50);
        QTest::newRow("blanks around") << QStringLiteral(" 12.3 ") << qint64(1230);
    }
    void fromText() {
        QFETCH(QString, text);
        QFETCH(qint64, cents);
        const std::optional<Money> m = Money::parse(text);
        QVERIFY(m);
        QCOMPARE(m->cents(), cents);
    }

    void fromNumber_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("binary sum") << 2000 + 0.9 * 755.2 << qint64(267968);
        QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << qint64(30);
        QTest::newRow("1.005 as written") << 1.005 << qint64(101);
    }
    void fromNumber() {
        QFETCH(double, value);
        QFETCH(qint64, cents);
        QCOMPARE(Money::fromNumber(value).cents(), cents);
    }

    // A product is rounded once, from the factor's decimal digits.
    void times_data() {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<double>("factor");
        QTest::addColumn<qint64>("product");
        QTest::newRow("0.85 x 333.33") << qint64(33333) << 0.85 << qint64(28333);
        QTest::newRow("0.9 x 755.2") << qint64(75520) << 0.9 << qint64(67968);
        QTest::newRow("0.15 x 10.5, a half") << qint64(1050) << 0.15 << qint64(158);
        QTest::newRow("hours 0.333 x 20") << qint64(2000) << 0.333 << qint64(666);
        QTest::newRow("rate above 1") << qint64(10000) << 1.25 << qint64(12500);
    }
    void times() {
        QFETCH(qint64, cents);
        QFETCH(double, factor);
        QFETCH(qint64, product);
        QCOMPARE(Money::fromCents(cents).times(factor).cents(), product);
    }

    void text() {
        QCOMPARE(Money::fromCents(267968).text(), QStringLiteral("2679.68"));
        QCOMPARE(Money::fromCents(72000).text(), QStringLiteral("720"));
        QCOMPARE(Money::fromCents(50).text(), QStringLiteral("0.5"));
        QCOMPARE(Money().text(), QStringLiteral("0"));
    }

    // An amount box: empty is 0; no number and anything below zero are refused.
    void boxInput_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("empty") << QString() << true << qint64(0);
        QTest::newRow("zero") << QStringLiteral("0") << true << qint64(0);
        QTest::newRow("amount") << QStringLiteral("50.5") << true << qint64(5050);
        QTest::newRow("negative") << QStringLiteral("-500") << false << qint64(0);
        QTest::newRow("no number") << QStringLiteral("1.2.3") << false << qint64(0);
    }
    void boxInput() {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(qint64, cents);
        const std::optional<Money> m = amountInput(text);
        QCOMPARE(m.has_value(), accepted);
        if (m) QCOMPARE(m->cents(), cents);
        // Hours follow the same rule without the cents.
        const std::optional<double> hours = quantityInput(text);
        QCOMPARE(hours.has_value(), accepted);
        if (hours) QCOMPARE(*hours, double(cents) / 100.0);
    }
};

QTEST_GUILESS_MAIN(TestMoney)
#include "TestMoney.moc"

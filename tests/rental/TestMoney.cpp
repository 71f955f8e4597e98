#include <QtTest>

#include "rental/Money.h"
#include "rental/StoredAmount.h"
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

    // Money typed into a box is whole cents; hours keep their decimals.
    void boxInputBeyondTheCent_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("a tenth of a cent") << QStringLiteral("188.885") << false;
        QTest::newRow("far below the cent") << QStringLiteral("1.0000001") << false;
        QTest::newRow("trailing zeros") << QStringLiteral("12.500") << true;
        QTest::newRow("two decimals") << QStringLiteral("188.88") << true;
    }
    void boxInputBeyondTheCent() {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(amountInput(text).has_value(), accepted);
        QVERIFY(quantityInput(text).has_value());
    }

    // A stored amount stays exact until it is multiplied, and is rounded once, at the end.
    void storedAmountRoundedOnce_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<double>("factor");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("12.345 x 4 hours") << QVariant(12.345) << 4.0 << qint64(4938);
        QTest::newRow("binary 188.885 x 3") << QVariant(188.88499999999999) << 3.0 << qint64(56666);
        QTest::newRow("decimal column text")
            << QVariant(QStringLiteral("188.885")) << 3.0 << qint64(56666);
        QTest::newRow("a half, away from zero") << QVariant(0.125) << 1.0 << qint64(13);
        QTest::newRow("discount of a sub-cent fee") << QVariant(566.655) << 0.9 << qint64(50999);
        QTest::newRow("large amount, large factor")
            << QVariant(9876543.21) << 1234.5 << qint64(1219259259275);
    }
    void storedAmountRoundedOnce() {
        QFETCH(QVariant, stored);
        QFETCH(double, factor);
        QFETCH(qint64, cents);
        const std::optional<StoredAmount> amount = StoredAmount::fromStored(stored);
        QVERIFY(amount);
        QCOMPARE(amount->times(factor).cents(), cents);
    }

    void storedAmountReadAndShown() {
        QVERIFY(!StoredAmount::fromStored(QVariant()));
        QVERIFY(!StoredAmount::fromStored(QVariant(QMetaType::fromType<double>())));
        QVERIFY(!StoredAmount::fromStored(QVariant(QStringLiteral("abc"))));
        const StoredAmount price = *StoredAmount::fromStored(QVariant(12.345));
        QCOMPARE(price.text(), QStringLiteral("12.345"));
        QCOMPARE(price.fixedText(), QStringLiteral("12.345"));
        QCOMPARE(price.rounded().cents(), qint64(1235));
        QVERIFY(!price.isWholeCents());
        QCOMPARE(StoredAmount::fromNumber(20).fixedText(), QStringLiteral("20.00"));
        QCOMPARE(moneyFromStored(QVariant(0.1 + 0.2)), std::optional<Money>(Money::fromCents(30)));
    }

    // A statement binds the decimal itself, never a binary double a driver might print longer.
    void boundAsTheDecimal() {
        QCOMPARE(Money::fromCents(30).sqlValue(), QVariant(QStringLiteral("0.30")));
        QCOMPARE(Money::fromCents(123456789).sqlValue(), QVariant(QStringLiteral("1234567.89")));
        QVERIFY(sqlValue(std::optional<Money>()).isNull());
    }
};

QTEST_GUILESS_MAIN(TestMoney)
#include "TestMoney.moc"

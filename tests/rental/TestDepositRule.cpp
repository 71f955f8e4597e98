#include <QtTest>
#include <optional>

#include "rental/DepositRule.h"
#include "support/TestSupport.h"

Q_DECLARE_METATYPE(std::optional<Money>)

class TestDepositRule : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::initEnvironment(); }

    // A deposit that covers the car's deposit and the rent exactly is enough; a cent less is
    // raised to the cover amount.
    void depositToCollect_data() {
        QTest::addColumn<std::optional<Money>>("typed");
        QTest::addColumn<qint64>("coverCents");
        QTest::addColumn<qint64>("depositCents");
        QTest::addColumn<bool>("raised");
        const auto cents = [](qint64 c) { return std::optional<Money>(Money::fromCents(c)); };
        QTest::newRow("exactly the cover")
            << cents(272000) << qint64(272000) << qint64(272000) << false;
        QTest::newRow("a cent below") << cents(271999) << qint64(272000) << qint64(272000) << true;
        QTest::newRow("a cent above") << cents(272001) << qint64(272000) << qint64(272001) << false;
        QTest::newRow("nothing typed")
            << std::optional<Money>() << qint64(272000) << qint64(272000) << true;
        QTest::newRow("nothing to cover")
            << std::optional<Money>() << qint64(0) << qint64(0) << false;
        QTest::newRow("zero typed, zero cover") << cents(0) << qint64(0) << qint64(0) << false;
    }
    void depositToCollect() {
        QFETCH(std::optional<Money>, typed);
        QFETCH(qint64, coverCents);
        QFETCH(qint64, depositCents);
        QFETCH(bool, raised);
        const DepositDecision d = ::depositToCollect(typed, Money::fromCents(coverCents));
        QCOMPARE(d.deposit.cents(), depositCents);
        QCOMPARE(d.raised, raised);
    }
};

QTEST_GUILESS_MAIN(TestDepositRule)
#include "TestDepositRule.moc"

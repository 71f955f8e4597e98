#include <QtTest>

#include "rental/FeeLookup.h"
#include "rental/RentalFixture.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"

class TestFeeLookup : public QObject {
    Q_OBJECT

    std::unique_ptr<RentalFixture> m_shop;

    FeeInput daily(const QString& plate, const QString& customer) {
        return {plate, customer, QStringLiteral("日租"), RentalFixture::friday(),
                RentalFixture::monday()};
    }

private slots:
    void initTestCase() { testsupport::initEnvironment(); }
    void init() { m_shop = std::make_unique<RentalFixture>(); }
    void cleanup() { m_shop.reset(); }

    void pricesWithTheStoredTariffs() {
        const FeeResult r =
            FeeLookup(m_shop->db->db()).price(daily(RentalFixture::kPlate, m_shop->customer));
        QVERIFY2(r.ok(), qPrintable(r.failure.text));
        QCOMPARE(r.fee.toNumber(), 800.0);
        QCOMPARE(r.discountedFee.toNumber(), 720.0);
        QCOMPARE(r.coverAmount.toNumber(), 2720.0);
        QCOMPARE(r.memberType, QStringLiteral("金卡"));

        const Result<StoredAmount> price =
            FeeLookup(m_shop->db->db()).overtimePrice(RentalFixture::kPlate);
        QVERIFY2(price, qPrintable(price.failure().text));
        QCOMPARE(*price, StoredAmount::fromNumber(20));
    }

    // A shop's older data holds tariffs beyond the cent, in a float column (188.885 stored as
    // 188.88499999999999) or, on a server, in a decimal column a driver hands over as text.
    // Either way the price is multiplied first and rounded once.
    void pricesStoredBeyondTheCent_data() {
        QTest::addColumn<QString>("columnType");
        QTest::newRow("as created") << QString();
        if (TestDatabase::backendName() != QLatin1String("sqlite"))
            QTest::newRow("numeric") << QStringLiteral("numeric");
    }
    void pricesStoredBeyondTheCent() {
        QFETCH(QString, columnType);
        Database& db = m_shop->db->db();
        if (!columnType.isEmpty()) {
            for (const char* column : {"日租金", "周末租金", "超时费用"})
                QVERIFY(m_shop->db->exec(
                    QStringLiteral("alter table {车辆信息} alter column {%1} type %2")
                        .arg(QString::fromUtf8(column), columnType)));
        }
        QVERIFY(
            m_shop->db->exec(QStringLiteral("update {车辆信息} set {日租金} = ?, {周末租金} = ?, "
                                            "{超时费用} = ? where {车牌号码} = ?"),
                             {188.885, 188.885, 12.345, RentalFixture::kPlate}));
        const FeeResult r = FeeLookup(db).price(daily(RentalFixture::kPlate, m_shop->customer));
        QVERIFY2(r.ok(), qPrintable(r.failure.text));
        QCOMPARE(r.fee.cents(), qint64(56666));            // 3 × 188.885, not 3 × 188.89
        QCOMPARE(r.discountedFee.cents(), qint64(50999));  // 0.9 × 566.655, not 0.9 × 566.67
        const Result<StoredAmount> price = FeeLookup(db).overtimePrice(RentalFixture::kPlate);
        QVERIFY2(price, qPrintable(price.failure().text));
        QCOMPARE(price->times(4).cents(), qint64(4938));  // 4 × 12.345, not 4 × 12.35
    }

    // Nothing found, or NULL where a price belongs, stops the pricing with a message naming it.
    void missingInTheDatabase_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown car")
            << QStringLiteral("plate") << QStringLiteral("找不到车辆 京Z99999 的押金!");
        QTest::newRow("weekend tariff NULL")
            << QStringLiteral("weekend") << QStringLiteral("找不到车辆 京A10001 的周末租金!");
        QTest::newRow("daily tariff NULL")
            << QStringLiteral("daily") << QStringLiteral("找不到车辆 京A10001 的日租金!");
        QTest::newRow("customer without member type")
            << QStringLiteral("member") << QStringLiteral("客户 王五 220 没有打折率!");
        QTest::newRow("unlisted customer")
            << QStringLiteral("customer") << QStringLiteral("找不到客户 赵六 330 的会员类型!");
    }
    void missingInTheDatabase() {
        QFETCH(QString, change);
        QFETCH(QString, message);
        FeeInput input = daily(RentalFixture::kPlate, m_shop->customer);
        const QString nullColumn =
            QStringLiteral("update {车辆信息} set {%1} = NULL where {车牌号码} = ?");
        if (change == QLatin1String("plate")) {
            input.plate = QStringLiteral("京Z99999");
        } else if (change == QLatin1String("weekend")) {
            QVERIFY(m_shop->db->exec(nullColumn.arg(QStringLiteral("周末租金")), {input.plate}));
        } else if (change == QLatin1String("daily")) {
            QVERIFY(m_shop->db->exec(nullColumn.arg(QStringLiteral("日租金")), {input.plate}));
        } else if (change == QLatin1String("member")) {
            m_shop->db->addCustomer(QStringLiteral("王五"), QStringLiteral("220"), QString());
            input.customer = QStringLiteral("王五 220");
        } else {
            input.customer = QStringLiteral("赵六 330");
        }
        const FeeResult r = FeeLookup(m_shop->db->db()).price(input);
        QCOMPARE(r.error, FeeResult::Error::MissingValue);
        QCOMPARE(r.failure.text, message);
    }

    void missingOvertimePrice() {
        QVERIFY(m_shop->db->exec(
            QStringLiteral("update {车辆信息} set {超时费用} = NULL where {车牌号码} = ?"),
            {RentalFixture::kPlate}));
        const Result<StoredAmount> price =
            FeeLookup(m_shop->db->db()).overtimePrice(RentalFixture::kPlate);
        QVERIFY(!price);
        QCOMPARE(price.failure().text, QStringLiteral("找不到车辆 京A10001 的超时费用!"));
    }

    // A mode text never becomes part of a statement: an odd one is just an unknown mode.
    void modeTextIsNoColumnName() {
        FeeInput input = daily(RentalFixture::kPlate, m_shop->customer);
        input.mode = QStringLiteral("押金 from {车辆信息} --");
        const FeeResult r = FeeLookup(m_shop->db->db()).price(input);
        QVERIFY2(r.ok(), qPrintable(r.failure.text));
        QCOMPARE(r.fee.toNumber(), 0.0);
        QVERIFY(r.modeLine.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFeeLookup)
#include "TestFeeLookup.moc"

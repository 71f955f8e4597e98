// A car's services: "保养登记" stores one with its trail row in one transaction, as the acting
// administrator's; the current odometer is the highest reading the program has; a service is due
// exactly at its interval in kilometres or in months.
#include <QtTest>

#include "data/Schema.h"
#include "master/CarServices.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"
#include "support/VerifyResult.h"

namespace {

const QString kPlate = QStringLiteral("京A10001");

}  // namespace

class TestCarServices : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;

    qint64 count(const QString& table) {
        return m_db->scalar(QStringLiteral("select count(*) from {%1}").arg(table)).toLongLong();
    }
    void addContract(const QString& status, const QVariant& out, const QVariant& back) {
        QVERIFY(m_db->exec(
            QStringLiteral("insert into {%1} ({合同编号}, {车牌ID}, {合同状态}, "
                           "{出车里程}, {还车里程}) values (?, ?, ?, ?, ?)")
                .arg(schema::kContracts),
            {QStringLiteral("C%1").arg(count(schema::kContracts)), kPlate, status, out, back}));
    }
    void addService(const QDate& day, qint64 km) {
        QVERIFY_RESULT(
            CarServices(m_db->db())
                .record(testsupport::kClerk, {kPlate, day, km, {}, Money()}, QDate::currentDate()));
    }
    void setIntervals(const QVariant& km, const QVariant& months) {
        QVERIFY(m_db->exec(
            QStringLiteral("update {%1} set {%2} = ?, {%3} = ?")
                .arg(schema::kCars, schema::kServiceIntervalKm, schema::kServiceIntervalMonths),
            {km, months}));
    }

private slots:
    void initTestCase() { testsupport::initEnvironment(); }
    void init() {
        m_db = std::make_unique<TestDatabase>();
        m_db->addCar(kPlate);
    }
    void cleanup() { m_db.reset(); }

    void aServiceIsStoredWithItsTrailRow() {
        const QDate today = QDate::currentDate();
        qint64 id = -1;
        const ServiceRecord r{kPlate, today.addDays(-1), 15230, QStringLiteral("机油、机滤"),
                              *Money::parse(QStringLiteral("380.55"))};
        QVERIFY_RESULT(CarServices(m_db->db()).record(testsupport::kClerk, r, today, &id));
        QVERIFY(id > 0);
        const QString row = QStringLiteral("select {%2} from {%1} where {ID} = ?");
        auto cell = [&](const QString& column) {
            return m_db->scalar(row.arg(schema::kServices, column), {id});
        };
        QCOMPARE(cell(QStringLiteral("车牌ID")).toString(), kPlate);
        QCOMPARE(cell(schema::kServiceDate).toString(), today.addDays(-1).toString(Qt::ISODate));
        QCOMPARE(cell(schema::kServiceOdometer).toLongLong(), 15230);
        QCOMPARE(cell(schema::kServiceItems).toString(), QStringLiteral("机油、机滤"));
        QCOMPARE(Money::fromNumber(cell(schema::kServiceCost).toDouble()).cents(), 38055);
        QCOMPARE(cell(QStringLiteral("经办人")).toString(), testsupport::kClerk.name);
        QCOMPARE(m_db->scalar(QStringLiteral("select {操作} from {%1} where {数据表} = ? "
                                             "and {记录ID} = ? and {管理员} = ?")
                                  .arg(schema::kAuditLog),
                              {schema::kServices, id, testsupport::kClerk.name})
                     .toString(),
                 CarServices::kRecordAction);
    }

    void anIncompleteServiceStoresNothing_data() {
        QTest::addColumn<QString>("plate");
        QTest::addColumn<int>("dayOffset");
        QTest::addColumn<qint64>("km");
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("message");
        QTest::newRow("no car") << "" << 0 << qint64(100) << qint64(0)
                                << CarServices::kNoCarMessage;
        QTest::newRow("unknown car") << "京Z99999" << 0 << qint64(100) << qint64(0)
                                     << CarServices::kUnknownCarMessage.arg("京Z99999");
        QTest::newRow("tomorrow") << kPlate << 1 << qint64(100) << qint64(0)
                                  << CarServices::kFutureDateMessage.arg(
                                         QDate::currentDate().addDays(1).toString(Qt::ISODate));
        QTest::newRow("negative reading")
            << kPlate << 0 << qint64(-1) << qint64(0) << CarServices::kOdometerMessage;
        QTest::newRow("negative cost")
            << kPlate << 0 << qint64(100) << qint64(-1) << CarServices::kCostMessage;
    }
    void anIncompleteServiceStoresNothing() {
        QFETCH(QString, plate);
        QFETCH(int, dayOffset);
        QFETCH(qint64, km);
        QFETCH(qint64, cents);
        QFETCH(QString, message);
        const QDate today = QDate::currentDate();
        const Result<> stored =
            CarServices(m_db->db())
                .record(testsupport::kClerk,
                        {plate, today.addDays(dayOffset), km, {}, Money::fromCents(cents)}, today);
        QVERIFY(!stored);
        QCOMPARE(stored.failure().text, message);
        QCOMPARE(count(schema::kServices), 0);
        QCOMPARE(count(schema::kAuditLog), 0);
    }

    // The highest of a return's, an open rent-out's and a service's readings.
    void theCurrentOdometerIsTheHighestReading() {
        CarServices services(m_db->db());
        QCOMPARE(*services.currentOdometer(kPlate), std::optional<qint64>());
        addContract(schema::kContractReturned, 1000, 1800);
        QCOMPARE(*services.currentOdometer(kPlate), std::optional<qint64>(1800));
        addService(QDate::currentDate().addDays(-2), 1900);
        QCOMPARE(*services.currentOdometer(kPlate), std::optional<qint64>(1900));
        addContract(schema::kContractOpen, 2100, QVariant());
        QCOMPARE(*services.currentOdometer(kPlate), std::optional<qint64>(2100));
        QCOMPARE(*services.currentOdometer(QStringLiteral("京A99999")), std::optional<qint64>());
    }

    void aServiceIsDueAtItsInterval_data() {
        QTest::addColumn<QVariant>("km");
        QTest::addColumn<QVariant>("months");
        QTest::addColumn<int>("servicedMonthsAgo");  // -1: never serviced
        QTest::addColumn<int>("servicedDaysExtra");
        QTest::addColumn<qint64>("servicedAtKm");
        QTest::addColumn<qint64>("nowKm");
        QTest::addColumn<bool>("byKm");
        QTest::addColumn<bool>("byDate");
        const QVariant none;
        QTest::newRow("exactly the km interval")
            << QVariant(5000) << none << 1 << 0 << qint64(10000) << qint64(15000) << true << false;
        QTest::newRow("a km short")
            << QVariant(5000) << none << 1 << 0 << qint64(10000) << qint64(14999) << false << false;
        QTest::newRow("exactly the months")
            << none << QVariant(6) << 6 << 0 << qint64(10000) << qint64(10000) << false << true;
        QTest::newRow("a day short of the months")
            << none << QVariant(6) << 6 << -1 << qint64(10000) << qint64(10000) << false << false;
        QTest::newRow("never serviced, counted from 0 km")
            << QVariant(5000) << QVariant(6) << -1 << 0 << qint64(0) << qint64(5000) << true
            << false;
        QTest::newRow("no interval")
            << none << none << 12 << 0 << qint64(0) << qint64(90000) << false << false;
    }
    void aServiceIsDueAtItsInterval() {
        QFETCH(QVariant, km);
        QFETCH(QVariant, months);
        QFETCH(int, servicedMonthsAgo);
        QFETCH(int, servicedDaysExtra);
        QFETCH(qint64, servicedAtKm);
        QFETCH(qint64, nowKm);
        QFETCH(bool, byKm);
        QFETCH(bool, byDate);
        const QDate today = QDate::currentDate();
        setIntervals(km, months);
        if (servicedMonthsAgo >= 0)
            addService(today.addMonths(-servicedMonthsAgo).addDays(-servicedDaysExtra),
                       servicedAtKm);
        addContract(schema::kContractReturned, servicedAtKm, nowKm);
        const Result<ServiceDue> due = CarServices(m_db->db()).due(kPlate);
        QVERIFY_RESULT(due);
        QCOMPARE(due->byKm(), byKm);
        QCOMPARE(due->byDate(today), byDate);
        QCOMPARE(due->due(today), byKm || byDate);
    }
};

QTEST_GUILESS_MAIN(TestCarServices)
#include "TestCarServices.moc"

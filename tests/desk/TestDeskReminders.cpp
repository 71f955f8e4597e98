// The home screen's "提醒" against a hand-worked shop, as of 2027-03-10 with 30 days ahead: each
// paper, service and licence at its edge (in exactly 30 days, in 31, today, yesterday; a service
// exactly at its interval in km and in months, and one short of each).
#include <QtTest>

#include "data/Database.h"
#include "data/Schema.h"
#include "desk/DeskReminders.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"
#include "support/VerifyResult.h"

namespace {

const QDate kToday(2027, 3, 10);
constexpr int kDays = 30;

QString day(int offset) {
    return kToday.addDays(offset).toString(Qt::ISODate);
}

}  // namespace

class TestDeskReminders : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    QHash<QString, QString> m_customer;  // name -> display text

    void setCar(const QString& plate, const QString& column, const QVariant& value) {
        QVERIFY(m_db->exec(QStringLiteral("update {%1} set {%2} = ? where {车牌号码} = ?")
                               .arg(schema::kCars, column),
                           {value, plate}));
    }
    void addCustomer(const QString& name, const QString& card, const QString& licenceEnd) {
        m_db->addCustomer(name, card, QStringLiteral("普通"));
        m_customer.insert(name, m_db->customerText(name, card));
        QVERIFY(m_db->exec(QStringLiteral("update {%1} set {%2} = ? where {客户名称} = ?")
                               .arg(schema::kCustomers, schema::kLicenceEnd),
                           {licenceEnd, name}));
    }
    void addContract(const QString& plate, const QString& status, const QString& driver,
                     const QString& second, const QVariant& backKm) {
        QVERIFY(m_db->exec(QStringLiteral("insert into {%1} ({合同编号}, {车牌ID}, {合同状态}, "
                                          "{客户ID}, {%2}, {还车里程}) values (?, ?, ?, ?, ?, ?)")
                               .arg(schema::kContracts, schema::kSecondDriver),
                           {plate + status, plate, status, m_customer.value(driver),
                            m_customer.value(second), backKm}));
    }
    void addService(const QString& plate, const QDate& on, qint64 km) {
        QVERIFY(
            m_db->exec(QStringLiteral("insert into {%1} ({车牌ID}, {%2}, {%3}) values (?, ?, ?)")
                           .arg(schema::kServices, schema::kServiceDate, schema::kServiceOdometer),
                       {plate, on.toString(Qt::ISODate), km}));
    }

private slots:
    void initTestCase() { testsupport::initEnvironment(); }
    void init() {
        m_db = std::make_unique<TestDatabase>();
        m_db->addMemberType(QStringLiteral("普通"), 1);
        for (const char* plate : {"京A00001", "京A00002", "京A00003", "京A00004", "京A00005"})
            m_db->addCar(QString::fromUtf8(plate));
        // Papers: in exactly 30 days, in 31, today, yesterday, and none recorded.
        setCar(QStringLiteral("京A00001"), schema::kCompulsoryInsuranceEnd, day(30));
        setCar(QStringLiteral("京A00001"), schema::kCommercialInsuranceEnd, day(31));
        setCar(QStringLiteral("京A00001"), schema::kInspectionEnd, day(0));
        setCar(QStringLiteral("京A00002"), schema::kInspectionEnd, day(-1));
        setCar(QStringLiteral("京A00002"), schema::kCompulsoryInsuranceEnd, QString());
        // Services: at the km interval exactly, at the months exactly, a km and a day short.
        setCar(QStringLiteral("京A00003"), schema::kServiceIntervalKm, 5000);
        addService(QStringLiteral("京A00003"), kToday.addDays(-100), 10000);
        setCar(QStringLiteral("京A00004"), schema::kServiceIntervalMonths, 6);
        addService(QStringLiteral("京A00004"), kToday.addMonths(-6), 10000);
        setCar(QStringLiteral("京A00005"), schema::kServiceIntervalKm, 5000);
        setCar(QStringLiteral("京A00005"), schema::kServiceIntervalMonths, 6);
        addService(QStringLiteral("京A00005"), kToday.addMonths(-6).addDays(1), 10000);
        // Licences: a driver in exactly 30 days, a second driver in 31, a booking's customer
        // yesterday, a second driver today, and today again with no open contract or booking.
        addCustomer(QStringLiteral("张三"), QStringLiteral("110101199001011234"), day(30));
        addCustomer(QStringLiteral("李四"), QStringLiteral("110101199001012345"), day(31));
        addCustomer(QStringLiteral("王五"), QStringLiteral("110101199001013456"), day(-1));
        addCustomer(QStringLiteral("赵六"), QStringLiteral("110101199001014567"), day(0));
        addCustomer(QStringLiteral("钱七"), QStringLiteral("110101199001015678"), day(0));
        addContract(QStringLiteral("京A00001"), schema::kContractOpen, QStringLiteral("张三"),
                    QStringLiteral("钱七"), QVariant());
        addContract(QStringLiteral("京A00002"), schema::kContractOpen, QStringLiteral("张三"),
                    QStringLiteral("李四"), QVariant());
        addContract(QStringLiteral("京A00003"), schema::kContractReturned, QStringLiteral("赵六"),
                    QString(), 15000);
        addContract(QStringLiteral("京A00005"), schema::kContractReturned, QStringLiteral("赵六"),
                    QString(), 14999);
        QVERIFY(m_db->exec(
            QStringLiteral("insert into {%1} ({车牌ID}, {客户ID}, {租车时间}, {还车时间}, "
                           "{预订状态}) values (?, ?, ?, ?, ?)")
                .arg(schema::kBookings),
            {QStringLiteral("京A00004"), m_customer.value(QStringLiteral("王五")),
             QDateTime(kToday.addDays(5), QTime(9, 0)), QDateTime(kToday.addDays(7), QTime(9, 0)),
             schema::kBookingOpen}));
    }
    void cleanup() { m_db.reset(); }

    void theHandWorkedShop() {
        const Result<QList<Reminder>> found = DeskReminders(m_db->db()).load(kToday, kDays);
        QVERIFY_RESULT(found);
        QStringList rows;
        for (const Reminder& r : *found) {
            rows << QStringList{r.what, r.subject, r.date.toString(Qt::ISODate), r.detail}.join(
                QLatin1Char('|'));
        }
        const QStringList expected = {
            QStringLiteral("保养到期|京A00003||已到保养里程 15000 公里(当前 15000 公里)"),
            QStringLiteral("年检到期|京A00002|%1|已过期").arg(day(-1)),
            QStringLiteral("驾驶证到期|%1|%2|已过期").arg(m_customer.value("王五"), day(-1)),
            QStringLiteral("年检到期|京A00001|%1|").arg(day(0)),
            QStringLiteral("保养到期|京A00004|%1|").arg(day(0)),
            QStringLiteral("驾驶证到期|%1|%2|").arg(m_customer.value("钱七"), day(0)),
            QStringLiteral("交强险到期|京A00001|%1|").arg(day(30)),
            QStringLiteral("驾驶证到期|%1|%2|").arg(m_customer.value("张三"), day(30)),
        };
        QCOMPARE(rows, expected);
        const ReminderCounts counts = DeskReminders::counts(*found);
        QCOMPARE(counts.papers, 3);
        QCOMPARE(counts.services, 2);
        QCOMPARE(counts.licences, 3);
        // Each row opens its own record: the car's or the customer's.
        for (const Reminder& r : *found) {
            const QString table = r.onCustomer() ? schema::kCustomers : schema::kCars;
            QVERIFY(
                m_db->scalar(QStringLiteral("select count(*) from {%1} where {ID} = ?").arg(table),
                             {r.id})
                    .toInt() == 1);
        }
    }

    // One day more and the paper and the licence at 31 days come in.
    void theDaysAheadAreTheSetting() {
        const Result<QList<Reminder>> found = DeskReminders(m_db->db()).load(kToday, kDays + 1);
        QVERIFY_RESULT(found);
        QCOMPARE(DeskReminders::counts(*found).papers, 4);
        QCOMPARE(DeskReminders::counts(*found).licences, 4);
        QCOMPARE(DeskReminders::kDefaultDays, 30);
    }

    // A violation deposit appears on its due day and after it, until it is released.
    void holdsDueTodayOrEarlier() {
        for (const auto& [contract, due] : {std::pair{1, day(0)}, std::pair{2, day(-3)}, std::pair{3, day(1)}})
            QVERIFY(m_db->exec(QStringLiteral("insert into {违章押金} ({合同ID}, {留存金额}, {留存时间}, "
                                              "{到期日期}, {状态}) values (?, ?, ?, ?, ?)"),
                               {contract, 50000, QDateTime(kToday.addDays(-30), QTime(9, 0)),
                                QDateTime(QDate::fromString(due, Qt::ISODate), QTime(0, 0)),
                                QStringLiteral("留存")}));
        QVERIFY(m_db->exec(QStringLiteral("update {违章押金} set {状态} = ? where {合同ID} = ?"),
                           {QStringLiteral("已退还"), 2}));
        QVERIFY(m_db->exec(QStringLiteral("insert into {违章押金} ({合同ID}, {留存金额}, {留存时间}, "
                                          "{到期日期}, {状态}) values (?, ?, ?, ?, ?)"),
                           {4, 30000, QDateTime(kToday.addDays(-40), QTime(9, 0)),
                            QDateTime(kToday.addDays(-10), QTime(0, 0)), QStringLiteral("留存")}));
        const Result<QList<Reminder>> found = DeskReminders(m_db->db()).load(kToday, kDays);
        QVERIFY_RESULT(found);
        QList<qint64> holds;
        for (const Reminder& r : *found)
            if (r.kind == Reminder::Kind::Hold) holds << r.id;
        QCOMPARE(holds, (QList<qint64>{4, 1}));
    }

    // Speed is measured in bench/; this only keeps every statement off a whole pass over the
    // contracts. The cars may be read whole.
    void noStatementReadsTheContractsWhole() {
        if (m_db->isServer()) QSKIP("the plan text checked here is SQLite's");
        Database& db = m_db->db();
        for (const DeskReminders::Statement& s : DeskReminders(db).statements(kToday, kDays)) {
            const Result<Recordset> plan =
                db.OpenRecordset(QStringLiteral("explain query plan ") + s.sql, s.values);
            QVERIFY_RESULT(plan);
            for (int r = 0; r < plan->recordCount(); ++r) {
                const QString step = plan->value(r, plan->fieldCount() - 1).toString();
                const bool contracts = s.sql.contains(QStringLiteral("{汽车租赁信息} o")) &&
                                       step.startsWith(QStringLiteral("SCAN o"));
                QVERIFY2(!contracts && !step.startsWith(QStringLiteral("SCAN r")) &&
                             !step.startsWith(QStringLiteral("SCAN 汽车租赁信息")),
                         qPrintable(s.sql + QStringLiteral(": ") + step));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestDeskReminders)
#include "TestDeskReminders.moc"

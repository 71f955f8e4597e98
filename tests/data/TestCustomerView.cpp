// Contracts, bookings and violations name their customer by the text the shop's view viw客户信息
// gives: the suite's old shop words it "李四(110101198001010011)", the program "李四 110101…".
// Each screen that reaches the customer from such a text finds the right one on both, on the
// connection that looked at the view and on a further one to the same database.
#include <QTemporaryDir>
#include <QTest>

#include "data/Database.h"
#include "data/Schema.h"
#include "data/SchemaUpgrade.h"
#include "desk/DeskQueries.h"
#include "desk/DeskReminders.h"
#include "print/PaperLoader.h"
#include "rental/Violations.h"
#include "reports/CustomerRanking.h"
#include "reports/RevenueReport.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"
#include "support/VerifyResult.h"
#include "util/PasswordHash.h"

namespace {

const QString kLi = QStringLiteral("李四");
const QString kLiCard = QStringLiteral("110101198001010011");
const QString kWang = QStringLiteral("王五");
const QString kZhao = QStringLiteral("赵六");

QDateTime at(int day, int hour, int minute = 0) {
    return QDateTime(QDate(2008, 3, day), QTime(hour, minute));
}

const QDateTime kNow = at(12, 10);

enum Shop { OldShop, NewShop, NewShopEmptyAtStart };

}  // namespace

class TestCustomerView : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_test;
    QTemporaryDir m_dir;

    Database& db() { return CurrentDb(); }

    qint64 idOf(const QString& name) {
        return m_test
            ->scalar(QStringLiteral("select {ID} from {%1} where {客户名称} = ?")
                         .arg(schema::kCustomers),
                     {name})
            .toLongLong();
    }
    // The customer's text as the rental and booking windows take it: from the view.
    QString textOf(const QString& name) {
        return m_test
            ->scalar(QStringLiteral("select {客户信息} from {%1} where {ID} = ?")
                         .arg(schema::kCustomerView),
                     {idOf(name)})
            .toString();
    }
    void contract(const char* number, const char* plate, const QString& customer,
                  const QDateTime& pickUp, const QDateTime& due, const QVariant& returned,
                  const QVariant& paid) {
        QVERIFY(
            m_test->insert(schema::kContracts,
                           {{QStringLiteral("合同编号"), QString::fromUtf8(number)},
                            {QStringLiteral("车牌ID"), QString::fromUtf8(plate)},
                            {QStringLiteral("客户ID"), textOf(customer)},
                            {QStringLiteral("租赁模式"), QStringLiteral("日租")},
                            {QStringLiteral("租车时间"), pickUp},
                            {QStringLiteral("还车时间"), due},
                            {QStringLiteral("租车费用"), 300.0},
                            {QStringLiteral("合同状态"),
                             returned.isNull() ? schema::kContractOpen : schema::kContractReturned},
                            {QStringLiteral("归还日期"), returned},
                            {QStringLiteral("实收押金费用"), 2000.0},
                            {QStringLiteral("实际租车费用"), paid}}) > 0);
    }
    void customer(const QString& name, const QString& card, const QString& type,
                  const QString& phone) {
        m_test->addCustomer(name, card, type);
        QVERIFY(m_test->exec(QStringLiteral("update {%1} set {电话} = ? where {客户名称} = ?")
                                 .arg(schema::kCustomers),
                             {phone, name}));
    }

    // The old shop's member types, customers and cars, in a new database.
    void newShopRows() {
        m_test->addMemberType(QStringLiteral("普通"), 1);
        m_test->addMemberType(QStringLiteral("金卡"), 0.8);
        customer(kLi, kLiCard, QStringLiteral("金卡"), QStringLiteral("13800000001"));
        customer(kWang, QStringLiteral("110101199002020022"), QStringLiteral("普通"),
                 QStringLiteral("13800000002"));
        for (const char* plate : {"京A10001", "京A10002", "京A10003"})
            m_test->addCar(QString::fromUtf8(plate));
    }

    // The suite's old shop upgraded, or a new database with the same customers and contracts,
    // there at the program's start or entered after it; beside them 李四's licence ends within
    // the month, and 赵六, whose licence ends too, has only a booking.
    void openShop(Shop shop) {
        m_test = std::make_unique<TestDatabase>();
        if (shop == OldShop)
            QVERIFY_RESULT(
                testsupport::loadLegacyShop(*m_test, m_dir.filePath(QStringLiteral("old.sqlite"))));
        if (shop == NewShop) newShopRows();
        // The program's start: the upgrade and the look at the view.
        QVERIFY_RESULT(prepareSchema(db()));
        if (shop == NewShopEmptyAtStart) newShopRows();
        if (shop != OldShop) {
            contract("20080301101500", "京A10001", kLi, at(1, 10, 15), at(3, 10, 15), at(3, 9),
                     370.0);
            contract("20080305080000", "京A10002", kWang, at(5, 8), at(12, 8), {}, {});
            contract("20080306093000", "京A10003", kLi, at(6, 9, 30), at(7, 9, 30), {}, {});
        }
        if (QTest::currentTestFailed()) return;
        m_test->addCustomer(kZhao, QStringLiteral("110101197003030033"), QStringLiteral("普通"));
        const QString licenceEnds = QStringLiteral("update {%1} set {%2} = ? where {客户名称} = ?")
                                        .arg(schema::kCustomers, schema::kLicenceEnd);
        QVERIFY(m_test->exec(licenceEnds, {QStringLiteral("2008-03-20"), kLi}));
        QVERIFY(m_test->exec(licenceEnds, {QStringLiteral("2008-03-25"), kZhao}));
        QVERIFY(m_test->insert(schema::kBookings,
                               {{QStringLiteral("车牌ID"), QStringLiteral("京A10001")},
                                {QStringLiteral("客户ID"), textOf(kZhao)},
                                {QStringLiteral("租赁模式"), QStringLiteral("日租")},
                                {QStringLiteral("租车时间"), at(20, 9)},
                                {QStringLiteral("还车时间"), at(21, 9)},
                                {QStringLiteral("预订状态"), schema::kBookingOpen}}) > 0);
    }

    // Each shop, and whether the customers are matched on the program's own expression.
    void shops() {
        QTest::addColumn<int>("shop");
        QTest::addColumn<bool>("ownText");
        QTest::newRow("upgraded old shop") << int(OldShop) << false;
        QTest::newRow("new database") << int(NewShop) << true;
        QTest::newRow("new database, customers after the start")
            << int(NewShopEmptyAtStart) << false;
    }

    static void verifyViolationLookup(Database& on) {
        const Result<std::optional<RentalMatch>> found =
            ViolationService(on).findRental(QStringLiteral("京A10003"), at(6, 12), kNow);
        QVERIFY_RESULT(found);
        QVERIFY(found->has_value());
        QCOMPARE((*found)->contractNo, QStringLiteral("20080306093000"));
        QCOMPARE((*found)->customerName, kLi);
        QCOMPARE((*found)->phone, QStringLiteral("13800000001"));
    }

private slots:
    void initTestCase() {
        testsupport::initEnvironment();
        passwords::useMinimalCostForTests(true);
    }
    void cleanup() { m_test.reset(); }

    void theHomeScreenNamesTheLateCustomers_data() { shops(); }
    void theHomeScreenNamesTheLateCustomers() {
        QFETCH(int, shop);
        QFETCH(bool, ownText);
        openShop(Shop(shop));
        if (QTest::currentTestFailed()) return;
        // The fast match on the program's own text, the view followed on the old shop's.
        QCOMPARE(db().schemaNames().customerTextIsOwn(), ownText);
        const Result<DeskFigures> figures = DeskQueries(db()).load(kNow);
        QVERIFY_RESULT(figures);
        QHash<QString, QString> named;
        for (const DeskContract& c : figures->overdue)
            named.insert(c.contractNo, c.customer + QLatin1Char('/') + c.phone);
        const QHash<QString, QString> expected = {
            {QStringLiteral("20080306093000"), kLi + QStringLiteral("/13800000001")},
            {QStringLiteral("20080305080000"), kWang + QStringLiteral("/13800000002")}};
        QCOMPARE(named, expected);
    }

    void theLicenceRemindersFindTheDrivers_data() { shops(); }
    void theLicenceRemindersFindTheDrivers() {
        QFETCH(int, shop);
        openShop(Shop(shop));
        if (QTest::currentTestFailed()) return;
        const Result<QList<Reminder>> reminders = DeskReminders(db()).load(kNow.date(), 30);
        QVERIFY_RESULT(reminders);
        QMap<qint64, QString> licences;
        for (const Reminder& r : *reminders)
            if (r.kind == Reminder::Kind::Licence)
                licences.insert(r.id, r.subject + QLatin1Char('/') + r.date.toString(Qt::ISODate));
        const QMap<qint64, QString> expected = {
            {idOf(kLi), kLi + QLatin1Char(' ') + kLiCard + QStringLiteral("/2008-03-20")},
            {idOf(kZhao), kZhao + QStringLiteral(" 110101197003030033/2008-03-25")}};
        QCOMPARE(licences, expected);
    }

    void theViolationLookupNamesTheRenter_data() { shops(); }
    void theViolationLookupNamesTheRenter() {
        QFETCH(int, shop);
        QFETCH(bool, ownText);
        openShop(Shop(shop));
        if (QTest::currentTestFailed()) return;
        verifyViolationLookup(db());
        if (QTest::currentTestFailed()) return;
        // A further connection (a worker's) to the same database takes the answer over with the
        // names, without looking at the view again.
        Database worker(db().settings());
        QVERIFY_RESULT(worker.open());
        QCOMPARE(worker.schemaNames().customerTextIsOwn(), ownText);
        verifyViolationLookup(worker);
    }

    void theContractPaperNamesTheCustomer_data() { shops(); }
    void theContractPaperNamesTheCustomer() {
        QFETCH(int, shop);
        openShop(Shop(shop));
        if (QTest::currentTestFailed()) return;
        const Result<ContractPaper> paper = loadContractPaper(
            db(), Actor{QStringLiteral("张三"), Role::Clerk}, QStringLiteral("20080306093000"));
        QVERIFY_RESULT(paper);
        const CustomerInfo& c = paper->customer;
        QCOMPARE(QStringList({c.name, c.idCard, c.phone, c.memberType, c.licenceEnd}),
                 QStringList({kLi, kLiCard, QStringLiteral("13800000001"), QStringLiteral("金卡"),
                              QStringLiteral("2008-03-20")}));
    }

    void theReportsCountTheRightCustomer_data() { shops(); }
    void theReportsCountTheRightCustomer() {
        QFETCH(int, shop);
        openShop(Shop(shop));
        if (QTest::currentTestFailed()) return;
        const ReportPeriod march{QDate(2008, 3, 1), QDate(2008, 3, 31)};
        const Result<QList<RevenueReport::Line>> byType =
            RevenueReport::load(db(), march, RevenueReport::Grouping::MemberType);
        QVERIFY_RESULT(byType);
        QCOMPARE(byType->size(), 1);
        QCOMPARE(byType->first().key, QStringLiteral("金卡"));
        QCOMPARE(byType->first().contracts, 1);
        QCOMPARE(byType->first().total.fixedText(), QStringLiteral("370.00"));

        const Result<QList<CustomerRanking::Line>> ranking =
            CustomerRanking::load(db(), march, CustomerRanking::By::Revenue, 20);
        QVERIFY_RESULT(ranking);
        QVERIFY(!ranking->isEmpty());
        QCOMPARE(ranking->first().customer, textOf(kLi));
        QCOMPARE(ranking->first().revenue.fixedText(), QStringLiteral("370.00"));
        QCOMPARE(ranking->first().rentals, 2);
    }
};

QTEST_GUILESS_MAIN(TestCustomerView)
#include "TestCustomerView.moc"

#include <QtTest>
#include <memory>

#include "data/Database.h"
#include "rental/RentalService.h"
#include "rental/StoredAmount.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"

using Outcome = RentalService::Outcome;
using testsupport::yuan;
Q_DECLARE_METATYPE(RentalService::Outcome)

namespace {

const QString kPlateA = QStringLiteral("京A10001");
const QString kPlateB = QStringLiteral("京A10002");

RentalContract contractFor(const QString& plate, const QString& customer) {
    RentalContract c;
    c.contractNo = QStringLiteral("2024060710000067");
    c.plate = plate;
    c.customer = customer;
    c.mode = QStringLiteral("日租");
    c.pickUp = QDateTime(QDate(2024, 6, 7), QTime(10, 0));
    c.plannedReturn = QDateTime(QDate(2024, 6, 10), QTime(10, 0));
    c.documents = QStringLiteral("是");
    c.fee = yuan(720);
    c.depositCollected = yuan(2720);
    c.paymentMethod = QStringLiteral("现金");
    return c;
}

ReturnRecord returnOf(const RentalContract& c, double actualCharge) {
    ReturnRecord r;
    r.paymentMethod = QStringLiteral("现金");
    r.pickUp = c.pickUp;
    r.plannedReturn = c.plannedReturn;
    r.actualReturn = QDateTime(QDate(2024, 6, 10), QTime(11, 30));
    r.fuel = yuan(50);
    r.overtimeHours = 3;
    r.remark = QStringLiteral("油箱未满");
    r.actualCharge = yuan(actualCharge);
    return r;
}

}  // namespace

class TestRentalService : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    QString m_customer;

    QString carStatus(const QString& plate) {
        return m_db
            ->scalar(QStringLiteral("select {汽车状态} from {车辆信息} where {车牌号码} = ?"),
                     {plate})
            .toString();
    }
    qint64 contractCount() {
        return m_db->scalar(QStringLiteral("select count(*) from {汽车租赁信息}")).toLongLong();
    }
    qint64 rentOut(const QString& plate) {
        RentalService service(m_db->db());
        qint64 id = -1;
        const RentalService::Status s =
            service.rentOut(testsupport::kManager, contractFor(plate, m_customer), &id);
        if (!s) qWarning("rent-out failed: %s", qPrintable(s.failure.text));
        return id;
    }

private slots:
    void initTestCase() { testsupport::initEnvironment(); }

    void init() {
        m_db = std::make_unique<TestDatabase>();
        m_db->addCar(kPlateA);
        m_db->addCar(kPlateB);
        m_db->addMemberType(QStringLiteral("金卡"), 0.9);
        m_db->addCustomer(QStringLiteral("张三"), QStringLiteral("110101199001011234"),
                          QStringLiteral("金卡"));
        m_customer =
            m_db->customerText(QStringLiteral("张三"), QStringLiteral("110101199001011234"));
    }
    void cleanup() { m_db.reset(); }

    // Another desk changes a tariff, the car's deposit or the customer's discount between the
    // window's pricing and the save: the write prices the contract again in its own transaction
    // and stores nothing when the figures differ from the window's. The car's deposit is no part
    // of a return's charge.
    void pricedAgainInTheWrite_data() {
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<Outcome>("outcome");
        const QString tariff = QStringLiteral("update {车辆信息} set {日租金} = ?");
        const QString deposit = QStringLiteral("update {车辆信息} set {押金} = ?");
        const QString overtime = QStringLiteral("update {车辆信息} set {超时费用} = ?");
        const QString rate = QStringLiteral("update {会员类型信息} set {打折率} = ?");
        for (const char* write : {"rent-out", "correction", "return"}) {
            QTest::addRow("%s, daily tariff", write)
                << QString::fromLatin1(write) << tariff << QVariant(210.0) << Outcome::PriceChanged;
            QTest::addRow("%s, discount rate", write)
                << QString::fromLatin1(write) << rate << QVariant(0.8) << Outcome::PriceChanged;
            QTest::addRow("%s, daily tariff a cent up", write)
                << QString::fromLatin1(write) << tariff << QVariant(200.01)
                << Outcome::PriceChanged;
        }
        // 0.9 × (600 + 200.004) is still 720.00 to the cent.
        QTest::newRow("rent-out, a change the figures do not show")
            << QStringLiteral("rent-out") << tariff << QVariant(200.004) << Outcome::Done;
        QTest::newRow("rent-out, car deposit")
            << QStringLiteral("rent-out") << deposit << QVariant(2500.0) << Outcome::PriceChanged;
        QTest::newRow("correction, car deposit")
            << QStringLiteral("correction") << deposit << QVariant(2500.0) << Outcome::PriceChanged;
        QTest::newRow("return, overtime price")
            << QStringLiteral("return") << overtime << QVariant(25.0) << Outcome::PriceChanged;
        QTest::newRow("return, car deposit")
            << QStringLiteral("return") << deposit << QVariant(2500.0) << Outcome::Done;
        QTest::newRow("rent-out, nothing changed")
            << QStringLiteral("rent-out") << QString() << QVariant() << Outcome::Done;
    }
    void pricedAgainInTheWrite() {
        QFETCH(QString, write);
        QFETCH(QString, change);
        QFETCH(QVariant, value);
        QFETCH(Outcome, outcome);
        // As the windows priced it: 720 for Friday to Monday, cover 2720; at the return 3
        // overtime hours at 20 and 50 for fuel.
        RentalContract c =
            testsupport::pricedAsTheEditor(m_db->db(), contractFor(kPlateA, m_customer));
        QCOMPARE(c.fee, std::optional<Money>(yuan(720)));
        const qint64 open = write == QLatin1String("rent-out") ? -1 : rentOut(kPlateA);
        const qint64 contracts = contractCount();
        if (write == QLatin1String("correction")) c.depositCollected = yuan(3000);
        std::unique_ptr<Database> otherDesk = m_db->openSecondConnection();
        if (!change.isEmpty()) QVERIFY(otherDesk->ExeSql(change, {value}));

        RentalService service(m_db->db());
        RentalService::Status s;
        if (write == QLatin1String("rent-out"))
            s = service.rentOut(testsupport::kManager, c);
        else if (write == QLatin1String("correction"))
            s = service.saveContract(testsupport::kManager, open, c);
        else
            s = service.returnCar(testsupport::kManager, open, returnOf(c, 830));
        QCOMPARE(s.outcome, outcome);
        if (outcome == Outcome::Done) return;
        QCOMPARE(s.failure.text, RentalService::kPriceChangedMessage);
        QCOMPARE(contractCount(), contracts);
        if (write == QLatin1String("rent-out")) {
            QCOMPARE(carStatus(kPlateA), QStringLiteral("正常"));
            return;
        }
        RentalContract stored;
        QCOMPARE(service.loadContract(open, &stored).outcome, Outcome::Done);
        QCOMPARE(stored.status, QStringLiteral("出租"));
        QCOMPARE(stored.depositCollected, std::optional<Money>(yuan(2720)));
        QVERIFY(!stored.actualCharge);
        QCOMPARE(carStatus(kPlateA), QStringLiteral("使用中"));
    }

    // An amount reaches the column as the decimal it is, also a decimal column of a shop's own
    // schema that takes a binary double's digits as they come (0.29999999999999999).
    void amountsStoredAsTheirDecimal_data() {
        QTest::addColumn<QString>("columnType");
        QTest::addColumn<QString>("fine");  // 0.3 as the column writes it
        QTest::newRow("as created") << QString() << QStringLiteral("0.3");
        if (TestDatabase::backendName() != QLatin1String("sqlite"))
            QTest::newRow("numeric") << QStringLiteral("numeric") << QStringLiteral("0.30");
    }
    void amountsStoredAsTheirDecimal() {
        QFETCH(QString, columnType);
        QFETCH(QString, fine);
        for (const char* column : {"加油费", "罚单"}) {
            if (!columnType.isEmpty())
                QVERIFY(m_db->exec(QStringLiteral("alter table {汽车租赁信息} alter column {%1} "
                                                  "type %2")
                                       .arg(QString::fromUtf8(column), columnType)));
        }
        const qint64 id = rentOut(kPlateA);
        ReturnRecord r = returnOf(contractFor(kPlateA, m_customer), 0);
        r.fuel = yuan(1234567.89);
        r.fine = yuan(0.3);
        r.actualCharge = yuan(720 + 60) + r.fuel + r.fine;
        QCOMPARE(RentalService(m_db->db()).returnCar(testsupport::kManager, id, r).outcome,
                 Outcome::Done);
        const auto text = [&](const char* column) {
            return m_db
                ->scalar(
                    QStringLiteral("select cast({%1} as text) from {汽车租赁信息} where {ID} = ?")
                        .arg(QString::fromUtf8(column)),
                    {id})
                .toString();
        };
        QCOMPARE(text("加油费"), QStringLiteral("1234567.89"));
        QCOMPARE(text("罚单"), fine);
    }

    void rentOutStoresAnOpenContractAndTakesTheCar() {
        const qint64 id = rentOut(kPlateA);
        QVERIFY(id > 0);
        QCOMPARE(carStatus(kPlateA), QStringLiteral("使用中"));
        QCOMPARE(carStatus(kPlateB), QStringLiteral("正常"));

        RentalContract stored;
        QCOMPARE(RentalService(m_db->db()).loadContract(id, &stored).outcome, Outcome::Done);
        QCOMPARE(stored.status, QStringLiteral("出租"));
        QCOMPARE(stored.plate, kPlateA);
        QCOMPARE(stored.customer, m_customer);
        QCOMPARE(stored.pickUp, QDateTime(QDate(2024, 6, 7), QTime(10, 0)));
        QCOMPARE(stored.plannedReturn, QDateTime(QDate(2024, 6, 10), QTime(10, 0)));
        QCOMPARE(stored.fee, std::optional<Money>(yuan(720)));
        QCOMPARE(stored.depositCollected, std::optional<Money>(yuan(2720)));
        QVERIFY(!stored.actualReturn.isValid());
        QVERIFY(!stored.fuel.has_value());
    }

    // Whatever keeps the car from being free, the rent-out stores nothing and says why: another
    // desk's rental, or this shop's own data (a contract still open on a car marked free), also
    // where no unique index guards the open contracts.
    void carNoLongerFree_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("withoutIndex");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("message");
        const QString taken = QStringLiteral("该车辆已被其他柜台租出,请重新选择车辆!");
        const QString open = QStringLiteral("该车辆还有未归还的租赁合同,不能出租!");
        QTest::newRow("rented by another desk")
            << QStringLiteral("desk") << false << Outcome::CarTaken << taken;
        QTest::newRow("under repair") << QStringLiteral("repair") << false << Outcome::CarInRepair
                                      << QStringLiteral(
                                             "车辆 京A10001 正在维修,尚无预计修好日期,"
                                             "租期 2024-06-07 10:00 至 2024-06-10 10:00 不能出租!");
        QTest::newRow("open contract left on a free car")
            << QStringLiteral("contract") << false << Outcome::OpenContract << open;
        QTest::newRow("open contract on a free car, no unique index")
            << QStringLiteral("contract") << true << Outcome::OpenContract << open;
        QTest::newRow("another desk's rental, car set free, no unique index")
            << QStringLiteral("desk, freed") << true << Outcome::OpenContract << open;
    }
    void carNoLongerFree() {
        QFETCH(QString, how);
        QFETCH(bool, withoutIndex);
        QFETCH(Outcome, outcome);
        QFETCH(QString, message);
        if (withoutIndex)
            QVERIFY(m_db->exec(QStringLiteral("drop index {ux_汽车租赁信息_出租车辆}")));
        qint64 before = 0;
        if (how.startsWith(QLatin1String("desk"))) {
            std::unique_ptr<Database> other = m_db->openSecondConnection();
            QCOMPARE(RentalService(*other)
                         .rentOut(testsupport::kManager, contractFor(kPlateA, m_customer))
                         .outcome,
                     Outcome::Done);
            before = 1;
        } else if (how == QLatin1String("repair")) {
            QVERIFY(m_db->exec(
                QStringLiteral("update {车辆信息} set {汽车状态} = ? where {车牌号码} = ?"),
                {QStringLiteral("维修"), kPlateA}));
        } else {
            m_db->insert(QStringLiteral("汽车租赁信息"),
                         {{QStringLiteral("车牌ID"), kPlateA},
                          {QStringLiteral("合同状态"), QStringLiteral("出租")}});
            before = 1;
        }
        if (how.endsWith(QLatin1String("freed")))
            QVERIFY(m_db->exec(
                QStringLiteral("update {车辆信息} set {汽车状态} = ? where {车牌号码} = ?"),
                {QStringLiteral("正常"), kPlateA}));
        const QString statusBefore = carStatus(kPlateA);

        RentalService service(m_db->db());
        const RentalService::Status s =
            service.rentOut(testsupport::kManager, contractFor(kPlateA, m_customer));
        QCOMPARE(s.outcome, outcome);
        QCOMPARE(s.failure.text, message);
        QCOMPARE(contractCount(), before);
        QCOMPARE(carStatus(kPlateA), statusBefore);  // the car update went back with the insert
    }

    // A desk in the middle of its own write holds the row: the rent-out or the return waits as
    // long as the lock timeout, then gives up as busy with nothing written. The desk's
    // connection is given a short timeout, as the program's setting would.
    void rowHeldByAnotherDeskEndsBusy_data() {
        QTest::addColumn<bool>("returning");
        QTest::newRow("rent-out, car held") << false;
        QTest::newRow("return, contract held") << true;
    }
    void rowHeldByAnotherDeskEndsBusy() {
        QFETCH(bool, returning);
        const qint64 id = returning ? rentOut(kPlateA) : -1;
        const QString statusBefore = carStatus(kPlateA);
        std::unique_ptr<Database> other = m_db->openSecondConnection();
        QVERIFY(other->beginTransaction());
        if (returning)
            QVERIFY(
                other->ExeSql(QStringLiteral("update {汽车租赁信息} set {备注} = ? where {ID} = ?"),
                              {QStringLiteral("电话联系"), id}));
        else
            QVERIFY(other->ExeSql(
                QStringLiteral("update {车辆信息} set {车辆颜色} = ? where {车牌号码} = ?"),
                {QStringLiteral("红"), kPlateA}));
        ConnectionSettings quick = m_db->settings();
        quick.lockTimeoutMs = 500;
        Database desk(quick);
        QVERIFY(desk.open());
        if (m_db->isServer())
            QCOMPARE(desk.GetFirstValue(QStringLiteral("show lock_timeout")).text(),
                     QStringLiteral("500ms"));
        RentalService service(desk);
        const RentalContract c = contractFor(kPlateA, m_customer);
        const RentalService::Status s =
            returning ? service.returnCar(testsupport::kManager, id, returnOf(c, 830))
                      : service.rentOut(testsupport::kManager, c);
        QVERIFY(other->rollback());
        QCOMPARE(s.outcome, Outcome::Busy);
        QCOMPARE(s.failure.text, QStringLiteral("数据库正忙,请稍后再试!"));
        QCOMPARE(contractCount(), returning ? 1 : 0);
        QCOMPARE(carStatus(kPlateA), statusBefore);
        if (returning)
            QCOMPARE(
                m_db->scalar(QStringLiteral("select {合同状态} from {汽车租赁信息}")).toString(),
                QStringLiteral("出租"));
    }

    void deleteFreesTheCarOfAnOpenContract() {
        const qint64 id = rentOut(kPlateA);
        QCOMPARE(RentalService(m_db->db()).deleteContract(testsupport::kManager, id).outcome,
                 Outcome::Done);
        QCOMPARE(contractCount(), 0);
        QCOMPARE(carStatus(kPlateA), QStringLiteral("正常"));
        QCOMPARE(RentalService(m_db->db()).deleteContract(testsupport::kManager, id).outcome,
                 Outcome::NotFound);
    }

    void deletingAnOldReturnedContractLeavesTheCarOut() {
        RentalService service(m_db->db());
        const qint64 first = rentOut(kPlateA);
        QCOMPARE(service
                     .returnCar(testsupport::kManager, first,
                                returnOf(contractFor(kPlateA, m_customer), 830))
                     .outcome,
                 Outcome::Done);
        const qint64 second = rentOut(kPlateA);
        QVERIFY(second > first);
        QCOMPARE(service.deleteContract(testsupport::kManager, first).outcome, Outcome::Done);
        QCOMPARE(carStatus(kPlateA), QStringLiteral("使用中"));
    }

    void returnClosesTheContractOnce() {
        const qint64 id = rentOut(kPlateA);
        RentalService service(m_db->db());
        const RentalContract c = contractFor(kPlateA, m_customer);
        QCOMPARE(service.returnCar(testsupport::kManager, id, returnOf(c, 830)).outcome,
                 Outcome::Done);
        QCOMPARE(carStatus(kPlateA), QStringLiteral("正常"));

        RentalContract stored;
        QCOMPARE(service.loadContract(id, &stored).outcome, Outcome::Done);
        QCOMPARE(stored.status, QStringLiteral("归还"));
        QCOMPARE(stored.actualCharge, std::optional<Money>(yuan(830)));
        QCOMPARE(stored.depositCollected, std::optional<Money>(yuan(2720)));  // as collected
        QCOMPARE(stored.fee, std::optional<Money>(yuan(720)));
        QCOMPARE(stored.actualReturn, QDateTime(QDate(2024, 6, 10), QTime(11, 30)));
        QCOMPARE(stored.fuel, std::optional<Money>(yuan(50)));
        QCOMPARE(stored.overtimeHours, std::optional<double>(3));
        QCOMPARE(stored.remark, QStringLiteral("油箱未满"));

        // A second desk that had the same contract open.
        std::unique_ptr<Database> other = m_db->openSecondConnection();
        RentalService late(*other);
        const RentalService::Status s = late.returnCar(testsupport::kManager, id, returnOf(c, 999));
        QCOMPARE(s.outcome, Outcome::AlreadyReturned);
        QCOMPARE(s.failure.text, RentalService::kAlreadyReturnedMessage);
        QCOMPARE(service.loadContract(id, &stored).outcome, Outcome::Done);
        QCOMPARE(stored.actualCharge, std::optional<Money>(yuan(830)));
    }

    // Another desk changes the contract's pick-up after the return window loaded it: the return
    // prices the stored one and keeps it, and is refused when the charge the clerk saw no longer
    // holds. A correction made at the return is stored, unless it would overwrite theirs.
    void returnPricedAgainstTheStoredPickUp_data() {
        QTest::addColumn<QDateTime>("theirs");  // invalid: no other desk
        QTest::addColumn<bool>("returnedThere");
        QTest::addColumn<QDateTime>("ours");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QDateTime>("stored");
        const QDateTime loaded(QDate(2024, 6, 7), QTime(10, 0));
        const QDateTime earlier(QDate(2024, 6, 7), QTime(8, 0));
        const QDateTime dayBefore(QDate(2024, 6, 6), QTime(10, 0));
        QTest::newRow("theirs, the same charge")
            << earlier << false << loaded << Outcome::Done << earlier;
        QTest::newRow("theirs, a day more")
            << dayBefore << false << loaded << Outcome::Changed << dayBefore;
        QTest::newRow("ours alone") << QDateTime() << false << earlier << Outcome::Done << earlier;
        QTest::newRow("ours over theirs")
            << dayBefore << false << earlier << Outcome::Changed << dayBefore;
        QTest::newRow("ours over theirs, returned there")
            << dayBefore << true << earlier << Outcome::AlreadyReturned << dayBefore;
    }
    void returnPricedAgainstTheStoredPickUp() {
        QFETCH(QDateTime, theirs);
        QFETCH(bool, returnedThere);
        QFETCH(QDateTime, ours);
        QFETCH(Outcome, outcome);
        QFETCH(QDateTime, stored);
        const qint64 id = rentOut(kPlateA);
        const RentalContract c = contractFor(kPlateA, m_customer);
        ReturnRecord r = returnOf(c, 830);
        r.loadedPickUp = c.pickUp;
        r.pickUp = ours;
        if (theirs.isValid()) {
            std::unique_ptr<Database> otherDesk = m_db->openSecondConnection();
            QVERIFY(otherDesk->ExeSql(
                QStringLiteral("update {汽车租赁信息} set {租车时间} = ?, {合同状态} = ? "
                               "where {ID} = ?"),
                {theirs, returnedThere ? QStringLiteral("归还") : QStringLiteral("出租"), id}));
        }
        RentalService service(m_db->db());
        const RentalService::Status s = service.returnCar(testsupport::kManager, id, r);
        QCOMPARE(s.outcome, outcome);
        RentalContract after;
        QCOMPARE(service.loadContract(id, &after).outcome, Outcome::Done);
        QCOMPARE(after.pickUp, stored);
        if (outcome == Outcome::Done) {
            QCOMPARE(after.actualCharge, std::optional<Money>(yuan(830)));
            return;
        }
        QCOMPARE(s.failure.text, returnedThere ? RentalService::kAlreadyReturnedMessage
                                               : RentalService::kChangedMessage);
        QCOMPARE(after.status, returnedThere ? QStringLiteral("归还") : QStringLiteral("出租"));
        QVERIFY(!after.actualCharge);
        QCOMPARE(carStatus(kPlateA), QStringLiteral("使用中"));
    }

    void saveWithAnotherCarMovesTheStatuses() {
        const qint64 id = rentOut(kPlateA);
        RentalService service(m_db->db());
        RentalContract c = contractFor(kPlateB, m_customer);
        c.depositCollected = yuan(5000);
        c.paymentMethod = QStringLiteral("现金");
        QCOMPARE(service.saveContract(testsupport::kManager, id, c).outcome, Outcome::Done);
        QCOMPARE(carStatus(kPlateA), QStringLiteral("正常"));
        QCOMPARE(carStatus(kPlateB), QStringLiteral("使用中"));
        RentalContract stored;
        QCOMPARE(service.loadContract(id, &stored).outcome, Outcome::Done);
        QCOMPARE(stored.plate, kPlateB);
        QCOMPARE(stored.status, QStringLiteral("出租"));
        QCOMPARE(stored.depositCollected, std::optional<Money>(yuan(5000)));
    }

    void saveWithACarThatIsNotFreeChangesNothing() {
        const qint64 id = rentOut(kPlateA);
        const QString plateC = QStringLiteral("京A10003");
        m_db->addCar(plateC);
        rentOut(plateC);
        RentalService service(m_db->db());
        QCOMPARE(service.saveContract(testsupport::kManager, id, contractFor(plateC, m_customer))
                     .outcome,
                 Outcome::CarTaken);
        RentalContract stored;
        QCOMPARE(service.loadContract(id, &stored).outcome, Outcome::Done);
        QCOMPARE(stored.plate, kPlateA);
        QCOMPARE(carStatus(kPlateA), QStringLiteral("使用中"));
        QCOMPARE(contractCount(), 2);
    }

    void saveAfterAnotherDeskReturnedTheContract() {
        const qint64 id = rentOut(kPlateA);
        std::unique_ptr<Database> other = m_db->openSecondConnection();
        QCOMPARE(RentalService(*other)
                     .returnCar(testsupport::kManager, id,
                                returnOf(contractFor(kPlateA, m_customer), 830))
                     .outcome,
                 Outcome::Done);
        // This desk still believes the contract is open and moves it to another car.
        RentalService service(m_db->db());
        QCOMPARE(service.saveContract(testsupport::kManager, id, contractFor(kPlateB, m_customer))
                     .outcome,
                 Outcome::Done);
        QCOMPARE(carStatus(kPlateA), QStringLiteral("正常"));
        QCOMPARE(carStatus(kPlateB), QStringLiteral("正常"));  // a returned contract holds no car
        RentalContract stored;
        QCOMPARE(service.loadContract(id, &stored).outcome, Outcome::Done);
        QCOMPARE(stored.status, QStringLiteral("归还"));
    }
};

QTEST_GUILESS_MAIN(TestRentalService)
#include "TestRentalService.moc"

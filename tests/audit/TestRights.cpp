#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <functional>

#include "audit/AuditLog.h"
#include "audit/Rights.h"
#include "booking/BookingService.h"
#include "data/Database.h"
#include "data/Recordset.h"
#include "data/Schema.h"
#include "data/SchemaCheck.h"
#include "data/SchemaUpgrade.h"
#include "master/MasterTable.h"
#include "rental/RentalFixture.h"
#include "rental/RentalService.h"
#include "shell/AdminAccounts.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"
#include "support/VerifyResult.h"
#include "util/Messages.h"

using testsupport::kClerk;
using testsupport::kManager;

namespace {

// What a write ended with, in one shape whatever service made it.
struct Ended {
    bool done = false;
    Failure failure;
};

Ended of(const Result<>& r) {
    return {r.ok(), r.ok() ? Failure{} : r.failure()};
}
Ended of(const Result<MasterTable::Update>& r) {
    if (!r) return {false, r.failure()};
    return {*r == MasterTable::Update::Done, {}};
}
Ended of(const RentalService::Status& s) {
    return {bool(s), s.failure};
}
Ended of(const BookingService::Status& s) {
    return {bool(s), s.failure};
}

// The shop of the rental tests with its two accounts (a manager and a clerk), an open contract
// on the first car and a returned one on the second.
struct Shop : RentalFixture {
    qint64 managerId = -1;
    qint64 clerkId = -1;
    qint64 open = -1;
    qint64 returned = -1;

    Shop() {
        managerId = db->insert(schema::kAdmins, {{QStringLiteral("名称"), kManager.name},
                                                 {QStringLiteral("密码"), QStringLiteral("x")},
                                                 {schema::kRoleColumn, kManagerRoleText}});
        clerkId = db->insert(schema::kAdmins, {{QStringLiteral("名称"), kClerk.name},
                                               {QStringLiteral("密码"), QStringLiteral("x")},
                                               {schema::kRoleColumn, kClerkRoleText}});
        returned = rentOut(kOtherPlate);
        ReturnRecord back;
        back.paymentMethod = QStringLiteral("现金");
        back.pickUp = friday();
        back.plannedReturn = monday();
        back.actualReturn = monday();
        back.actualCharge = testsupport::yuan(720);  // as the return window prices it
        RentalService(db->db()).returnCar(kManager, returned, back);
        open = rentOut(kPlate);
    }

    qint64 idOf(const QString& table, const QString& column, const QString& value) {
        return db
            ->scalar(QStringLiteral("select {ID} from {%1} where {%2} = ?").arg(table, column),
                     {value})
            .toLongLong();
    }

    // Every row the program keeps, but the trail.
    QStringList everything() {
        return testsupport::tableRows(db->db(), {{schema::kCars, schema::kId},
                                                 {schema::kAdmins, schema::kId},
                                                 {schema::kMemberTypes, schema::kId},
                                                 {schema::kCustomers, schema::kId},
                                                 {schema::kContracts, schema::kId},
                                                 {schema::kBookings, schema::kId}});
    }
    qint64 trailRows() {
        return db->scalar(QStringLiteral("select count(*) from {操作日志}")).toLongLong();
    }
};

using Action = std::function<Ended(Shop& shop, const Actor& actor)>;

Ended saveCar(Shop& s, const Actor& a, const QString& column, const QVariant& value) {
    const qint64 car = s.idOf(schema::kCars, QStringLiteral("车牌号码"), Shop::kPlate);
    return of(MasterTable(s.db->db(), schema::kCars).update(a, car, {column}, {value}));
}

// Every write a desk can make, by name, through the core as the windows call it.
const QMap<QString, Action>& actions() {
    static const QMap<QString, Action> all = {
        {QStringLiteral("add administrator"),
         [](Shop& s, const Actor& a) {
             return of(MasterTable(s.db->db(), schema::kAdmins)
                           .insert(a, {QStringLiteral("名称"), QStringLiteral("密码")},
                                   {QStringLiteral("王五"), QStringLiteral("x")}));
         }},
        {QStringLiteral("create account"),
         [](Shop& s, const Actor& a) {
             return of(AdminAccounts(s.db->db())
                           .create(a, QStringLiteral("王五"), QStringLiteral("pw"), Role::Clerk));
         }},
        {QStringLiteral("rename administrator"),
         [](Shop& s, const Actor& a) {
             return of(
                 MasterTable(s.db->db(), schema::kAdmins)
                     .update(a, s.clerkId, {QStringLiteral("名称")}, {QStringLiteral("赵六")}));
         }},
        {QStringLiteral("promote administrator"),
         [](Shop& s, const Actor& a) {
             return of(MasterTable(s.db->db(), schema::kAdmins)
                           .updateIfUnchanged(a, s.clerkId, {}, {}, {schema::kRoleColumn},
                                              {kManagerRoleText}));
         }},
        {QStringLiteral("delete administrator"),
         [](Shop& s, const Actor& a) {
             return of(MasterTable(s.db->db(), schema::kAdmins).remove(a, s.clerkId));
         }},
        {QStringLiteral("delete customer"),
         [](Shop& s, const Actor& a) {
             const qint64 id =
                 s.idOf(schema::kCustomers, QStringLiteral("客户名称"), QStringLiteral("张三"));
             return of(MasterTable(s.db->db(), schema::kCustomers).remove(a, id));
         }},
        {QStringLiteral("delete car"),
         [](Shop& s, const Actor& a) {
             const qint64 id = s.idOf(schema::kCars, QStringLiteral("车牌号码"), Shop::kOtherPlate);
             return of(MasterTable(s.db->db(), schema::kCars).remove(a, id));
         }},
        {QStringLiteral("delete member type"),
         [](Shop& s, const Actor& a) {
             const qint64 id = s.idOf(schema::kMemberTypes, QStringLiteral("会员类型名称"),
                                      QStringLiteral("金卡"));
             return of(MasterTable(s.db->db(), schema::kMemberTypes).remove(a, id));
         }},
        {QStringLiteral("delete open contract"),
         [](Shop& s, const Actor& a) {
             return of(RentalService(s.db->db()).deleteContract(a, s.open));
         }},
        {QStringLiteral("delete returned contract"),
         [](Shop& s, const Actor& a) {
             return of(RentalService(s.db->db()).deleteContract(a, s.returned));
         }},
        {QStringLiteral("change daily tariff"),
         [](Shop& s, const Actor& a) { return saveCar(s, a, QStringLiteral("日租金"), 250.0); }},
        {QStringLiteral("change deposit"),
         [](Shop& s, const Actor& a) { return saveCar(s, a, QStringLiteral("押金"), 3000.0); }},
        {QStringLiteral("change overtime tariff"),
         [](Shop& s, const Actor& a) { return saveCar(s, a, QStringLiteral("超时费用"), 25.0); }},
        {QStringLiteral("add priced car"),
         [](Shop& s, const Actor& a) {
             return of(MasterTable(s.db->db(), schema::kCars)
                           .insert(a, {QStringLiteral("车牌号码"), QStringLiteral("日租金")},
                                   {QStringLiteral("京B20001"), 180.0}));
         }},
        {QStringLiteral("change member rate"),
         [](Shop& s, const Actor& a) {
             const qint64 id = s.idOf(schema::kMemberTypes, QStringLiteral("会员类型名称"),
                                      QStringLiteral("金卡"));
             return of(MasterTable(s.db->db(), schema::kMemberTypes)
                           .update(a, id, {QStringLiteral("打折率")}, {0.5}));
         }},
        {QStringLiteral("correct returned contract"),
         [](Shop& s, const Actor& a) {
             RentalContract c = s.weekendRental(Shop::kOtherPlate);
             c.documents = QStringLiteral("否");
             return of(RentalService(s.db->db()).saveContract(a, s.returned, c));
         }},
        {QStringLiteral("restore"),
         [](Shop& s, const Actor& a) {
             return of(rights::requireManager(s.db->db(), a, AuditLog::kRestore));
         }},
        {QStringLiteral("open the trail"),
         [](Shop& s, const Actor& a) {
             return of(rights::requireManager(s.db->db(), a, AuditLog::kOpenTrail));
         }},
        // The desk's work.
        {QStringLiteral("add customer"),
         [](Shop& s, const Actor& a) {
             return of(MasterTable(s.db->db(), schema::kCustomers)
                           .insert(a, {QStringLiteral("客户名称"), QStringLiteral("身份证号")},
                                   {QStringLiteral("李四"), QStringLiteral("110101199202021234")}));
         }},
        {QStringLiteral("change customer"),
         [](Shop& s, const Actor& a) {
             const qint64 id =
                 s.idOf(schema::kCustomers, QStringLiteral("客户名称"), QStringLiteral("张三"));
             return of(MasterTable(s.db->db(), schema::kCustomers)
                           .update(a, id, {QStringLiteral("电话")}, {QStringLiteral("139")}));
         }},
        {QStringLiteral("car description, tariff as stored"),
         [](Shop& s, const Actor& a) {
             const qint64 car = s.idOf(schema::kCars, QStringLiteral("车牌号码"), Shop::kPlate);
             return of(MasterTable(s.db->db(), schema::kCars)
                           .update(a, car, {QStringLiteral("车辆描述"), QStringLiteral("日租金")},
                                   {QStringLiteral("新换轮胎"), 200.0}));
         }},
        {QStringLiteral("add member type without rate"),
         [](Shop& s, const Actor& a) {
             return of(MasterTable(s.db->db(), schema::kMemberTypes)
                           .insert(a, {QStringLiteral("会员类型名称")}, {QStringLiteral("银卡")}));
         }},
        {QStringLiteral("correct open contract"),
         [](Shop& s, const Actor& a) {
             RentalContract c = s.weekendRental();
             c.documents = QStringLiteral("否");
             return of(RentalService(s.db->db()).saveContract(a, s.open, c));
         }},
        {QStringLiteral("return"),
         [](Shop& s, const Actor& a) {
             ReturnRecord back;
             back.paymentMethod = QStringLiteral("现金");
             back.pickUp = Shop::friday();
             back.plannedReturn = Shop::monday();
             back.actualReturn = Shop::monday();
             back.actualCharge = testsupport::yuan(720);
             return of(RentalService(s.db->db()).returnCar(a, s.open, back));
         }},
        {QStringLiteral("book and cancel"),
         [](Shop& s, const Actor& a) {
             Booking b;
             b.plate = Shop::kOtherPlate;
             b.customer = s.customer;
             b.mode = schema::kModeDaily;
             b.start = Shop::friday().addDays(7);
             b.end = Shop::monday().addDays(7);
             BookingService service(s.db->db(), &Shop::weekBefore);
             qint64 id = -1;
             if (const BookingService::Status booked = service.book(a, b, &id); !booked)
                 return of(booked);
             return of(service.cancel(a, id));
         }},
    };
    return all;
}

const QStringList kDeskWork = {
    QStringLiteral("add customer"),
    QStringLiteral("change customer"),
    QStringLiteral("car description, tariff as stored"),
    QStringLiteral("add member type without rate"),
    QStringLiteral("correct open contract"),
    QStringLiteral("return"),
    QStringLiteral("book and cancel"),
};

}  // namespace

class TestRights : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::initEnvironment(); }

    // Each write as a manager and as a clerk: the manager's goes through; the clerk's goes
    // through for the desk's work and is otherwise refused with nothing written but the
    // refusal's own trail row, which names who tried what.
    void everyWriteByRole_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("manager");
        QTest::addColumn<bool>("allowed");
        for (auto it = actions().cbegin(); it != actions().cend(); ++it) {
            const QByteArray name = it.key().toUtf8();
            const bool desk = kDeskWork.contains(it.key());
            QTest::newRow(name + " / 店长") << it.key() << true << true;
            QTest::newRow(name + " / 店员") << it.key() << false << desk;
        }
    }
    void everyWriteByRole() {
        QFETCH(QString, action);
        QFETCH(bool, manager);
        QFETCH(bool, allowed);
        Shop shop;
        const Actor& actor = manager ? kManager : kClerk;
        const QStringList before = shop.everything();
        const qint64 trail = shop.trailRows();

        const Ended ended = actions().value(action)(shop, actor);

        if (allowed) {
            QVERIFY2(ended.done, qPrintable(ended.failure.text));
            return;
        }
        QVERIFY(!ended.done);
        QCOMPARE(ended.failure.text, msg::kManagerOnly);
        QCOMPARE(ended.failure.kind, Failure::Kind::NotPermitted);
        QCOMPARE(shop.everything(), before);
        QCOMPARE(shop.trailRows(), trail + 1);
        const Result<Recordset> rs = shop.db->db().OpenRecordset(
            QStringLiteral("select * from {操作日志} order by {ID} desc"));
        QVERIFY_RESULT(rs);
        QCOMPARE(rs->text(0, QStringLiteral("操作")), AuditLog::kRefused);
        QCOMPARE(rs->text(0, QStringLiteral("管理员")), kClerk.name);
        const QJsonObject tried =
            QJsonDocument::fromJson(rs->text(0, QStringLiteral("变更内容")).toUtf8()).object();
        QVERIFY2(!tried.value(QStringLiteral("尝试")).toString().isEmpty(),
                 qPrintable(rs->text(0, QStringLiteral("变更内容"))));
    }

    // The last manager can neither go nor become a clerk; with a second one, either may.
    void lastManagerStays_data() {
        QTest::addColumn<bool>("demote");  // else delete
        QTest::addColumn<bool>("secondManager");
        QTest::newRow("delete the only manager") << false << false;
        QTest::newRow("demote the only manager") << true << false;
        QTest::newRow("delete one of two") << false << true;
        QTest::newRow("demote one of two") << true << true;
    }
    void lastManagerStays() {
        QFETCH(bool, demote);
        QFETCH(bool, secondManager);
        Shop shop;
        if (secondManager)
            QVERIFY(
                shop.db->exec(QStringLiteral("update {管理员信息} set {角色} = ? where {ID} = ?"),
                              {kManagerRoleText, shop.clerkId}));
        const QStringList before = shop.everything();
        MasterTable admins(shop.db->db(), schema::kAdmins);
        const Result<> written = demote ? admins.update(kManager, shop.managerId,
                                                        {schema::kRoleColumn}, {kClerkRoleText})
                                        : admins.remove(kManager, shop.managerId);
        if (secondManager) {
            QVERIFY_RESULT(written);
            return;
        }
        QVERIFY(!written);
        QCOMPARE(written.failure().text, msg::kLastManager);
        QCOMPARE(shop.everything(), before);
    }

    // Two desks each demote one of the last two managers at the same moment: one of them is
    // refused, and a manager is left.
    void twoDesksCannotBothDemote() {
        Shop shop;
        QVERIFY(shop.db->exec(QStringLiteral("update {管理员信息} set {角色} = ? where {ID} = ?"),
                              {kManagerRoleText, shop.clerkId}));
        const qint64 ids[] = {shop.managerId, shop.clerkId};
        bool done[2] = {false, false};
        QString why[2];
        const QStringList failures =
            testsupport::runDesksTogether(shop.db->settings(), 2, [&](Database& db, int desk) {
                const Result<> r =
                    MasterTable(db, schema::kAdmins)
                        .update(kManager, ids[desk], {schema::kRoleColumn}, {kClerkRoleText});
                done[desk] = r.ok();
                if (!r) why[desk] = r.failure().text;
            });
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        QVERIFY2(!(done[0] && done[1]), "both desks demoted a manager");
        QVERIFY2(done[0] || done[1], qPrintable(why[0] + QLatin1Char('\n') + why[1]));
        QCOMPARE(shop.db
                     ->scalar(QStringLiteral("select count(*) from {管理员信息} where {角色} = ?"),
                              {kManagerRoleText})
                     .toInt(),
                 1);
    }

    // The login hands the stored role to the actor.
    void loginCarriesTheRole_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("role");
        QTest::newRow("店长") << QVariant(kManagerRoleText) << int(Role::Manager);
        QTest::newRow("店员") << QVariant(kClerkRoleText) << int(Role::Clerk);
    }
    void loginCarriesTheRole() {
        QFETCH(QVariant, stored);
        QFETCH(int, role);
        TestDatabase db;
        QVERIFY_RESULT(
            AdminAccounts(db.db()).createFirst(QStringLiteral("甲"), QStringLiteral("p")));
        QCOMPARE(db.scalar(QStringLiteral("select {角色} from {管理员信息}")).toString(),
                 kManagerRoleText);  // the first account is the manager
        QVERIFY(db.exec(QStringLiteral("update {管理员信息} set {角色} = ?"), {stored}));
        const AdminAccounts::CheckResult checked =
            AdminAccounts(db.db()).check(QStringLiteral("甲"), QStringLiteral("p"));
        QCOMPARE(checked.check, AdminAccounts::Check::Accepted);
        QCOMPARE(checked.actor.name, QStringLiteral("甲"));
        QCOMPARE(int(checked.actor.role), role);
    }

    // A shop's database of the version before the roles, with accounts and rows in every table:
    // the upgrade makes every account a manager and changes no other cell.
    void upgradeMakesEveryAccountAManager() {
        Shop shop;
        QVERIFY(shop.db->exec(
            QStringLiteral("insert into {管理员信息} ({名称}, {密码}) values (?, ?)"),
            {QStringLiteral("O'Brien; 乙"), QVariant(QMetaType::fromType<QString>())}));
        QVERIFY(shop.db->exec(QStringLiteral("alter table {管理员信息} drop column {角色}")));
        const QString removed = testsupport::removePapersStep(shop.db->db());
        QVERIFY2(removed.isEmpty(), qPrintable(removed));
        QVERIFY(shop.db->exec(QStringLiteral("update {数据库版本} set {版本} = ?"),
                              {schema::kRolesVersion - 1}));
        const QStringList before = shop.everything();
        QCOMPARE(before.filter(schema::kAdmins + QLatin1Char('|')).size(), 3);

        const Result<SchemaStatus> status = prepareSchema(shop.db->db());
        QVERIFY_RESULT(status);
        QCOMPARE(status->version, schema::kSchemaVersion);
        const QStringList after = shop.everything();
        QCOMPARE(after.size(), before.size());
        for (int i = 0; i < before.size(); ++i) {
            const bool account = before.at(i).startsWith(schema::kAdmins + QLatin1Char('|'));
            if (account) {
                QCOMPARE(after.at(i), before.at(i) + QStringLiteral("|店长"));
                continue;
            }
            // The later step's columns come back empty.
            const QString added = after.at(i).mid(before.at(i).size());
            QVERIFY2(after.at(i).startsWith(before.at(i)) &&
                         added.count(QLatin1Char('|')) == added.size(),
                     qPrintable(after.at(i)));
        }
        // From then on a new account is a clerk.
        QVERIFY(shop.db->exec(QStringLiteral("insert into {管理员信息} ({名称}) values (?)"),
                              {QStringLiteral("丙")}));
        QCOMPARE(shop.db
                     ->scalar(QStringLiteral("select {角色} from {管理员信息} where {名称} = ?"),
                              {QStringLiteral("丙")})
                     .toString(),
                 kClerkRoleText);
    }

    // A database that says it is past the roles' step but lacks the column is refused.
    void roleColumnRequiredFromItsVersion() {
        TestDatabase db;
        QVERIFY(db.exec(QStringLiteral("alter table {管理员信息} drop column {角色}")));
        const Result<SchemaReport> report = inspectSchema(db.db());
        QVERIFY_RESULT(report);
        QCOMPARE(report->missing, QStringList{QStringLiteral("表 管理员信息 的列 角色")});
    }

    // A new account is a clerk unless made otherwise.
    void newAccountIsAClerk() {
        Shop shop;
        QVERIFY_RESULT(MasterTable(shop.db->db(), schema::kAdmins)
                           .insert(kManager, {QStringLiteral("名称"), QStringLiteral("密码")},
                                   {QStringLiteral("王五"), QStringLiteral("x")}));
        QCOMPARE(shop.db
                     ->scalar(QStringLiteral("select {角色} from {管理员信息} where {名称} = ?"),
                              {QStringLiteral("王五")})
                     .toString(),
                 kClerkRoleText);
    }
};

QTEST_MAIN(TestRights)
#include "TestRights.moc"

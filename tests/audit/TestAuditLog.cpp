#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <QTest>

#include "audit/AuditLog.h"
#include "data/Database.h"
#include "master/MasterTable.h"
#include "rental/RentalService.h"
#include "shell/AdminAccounts.h"
#include "shell/Session.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"
#include "support/VerifyResult.h"

namespace {

const Actor kAdministrator{QStringLiteral("管理员甲"), Role::Manager};
const QString kPlate = QStringLiteral("京A10001");

RentalContract contract(const QString& customer) {
    RentalContract c;
    c.contractNo = QStringLiteral("2024060710000067");
    c.plate = kPlate;
    c.customer = customer;
    c.mode = QStringLiteral("日租");
    c.pickUp = QDateTime(QDate(2024, 6, 7), QTime(10, 0));
    c.plannedReturn = QDateTime(QDate(2024, 6, 10), QTime(10, 0));
    c.documents = QStringLiteral("是");
    c.fee = testsupport::yuan(720);
    c.remark = QStringLiteral("首次租车");
    c.depositCollected = testsupport::yuan(2720);
    c.paymentMethod = QStringLiteral("现金");
    return c;
}

QJsonObject json(const QString& text) {
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// The fields of an opened contract, as an insert logs them.
const char* const kOpenedContract =
    R"({"合同编号":{"old":null,"new":"2024060710000067"},"车牌ID":{"old":null,"new":"京A10001"},)"
    R"("客户ID":{"old":null,"new":"张三 110101199001011234"},"租赁模式":{"old":null,"new":"日租"},)"
    R"("租车时间":{"old":null,"new":"2024-06-07 10:00:00"},"还车时间":{"old":null,"new":"2024-06-10 10:00:00"},)"
    R"("证件是否齐全":{"old":null,"new":"是"},"租车费用":{"old":null,"new":720},)"
    R"("合同状态":{"old":null,"new":"出租"},"备注":{"old":null,"new":"首次租车"},)"
    R"("实收押金费用":{"old":null,"new":2720}})";

}  // namespace

class TestAuditLog : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    QString m_customer;

    qint64 logRows() {
        return m_db->scalar(QStringLiteral("select count(*) from {操作日志}")).toLongLong();
    }
    qint64 rentOut() {
        qint64 id = 0;
        const RentalService::Status s =
            RentalService(m_db->db()).rentOut(kAdministrator, contract(m_customer), &id);
        if (!s) qWarning("rent-out failed: %s", qPrintable(s.failure.text));
        return id;
    }
    // Runs the write `kind`, after whatever it needs set up; gives the ID of the row it changed.
    qint64 write(const QString& kind);

private slots:
    void initTestCase() { testsupport::initEnvironment(); }
    void init() {
        m_db = std::make_unique<TestDatabase>();
        m_db->addCar(kPlate);
        // 90 %: the Friday-to-Monday rental of the contracts below costs 720.
        m_db->addMemberType(QStringLiteral("普通"), 0.9);
        m_db->addCustomer(QStringLiteral("张三"), QStringLiteral("110101199001011234"),
                          QStringLiteral("普通"));
        m_customer =
            m_db->customerText(QStringLiteral("张三"), QStringLiteral("110101199001011234"));
    }
    void cleanup() { m_db.reset(); }

    void everyWriteLeavesOneRow_data();
    void everyWriteLeavesOneRow();
    void failedWriteLeavesNone_data();
    void failedWriteLeavesNone();
    void logFailureUndoesTheWrite();
    void neverOutsideATransaction();
    void upgradeStepAddsTheTable();
    void readableChanges_data();
    void readableChanges();
};

qint64 TestAuditLog::write(const QString& kind) {
    Database& db = m_db->db();
    if (kind == QLatin1String("car add")) {
        const Result<> r =
            MasterTable(db, QStringLiteral("车辆信息"))
                .insert(kAdministrator, {QStringLiteral("车牌号码"), QStringLiteral("日租金")},
                        {QStringLiteral("京B20002"), 180.5});
        if (!r) return -1;
        return m_db
            ->scalar(QStringLiteral("select {ID} from {车辆信息} where {车牌号码} = ?"),
                     {QStringLiteral("京B20002")})
            .toLongLong();
    }
    if (kind == QLatin1String("customer save")) {
        const qint64 id = m_db->insert(QStringLiteral("客户信息"),
                                       {{QStringLiteral("客户名称"), QStringLiteral("李四")},
                                        {QStringLiteral("电话"), QStringLiteral("13800000000")}});
        const Result<> r =
            MasterTable(db, QStringLiteral("客户信息"))
                .update(kAdministrator, id, {QStringLiteral("客户名称"), QStringLiteral("电话")},
                        {QStringLiteral("李四"), QStringLiteral("13900000000")});
        return r ? id : -1;
    }
    if (kind == QLatin1String("customer checked save")) {
        const qint64 id = m_db->insert(QStringLiteral("客户信息"),
                                       {{QStringLiteral("客户名称"), QStringLiteral("李四")},
                                        {QStringLiteral("电话"), QStringLiteral("13800000000")}});
        const Result<MasterTable::Update> r =
            MasterTable(db, QStringLiteral("客户信息"))
                .updateIfUnchanged(kAdministrator, id, {QStringLiteral("电话")},
                                   {QStringLiteral("13800000000")}, {QStringLiteral("电话")},
                                   {QStringLiteral("13900000000")});
        return r && *r == MasterTable::Update::Done ? id : -1;
    }
    if (kind == QLatin1String("member type delete")) {
        const qint64 id = m_db->addMemberType(QStringLiteral("金卡"), 0.8);
        return MasterTable(db, QStringLiteral("会员类型信息")).remove(kAdministrator, id) ? id : -1;
    }
    if (kind == QLatin1String("administrator add")) {
        if (!AdminAccounts(db).create(kAdministrator, QStringLiteral("李四"),
                                      QStringLiteral("s3cret!")))
            return -1;
        return m_db
            ->scalar(QStringLiteral("select {ID} from {管理员信息} where {名称} = ?"),
                     {QStringLiteral("李四")})
            .toLongLong();
    }
    if (kind == QLatin1String("administrator password")) {
        const qint64 id = m_db->insert(QStringLiteral("管理员信息"),
                                       {{QStringLiteral("名称"), QStringLiteral("王五")},
                                        {QStringLiteral("密码"), QStringLiteral("old-pass")}});
        const Result<> r =
            MasterTable(db, QStringLiteral("管理员信息"))
                .update(kAdministrator, id, {QStringLiteral("名称"), QStringLiteral("密码")},
                        {QStringLiteral("王五"), QStringLiteral("new-pass")});
        return r ? id : -1;
    }
    if (kind == QLatin1String("password hashed at login")) {
        const qint64 id = m_db->insert(QStringLiteral("管理员信息"),
                                       {{QStringLiteral("名称"), QStringLiteral("赵六")},
                                        {QStringLiteral("密码"), QStringLiteral("clear")}});
        const AdminAccounts::CheckResult r =
            AdminAccounts(db).check(QStringLiteral("赵六"), QStringLiteral("clear"));
        return r.check == AdminAccounts::Check::Accepted && !r.notUpgraded ? id : -1;
    }
    if (kind == QLatin1String("rent-out")) return rentOut();
    const qint64 id = rentOut();
    RentalService service(db);
    if (kind == QLatin1String("contract save")) {
        // The customer's discount grew since: priced again, the rent is 680.
        if (!m_db->exec(QStringLiteral("update {会员类型信息} set {打折率} = ?"), {0.85}))
            return -1;
        RentalContract c = contract(m_customer);
        c.fee = testsupport::yuan(680);
        c.depositCollected = testsupport::yuan(2680);
        c.paymentMethod = QStringLiteral("现金");
        return service.saveContract(kAdministrator, id, c) ? id : -1;
    }
    if (kind == QLatin1String("return")) {
        ReturnRecord r;
        r.paymentMethod = QStringLiteral("现金");
        r.pickUp = contract(m_customer).pickUp;
        r.plannedReturn = contract(m_customer).plannedReturn;
        r.actualReturn = QDateTime(QDate(2024, 6, 10), QTime(11, 30));
        r.fuel = testsupport::yuan(50);
        r.overtimeHours = 3;
        r.remark = QStringLiteral("油箱未满");
        r.actualCharge = testsupport::yuan(830);
        return service.returnCar(kAdministrator, id, r) ? id : -1;
    }
    if (kind == QLatin1String("contract delete"))
        return service.deleteContract(kAdministrator, id) ? id : -1;
    qFatal("unknown write %s", qPrintable(kind));
}

void TestAuditLog::everyWriteLeavesOneRow_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("changes");

    QTest::newRow("car add")
        << "car add"
        << "新增"
        << "车辆信息"
        << R"({"车牌号码":{"old":null,"new":"京B20002"},"日租金":{"old":null,"new":180.5}})";
    QTest::newRow("customer save: only what changed")
        << "customer save"
        << "修改"
        << "客户信息"
        << R"({"电话":{"old":"13800000000","new":"13900000000"}})";
    QTest::newRow("customer save from an editor, over the row it loaded")
        << "customer checked save"
        << "修改"
        << "客户信息"
        << R"({"电话":{"old":"13800000000","new":"13900000000"}})";
    QTest::newRow("member type delete")
        << "member type delete"
        << "删除"
        << "会员类型信息"
        << R"({"会员类型名称":{"old":"金卡","new":null},"打折率":{"old":0.8,"new":null}})";
    QTest::newRow("administrator add")
        << "administrator add"
        << "新增"
        << "管理员信息"
        << R"({"名称":{"old":null,"new":"李四"},"密码":"密码已更改","角色":{"old":null,"new":"店员"}})";
    QTest::newRow("administrator password") << "administrator password"
                                            << "修改"
                                            << "管理员信息"
                                            << R"({"密码":"密码已更改"})";
    QTest::newRow("password hashed at login") << "password hashed at login"
                                              << "修改"
                                              << "管理员信息"
                                              << R"({"密码":"密码已更改"})";
    QTest::newRow("rent-out") << "rent-out"
                              << "租车"
                              << "汽车租赁信息" << kOpenedContract;
    QTest::newRow("contract save")
        << "contract save"
        << "修改合同"
        << "汽车租赁信息"
        << R"({"租车费用":{"old":720,"new":680},"实收押金费用":{"old":2720,"new":2680}})";
    QTest::newRow("return")
        << "return"
        << "还车"
        << "汽车租赁信息"
        << R"({"合同状态":{"old":"出租","new":"归还"},"实际租车费用":{"old":null,"new":830},)"
           R"("归还日期":{"old":null,"new":"2024-06-10 11:30:00"},"加油费":{"old":null,"new":50},)"
           R"("罚单":{"old":null,"new":0},"维修费用":{"old":null,"new":0},"超时时间":{"old":null,"new":3},)"
           R"("其它费用":{"old":null,"new":0},"备注":{"old":"首次租车","new":"油箱未满"}})";
    QJsonObject deleted = json(QString::fromUtf8(kOpenedContract));
    for (auto it = deleted.begin(); it != deleted.end(); ++it)
        *it = QJsonObject{{"old", it->toObject().value("new")}, {"new", QJsonValue::Null}};
    QTest::newRow("contract delete")
        << "contract delete"
        << "删除合同"
        << "汽车租赁信息" << QString::fromUtf8(QJsonDocument(deleted).toJson());
}

void TestAuditLog::everyWriteLeavesOneRow() {
    QFETCH(QString, kind);
    QFETCH(QString, action);
    QFETCH(QString, table);
    QFETCH(QString, changes);
    const bool setupLogs =
        kind.startsWith(QLatin1String("contract")) || kind == QLatin1String("return");
    const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
    const qint64 id = write(kind);
    QVERIFY(id > 0);
    QCOMPARE(logRows(), setupLogs ? 2 : 1);

    const Result<Recordset> rs =
        m_db->db().OpenRecordset(QStringLiteral("select * from {操作日志} order by {ID} desc"));
    QVERIFY_RESULT(rs);
    QCOMPARE(rs->text(0, QStringLiteral("操作")), action);
    QCOMPARE(rs->text(0, QStringLiteral("数据表")), table);
    QCOMPARE(rs->value(0, QStringLiteral("记录ID")).toLongLong(), id);
    QCOMPARE(rs->text(0, QStringLiteral("管理员")),
             kind == QLatin1String("password hashed at login") ? QStringLiteral("赵六")
                                                               : QStringLiteral("管理员甲"));
    QCOMPARE(rs->text(0, QStringLiteral("柜台")), QSysInfo::machineHostName());
    const QDateTime at = rs->value(0, QStringLiteral("时间")).toDateTime();
    QVERIFY2(at >= started && at <= QDateTime::currentDateTime().addSecs(1),
             qPrintable(at.toString()));
    const QString stored = rs->text(0, QStringLiteral("变更内容"));
    QCOMPARE(json(stored), json(changes));
    // Neither the password nor its hash ever reaches the trail.
    for (const char* secret : {"s3cret!", "new-pass", "old-pass", "clear", "$"})
        QVERIFY2(!stored.contains(QString::fromUtf8(secret)), qPrintable(stored));
}

void TestAuditLog::failedWriteLeavesNone_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("duplicate plate") << "duplicate plate";
    QTest::newRow("car already out") << "car already out";
    QTest::newRow("contract already returned") << "already returned";
    QTest::newRow("save of a deleted row") << "missing row";
}

void TestAuditLog::failedWriteLeavesNone() {
    QFETCH(QString, kind);
    Database& db = m_db->db();
    RentalService service(db);
    qint64 before = logRows();
    if (kind == QLatin1String("duplicate plate")) {
        QVERIFY(!MasterTable(db, QStringLiteral("车辆信息"))
                     .insert(kAdministrator, {QStringLiteral("车牌号码")}, {kPlate}));
    } else if (kind == QLatin1String("car already out")) {
        QVERIFY(rentOut() > 0);
        before = logRows();
        QCOMPARE(service.rentOut(kAdministrator, contract(m_customer)).outcome,
                 RentalService::Outcome::CarTaken);
    } else if (kind == QLatin1String("already returned")) {
        const qint64 id = rentOut();
        QVERIFY(
            m_db->exec(QStringLiteral("update {汽车租赁信息} set {合同状态} = ? where {ID} = ?"),
                       {QStringLiteral("归还"), id}));
        before = logRows();
        ReturnRecord r;
        r.paymentMethod = QStringLiteral("现金");
        r.actualReturn = QDateTime::currentDateTime();
        QCOMPARE(service.returnCar(kAdministrator, id, r).outcome,
                 RentalService::Outcome::AlreadyReturned);
    } else {
        const Result<> saved =
            MasterTable(db, QStringLiteral("客户信息"))
                .update(kAdministrator, 987654, {QStringLiteral("电话")}, {QStringLiteral("1")});
        QVERIFY_RESULT(saved);
        QCOMPARE(saved.rowsAffected(), 0);
    }
    QCOMPARE(logRows(), before);
}

void TestAuditLog::logFailureUndoesTheWrite() {
    // A trail that cannot be written stops the write itself: both or neither.
    QVERIFY(m_db->dropTable(QStringLiteral("操作日志")));
    QVERIFY(!MasterTable(m_db->db(), QStringLiteral("车辆信息"))
                 .insert(kAdministrator, {QStringLiteral("车牌号码")}, {QStringLiteral("京C3")}));
    QVERIFY(!RentalService(m_db->db()).rentOut(kAdministrator, contract(m_customer)));
    QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from {车辆信息}")).toLongLong(), 1);
    QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from {汽车租赁信息}")).toLongLong(), 0);
    QCOMPARE(m_db->scalar(QStringLiteral("select {汽车状态} from {车辆信息}")).toString(),
             QStringLiteral("正常"));
}

void TestAuditLog::neverOutsideATransaction() {
    QVERIFY(!AuditLog::recordEvent(m_db->db(), kAdministrator, AuditLog::kRestore, {}));
    QCOMPARE(logRows(), 0);
    {
        Transaction tx(m_db->db());
        QVERIFY_RESULT(
            AuditLog::recordEvent(m_db->db(), kAdministrator, AuditLog::kRestore,
                                  {{QStringLiteral("备份文件"), QStringLiteral("a.sqlite")}}));
    }
    QCOMPARE(logRows(), 0);  // rolled back with its transaction
}

void TestAuditLog::upgradeStepAddsTheTable() {
    // A database of before the trail: the step adds the table, and running it again is harmless.
    QVERIFY(m_db->dropTable(QStringLiteral("操作日志")));
    const QString file =
        m_db->isServer() ? QStringLiteral(CARRENTAL_SOURCE_DIR "/schema/upgrade-3-postgresql.sql")
                         : QStringLiteral(":/schema/upgrade-3-sqlite.sql");
    Q_INIT_RESOURCE(schema);
    QFile step(file);
    QVERIFY2(step.open(QIODevice::ReadOnly), qPrintable(file));
    const QString script = QString::fromUtf8(step.readAll());
    for (int run = 0; run < 2; ++run) {
        Transaction tx(m_db->db());
        QVERIFY_RESULT(m_db->db().executeScript(script));
        QVERIFY_RESULT(tx.commit());
    }
    QVERIFY(write(QStringLiteral("car add")) > 0);
    QCOMPARE(logRows(), 1);
}

void TestAuditLog::readableChanges_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("amount and text")
        << R"({"日租金":{"new":250,"old":200},"车辆颜色":{"new":"黑","old":"白"}})"
        << "日租金: 200.00 → 250.00; 车辆颜色: 白 → 黑";
    QTest::newRow("amount to the cent") << R"({"押金":{"new":1999.5,"old":0.1}})"
                                        << "押金: 0.10 → 1999.50";
    QTest::newRow("numbers that are no money")
        << R"({"出车里程":{"new":12500,"old":12000},"打折率":{"new":0.85,"old":1}})"
        << "出车里程: 12000 → 12500; 打折率: 1 → 0.85";
    QTest::newRow("added: nothing before") << R"({"备注":{"new":"新车","old":null}})"
                                           << "备注: (空) → 新车";
    QTest::newRow("password") << R"({"名称":{"new":"乙","old":"甲"},"密码":"密码已更改"})"
                              << "名称: 甲 → 乙; 密码已更改";
    QTest::newRow("restore") << R"({"备份文件":"a.sqlite"})"
                             << "备份文件: a.sqlite";
    QTest::newRow("nothing changed") << "{}"
                                     << "";
    QTest::newRow("no JSON") << "旧的记录"
                             << "旧的记录";
}

void TestAuditLog::readableChanges() {
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QCOMPARE(AuditLog::readableChanges(stored), shown);
}

QTEST_GUILESS_MAIN(TestAuditLog)
#include "TestAuditLog.moc"

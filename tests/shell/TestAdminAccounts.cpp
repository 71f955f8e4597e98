#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "audit/AuditLog.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "shell/AdminAccounts.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"
#include "support/VerifyResult.h"
#include "util/PasswordHash.h"

class TestAdminAccounts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::initEnvironment(); }

    // Whatever the account holds, a refusal costs one hash check, as an unknown name does: its
    // time does not tell which names are accounts or which still keep a password in clear.
    void everyRefusalCostsOneHashCheck_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("unknown name") << "nobody";
        QTest::newRow("clear text") << "clear";
        QTest::newRow("hashed") << "hashed";
        QTest::newRow("no password stored") << "none";
        QTest::newRow("a name two accounts share") << "twice";
    }
    void everyRefusalCostsOneHashCheck() {
        QFETCH(QString, name);
        TestDatabase db;
        const QString insert = QStringLiteral("insert into {管理员信息} ({名称}, {密码}) values (?, ?)");
        QVERIFY(db.exec(insert, {QStringLiteral("clear"), QStringLiteral("123456")}));
        QVERIFY(db.exec(insert, {QStringLiteral("hashed"), passwords::hash(QStringLiteral("pw"))}));
        QVERIFY(db.exec(insert, {QStringLiteral("none"), QVariant(QMetaType::fromType<QString>())}));
        QVERIFY(db.exec(insert, {QStringLiteral("twice"), QStringLiteral("a")}));
        QVERIFY(db.exec(insert, {QStringLiteral("twice"), QStringLiteral("b")}));

        AdminAccounts accounts(db.db());
        const int before = passwords::verificationCount();
        QCOMPARE(accounts.check(name, QStringLiteral("wrong")).check,
                 AdminAccounts::Check::Refused);
        QCOMPARE(passwords::verificationCount() - before, 1);
    }

    // The first administrator's row is logged in its own transaction, as the new name: nobody
    // is logged in yet. A desk that finds one made meanwhile writes and logs nothing.
    void theFirstAdministratorIsLogged() {
        TestDatabase db;
        AdminAccounts accounts(db.db());
        const Result<bool> created = accounts.createFirst(QStringLiteral("店长"), QStringLiteral("pw-1"));
        QVERIFY_RESULT(created);
        QVERIFY(*created);
        const qint64 id = db.scalar(QStringLiteral("select {ID} from {管理员信息}")).toLongLong();
        const Result<Recordset> log = db.db().OpenRecordset(
            QStringLiteral("select {管理员}, {操作}, {数据表}, {记录ID}, {变更内容} from {%1}")
                .arg(schema::kAuditLog));
        QVERIFY(log);
        QCOMPARE(log->recordCount(), 1);
        QCOMPARE(log->text(0, QStringLiteral("管理员")), QStringLiteral("店长"));
        QCOMPARE(log->text(0, QStringLiteral("操作")), AuditLog::kAdd);
        QCOMPARE(log->text(0, QStringLiteral("数据表")), schema::kAdmins);
        QCOMPARE(log->value(0, 3).toLongLong(), id);
        const QJsonObject changed =
            QJsonDocument::fromJson(log->text(0, QStringLiteral("变更内容")).toUtf8()).object();
        QCOMPARE(changed.value(QStringLiteral("名称")).toObject().value(QStringLiteral("new")),
                 QJsonValue(QStringLiteral("店长")));
        QCOMPARE(changed.value(QStringLiteral("密码")), QJsonValue(AuditLog::kPasswordChanged));

        const Result<bool> again = accounts.createFirst(QStringLiteral("另一个"), QStringLiteral("pw-2"));
        QVERIFY_RESULT(again);
        QVERIFY(!*again);
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from {%1}").arg(schema::kAuditLog))
                     .toInt(),
                 1);
    }
};

QTEST_GUILESS_MAIN(TestAdminAccounts)
#include "TestAdminAccounts.moc"

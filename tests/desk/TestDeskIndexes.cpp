#include <QFile>
#include <QtTest>

#include "data/Database.h"
#include "desk/DeskFixture.h"
#include "desk/DeskQueries.h"
#include "support/VerifyResult.h"

namespace {

const QStringList kIndexes = {QStringLiteral("ix_汽车租赁信息_合同状态_还车时间"),
                              QStringLiteral("ix_汽车租赁信息_合同状态_归还日期"),
                              QStringLiteral("ix_汽车租赁信息_租车时间")};

QString upgradeScript(const TestDatabase& db) {
    QFile file(QStringLiteral(":/schema/upgrade-2-%1.sql")
                   .arg(db.isServer() ? QStringLiteral("postgresql") : QStringLiteral("sqlite")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool hasIndex(TestDatabase& db, const QString& name) {
    const QString statement =
        db.isServer() ? QStringLiteral("select count(*) from pg_indexes where indexname = ?")
                      : QStringLiteral(
                            "select count(*) from sqlite_master where type = 'index' "
                            "and name = ?");
    return db.scalar(statement, {name}).toInt() == 1;
}

}  // namespace

class TestDeskIndexes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Q_INIT_RESOURCE(schema); }

    void aNewDatabaseHasThem() {
        TestDatabase db;
        for (const QString& name : kIndexes) QVERIFY2(hasIndex(db, name), qPrintable(name));
    }

    // An older database gains the indexes, twice over without harm, and its rows stay as they were.
    void theUpgradeStepAddsThemAndKeepsTheRows() {
        DeskFixture shop;
        TestDatabase& db = *shop.db;
        for (const QString& name : kIndexes)
            QVERIFY(db.exec(QStringLiteral("drop index {%1}").arg(name)));
        const Result<DeskFigures> before = DeskQueries(db.db()).load(DeskFixture::now());
        QVERIFY_RESULT(before);
        const qint64 contracts =
            db.scalar(QStringLiteral("select count(*) from {汽车租赁信息}")).toLongLong();

        const QString script = upgradeScript(db);
        QVERIFY(!script.isEmpty());
        QVERIFY_RESULT(db.db().executeScript(script));
        QVERIFY_RESULT(db.db().executeScript(script));

        for (const QString& name : kIndexes) QVERIFY2(hasIndex(db, name), qPrintable(name));
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from {汽车租赁信息}")).toLongLong(),
                 contracts);
        const Result<DeskFigures> after = DeskQueries(db.db()).load(DeskFixture::now());
        QVERIFY_RESULT(after);
        QCOMPARE(after->deposit, before->deposit);
        QCOMPARE(after->overdue.size(), before->overdue.size());
        QCOMPARE(after->dueToday.size(), before->dueToday.size());
    }

    // Speed is measured in bench/; this only keeps every statement on an index. The cars are a
    // thousand rows at most and may be read whole; contracts and customers never.
    void noStatementReadsTheContractsWhole() {
        DeskFixture shop;
        if (shop.db->isServer()) QSKIP("the plan text checked here is SQLite's");
        Database& db = shop.db->db();
        for (const DeskQueries::Statement& s : DeskQueries(db).statements(DeskFixture::now())) {
            const Result<Recordset> plan =
                db.OpenRecordset(QStringLiteral("explain query plan ") + s.sql, s.values);
            QVERIFY_RESULT(plan);
            for (int r = 0; r < plan->recordCount(); ++r) {
                const QString step = plan->value(r, plan->fieldCount() - 1).toString();
                if (step.startsWith(QLatin1String("SCAN ")) &&
                    step != QLatin1String("SCAN CONSTANT ROW"))
                    QVERIFY2(step.startsWith(QStringLiteral("SCAN 车辆信息")),
                             qPrintable(s.sql + QStringLiteral(": ") + step));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestDeskIndexes)
#include "TestDeskIndexes.moc"

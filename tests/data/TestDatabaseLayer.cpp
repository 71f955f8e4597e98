#include <QDateTime>
#include <QTest>
#include <QTimeZone>

#include "data/Database.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"

class TestDatabaseLayer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::initEnvironment(); }

    void firstValueKeepsNoRowAndNullApart() {
        TestDatabase t;
        t.addMemberType(QStringLiteral("金卡"), 0.8);
        t.addMemberType(QStringLiteral("银卡"), 0.9);
        t.insert(QStringLiteral("会员类型信息"),
                 {{QStringLiteral("会员类型名称"), QStringLiteral("无折扣")}});
        Database& db = t.db();

        const FirstValue none = db.GetFirstValue(
            QStringLiteral("select {打折率} from {会员类型信息} where {会员类型名称} = ?"),
            {QStringLiteral("铜卡")});
        QVERIFY(none.isNoRow());
        QCOMPARE(none.text(), QString());
        QCOMPARE(none.number(), 0.0);

        const FirstValue null = db.GetFirstValue(
            QStringLiteral("select {打折率} from {会员类型信息} where {会员类型名称} = ?"),
            {QStringLiteral("无折扣")});
        QVERIFY(null.isNull());
        QCOMPARE(null.text(), QString());
        QVERIFY(!null.number().has_value());

        const FirstValue several =
            db.GetFirstValue(QStringLiteral("select {会员类型名称}, {打折率} from {会员类型信息} "
                                            "where {打折率} is not null order by {打折率}"));
        QVERIFY(several.hasValue());
        QCOMPARE(several.text(), QStringLiteral("金卡"));  // first column of the first row only

        const FirstValue broken =
            db.GetFirstValue(QStringLiteral("select {没有这列} from {会员类型信息}"));
        QVERIFY(broken.failed());
        QVERIFY(!broken.failure().text.isEmpty());
    }

    void valuesAreBoundNeverPasted() {
        TestDatabase t;
        const QString nasty = QStringLiteral("O'Brien; Ltd' -- \" %_[x] \\ 汽车 😀");
        t.addCustomer(nasty, QStringLiteral("1'2"), QStringLiteral("金卡"));
        const auto rs = t.db().OpenRecordset(
            QStringLiteral("select {客户名称} from {客户信息} where {客户名称} = ?"), {nasty});
        QVERIFY(rs);
        QCOMPARE(rs->recordCount(), 1);
        QCOMPARE(rs->value(0, 0).toString(), nasty);
        QCOMPARE(t.db().expand(QStringLiteral("select {a\"b} from {t}")),
                 QStringLiteral("select \"a\"\"b\" from \"t\""));
    }

    void dateTimesRoundTripAsDateTimes() {
        TestDatabase t;
        const QDateTime pickUp(QDate(2008, 5, 6), QTime(13, 45, 7));
        t.insert(QStringLiteral("汽车租赁信息"), {{QStringLiteral("合同编号"), QStringLiteral("1")},
                                                  {QStringLiteral("租车时间"), pickUp},
                                                  {QStringLiteral("租车费用"), 720.5}});
        const auto rs = t.db().OpenRecordset(
            QStringLiteral("select {租车时间}, {租车费用}, {归还日期} from {汽车租赁信息}"));
        QVERIFY(rs);
        QCOMPARE(rs->field(0).kind, ColumnKind::DateTime);
        QCOMPARE(rs->field(1).kind, ColumnKind::Real);
        QCOMPARE(rs->value(0, 0).toDateTime(), pickUp);
        QCOMPARE(rs->text(0, QStringLiteral("租车时间")), QStringLiteral("2008-05-06 13:45:07"));
        QCOMPARE(rs->value(0, 1).toDouble(), 720.5);
        QVERIFY(rs->value(0, 2).isNull());
        // The same moment found again through a bound date-time.
        QCOMPARE(t.db()
                     .GetFirstValue(
                         QStringLiteral("select count(*) from {汽车租赁信息} where {租车时间} = ?"),
                         {pickUp})
                     .number(),
                 1.0);
    }

    // The stored form is read by its positions; anything else goes through the general parse,
    // so a near miss is never taken for a moment.
    void storedDateTimesRead_data() {
        QTest::addColumn<QVariant>("cell");
        QTest::addColumn<QDateTime>("read");
        const QDateTime at(QDate(2008, 5, 6), QTime(13, 45, 7));
        QTest::newRow("stored form") << QVariant(QStringLiteral("2008-05-06 13:45:07")) << at;
        QTest::newRow("ISO with T") << QVariant(QStringLiteral("2008-05-06T13:45:07")) << at;
        QTest::newRow("server's date-time") << QVariant(at) << at;
        // Other forms a file may hold, read as the general parse reads them.
        QTest::newRow("fractional seconds")
            << QVariant(QStringLiteral("2008-05-06 13:45:07.250"))
            << QDateTime(at.date(), QTime(13, 45, 7, 250));
        QTest::newRow("an offset from UTC")
            << QVariant(QStringLiteral("2008-05-06T13:45:07+08:00"))
            << QDateTime(at.date(), at.time(), QTimeZone(8 * 3600));
        QTest::newRow("a date alone")
            << QVariant(QStringLiteral("2008-05-06")) << QDateTime(at.date(), QTime(0, 0));
        QTest::newRow("last second of a leap day")
            << QVariant(QStringLiteral("2008-02-29 23:59:59"))
            << QDateTime(QDate(2008, 2, 29), QTime(23, 59, 59));
        QTest::newRow("no such day")
            << QVariant(QStringLiteral("2007-02-29 13:45:07")) << QDateTime();
        QTest::newRow("a letter in a separator's place")
            << QVariant(QStringLiteral("2008-05-06x13:45:07")) << QDateTime();
        QTest::newRow("a digit short, padded")
            << QVariant(QStringLiteral(" 2008-05-06 3:45:07")) << QDateTime();
        QTest::newRow("a sign in a digit's place")
            << QVariant(QStringLiteral("2008-05-06 13:+5:07")) << QDateTime();
        QTest::newRow("text") << QVariant(QStringLiteral("明天")) << QDateTime();
    }
    void storedDateTimesRead() {
        QFETCH(QVariant, cell);
        QFETCH(QDateTime, read);
        QCOMPARE(storedDateTime(cell), read);
    }

    void transactionRollsBackUnlessCommitted() {
        TestDatabase t;
        {
            Transaction tx(t.db());
            QVERIFY(tx.isActive());
            t.addCar(QStringLiteral("京A00001"));
        }
        QCOMPARE(t.scalar(QStringLiteral("select count(*) from {车辆信息}")).toInt(), 0);
        {
            Transaction tx(t.db());
            t.addCar(QStringLiteral("京A00002"));
            QVERIFY(tx.commit());
        }
        QCOMPARE(t.scalar(QStringLiteral("select count(*) from {车辆信息}")).toInt(), 1);
    }

    void uniqueViolationsAreRecognised() {
        TestDatabase t;
        t.addCar(QStringLiteral("京A00001"));
        const Result<> duplicate =
            t.db().ExeSql(QStringLiteral("insert into {车辆信息} ({车牌号码}) values (?)"),
                          {QStringLiteral("京A00001")});
        QVERIFY(!duplicate);
        QVERIFY2(duplicate.failure().kind == Failure::Kind::UniqueViolation,
                 qPrintable(duplicate.failure().text));
        const Result<> updated = t.db().ExeSql(
            QStringLiteral("update {车辆信息} set {汽车状态} = ? where {车牌号码} = ?"),
            {QStringLiteral("维修"), QStringLiteral("京A00001")});
        QVERIFY(updated);
        QCOMPARE(updated.rowsAffected(), 1);
    }

    void scriptsSplitOutsideQuotesAndComments() {
        const QStringList parts = splitSqlScript(QStringLiteral(
            "create table a (x text); -- note; here\ninsert into a values ('x;y');\n\n"));
        QCOMPARE(parts, (QStringList{QStringLiteral("create table a (x text)"),
                                     QStringLiteral("insert into a values ('x;y')")}));
    }
};

QTEST_GUILESS_MAIN(TestDatabaseLayer)
#include "TestDatabaseLayer.moc"

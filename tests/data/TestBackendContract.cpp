// What the data layer promises every screen, proven on each backend the tests run against:
// exact identifiers, date-times and amounts that come back as they went in whatever the server's
// time zone, NULL kept apart from the empty text, affected-row counts, both unique rules
// classified as such, and transactions that recover from a failed statement.
#include <QDateTime>
#include <QTest>

#include "data/Database.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"

class TestBackendContract : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::initEnvironment(); }
    void identifiersKeepTheirCase();
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void dateTimesCompareAsBound();
    void rowsAffected();
    void uniqueRulesAreClassified();
    void transactionRollsBackAndRecovers();
    void secondConnectionSeesCommittedRows();
};

void TestBackendContract::identifiersKeepTheirCase() {
    TestDatabase tdb;
    QVERIFY(tdb.insert(QStringLiteral("客户信息"),
                       {{QStringLiteral("客户名称"), QStringLiteral("张三")},
                        {QStringLiteral("EMAIL"), QStringLiteral("z@x.cn")}}) > 0);
    const auto rs = tdb.db().OpenRecordset(
        QStringLiteral("select {ID}, {EMAIL}, {客户名称} from {客户信息} where {EMAIL} = ?"),
        {QStringLiteral("z@x.cn")});
    QVERIFY2(rs, qPrintable(rs.failure().text));
    QCOMPARE(rs->recordCount(), 1);
    QCOMPARE(rs->field(0).name, QStringLiteral("ID"));
    QCOMPARE(rs->field(1).name, QStringLiteral("EMAIL"));
    QCOMPARE(rs->field(0).kind, ColumnKind::Integer);
    QCOMPARE(rs->text(0, QStringLiteral("客户名称")), QStringLiteral("张三"));
    QVERIFY(rs->value(0, 0).toLongLong() > 0);

    // The views answer with the columns the screens name.
    const auto view = tdb.db().OpenRecordset(QStringLiteral("select * from {viw客户信息}"));
    QVERIFY2(view, qPrintable(view.failure().text));
    QVERIFY(view->fieldIndex(QStringLiteral("客户信息")) >= 0);
    QCOMPARE(view->field(view->fieldIndex(QStringLiteral("打折率"))).kind, ColumnKind::Real);
    const auto found = tdb.db().OpenRecordset(QStringLiteral("select * from {vFind}"));
    QVERIFY2(found, qPrintable(found.failure().text));
}

void TestBackendContract::valuesRoundTrip_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("expected");
    const QDateTime noon(QDate(2024, 3, 9), QTime(12, 0, 0));
    QTest::newRow("date-time") << "租车时间" << QVariant(noon) << QVariant(noon);
    QTest::newRow("date-time, milliseconds dropped")
        << "还车时间" << QVariant(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 999)))
        << QVariant(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)));
    QTest::newRow("date only") << "归还日期" << QVariant(QDate(2024, 2, 29))
                               << QVariant(QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
    // Summer time in most zones: a value that went through a time-zone conversion would move.
    const QDateTime summer(QDate(2024, 7, 1), QTime(2, 30, 0));
    QTest::newRow("summer night") << "租车时间" << QVariant(summer) << QVariant(summer);
    QTest::newRow("amount with fraction") << "实收押金费用" << QVariant(1500.5) << QVariant(1500.5);
    QTest::newRow("amount 0.1") << "租车费用" << QVariant(0.1) << QVariant(0.1);
    QTest::newRow("large amount") << "租车费用" << QVariant(123456789.25) << QVariant(123456789.25);
    QTest::newRow("null amount") << "加油费" << QVariant() << QVariant();
    QTest::newRow("empty text") << "备注" << QVariant(QStringLiteral(""))
                                << QVariant(QStringLiteral(""));
    QTest::newRow("null text") << "备注" << QVariant(QString()) << QVariant();
    QTest::newRow("text with blanks") << "备注" << QVariant(QStringLiteral("  两端空格  "))
                                      << QVariant(QStringLiteral("  两端空格  "));
}

void TestBackendContract::valuesRoundTrip() {
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(QVariant, expected);
    TestDatabase tdb;
    QVERIFY(tdb.insert(QStringLiteral("汽车租赁信息"),
                       {{QStringLiteral("合同编号"), QStringLiteral("R1")}, {column, value}}) > 0);
    const auto rs = tdb.db().OpenRecordset(
        QStringLiteral("select {%1} from {汽车租赁信息} where {合同编号} = ?").arg(column),
        {QStringLiteral("R1")});
    QVERIFY2(rs, qPrintable(rs.failure().text));
    QCOMPARE(rs->recordCount(), 1);
    const QVariant got = rs->value(0, 0);
    if (!expected.isValid()) {
        QVERIFY2(!got.isValid() || got.isNull(), qPrintable(got.toString()));
        return;
    }
    if (expected.metaType().id() == QMetaType::QDateTime) {
        QCOMPARE(got.metaType().id(), int(QMetaType::QDateTime));
        QCOMPARE(got.toDateTime().toString(Qt::ISODate),
                 expected.toDateTime().toString(Qt::ISODate));
    } else if (expected.metaType().id() == QMetaType::Double) {
        QCOMPARE(got.toDouble(), expected.toDouble());
    } else {
        QCOMPARE(got.toString(), expected.toString());
        QVERIFY(!got.isNull());
    }
}

void TestBackendContract::dateTimesCompareAsBound() {
    TestDatabase tdb;
    const QDateTime t(QDate(2024, 5, 1), QTime(9, 30, 0));
    QVERIFY(tdb.insert(QStringLiteral("汽车租赁信息"),
                       {{QStringLiteral("合同编号"), QStringLiteral("R1")},
                        {QStringLiteral("租车时间"), t}}) > 0);
    const char* sql = "select count(*) from {汽车租赁信息} where {租车时间} = ?";
    QCOMPARE(tdb.scalar(QString::fromUtf8(sql), {t}).toInt(), 1);
    QCOMPARE(tdb.scalar(QString::fromUtf8(sql), {t.addSecs(1)}).toInt(), 0);
    QCOMPARE(tdb.scalar(QStringLiteral("select count(*) from {汽车租赁信息} where {租车时间} >= ? "
                                       "and {租车时间} < ?"),
                        {t.addSecs(-60), t.addSecs(60)})
                 .toInt(),
             1);
    // The query view hands the date-time on as a date-time.
    const auto rs = tdb.db().OpenRecordset(QStringLiteral("select {租车时间} from {vFind}"));
    QVERIFY2(rs, qPrintable(rs.failure().text));
    QCOMPARE(rs->value(0, 0).toDateTime(), t);
    QCOMPARE(rs->text(0, QStringLiteral("租车时间")), QStringLiteral("2024-05-01 09:30:00"));
}

void TestBackendContract::rowsAffected() {
    TestDatabase tdb;
    tdb.addCar(QStringLiteral("京A0001"));
    tdb.addCar(QStringLiteral("京A0002"));
    Result<> r = tdb.db().ExeSql(QStringLiteral("update {车辆信息} set {汽车状态} = ?"),
                                 {QStringLiteral("维修")});
    QVERIFY(r);
    QCOMPARE(r.rowsAffected(), 2);
    r = tdb.db().ExeSql(QStringLiteral("update {车辆信息} set {汽车状态} = ? where {车牌号码} = ?"),
                        {QStringLiteral("正常"), QStringLiteral("无此车")});
    QVERIFY(r);
    QCOMPARE(r.rowsAffected(), 0);
    r = tdb.db().ExeSql(QStringLiteral("delete from {车辆信息} where {车牌号码} = ?"),
                        {QStringLiteral("京A0001")});
    QVERIFY(r);
    QCOMPARE(r.rowsAffected(), 1);
}

void TestBackendContract::uniqueRulesAreClassified() {
    TestDatabase tdb;
    Database& db = tdb.db();
    tdb.addCar(QStringLiteral("京A0001"));
    Result<> r = db.ExeSql(QStringLiteral("insert into {车辆信息} ({车牌号码}) values (?)"),
                           {QStringLiteral("京A0001")});
    QVERIFY(!r);
    QCOMPARE(r.failure().kind, Failure::Kind::UniqueViolation);
    QVERIFY(!r.failure().text.isEmpty());

    const QString contract = QStringLiteral(
        "insert into {汽车租赁信息} ({合同编号}, {车牌ID}, {合同状态}) "
        "values (?, ?, ?)");
    QVERIFY(db.ExeSql(contract,
                      {QStringLiteral("R1"), QStringLiteral("京A0001"), QStringLiteral("出租")}));
    r = db.ExeSql(contract,
                  {QStringLiteral("R2"), QStringLiteral("京A0001"), QStringLiteral("出租")});
    QVERIFY(!r);
    QCOMPARE(r.failure().kind, Failure::Kind::UniqueViolation);
    // Returned contracts do not count: a car is rented out again and again.
    QVERIFY(db.ExeSql(contract,
                      {QStringLiteral("R3"), QStringLiteral("京A0001"), QStringLiteral("归还")}));
    QVERIFY(db.ExeSql(contract,
                      {QStringLiteral("R4"), QStringLiteral("京A0001"), QStringLiteral("归还")}));

    // Any other failure is not mistaken for the rule.
    r = db.ExeSql(QStringLiteral("insert into {车辆信息} ({没有这列}) values (?)"), {1});
    QVERIFY(!r);
    QCOMPARE(r.failure().kind, Failure::Kind::Other);
}

void TestBackendContract::transactionRollsBackAndRecovers() {
    TestDatabase tdb;
    Database& db = tdb.db();
    tdb.addCar(QStringLiteral("京A0001"));
    tdb.addCar(QStringLiteral("京A0002"));
    const QString setStatus =
        QStringLiteral("update {车辆信息} set {汽车状态} = ? where {车牌号码} = ?");
    {
        Transaction tx(db);
        QVERIFY2(tx.isActive(), qPrintable(tx.failure().text));
        QVERIFY(db.ExeSql(setStatus, {QStringLiteral("使用中"), QStringLiteral("京A0001")}));
        // The second statement fails; on PostgreSQL that poisons the transaction until rollback.
        const Result<> r =
            db.ExeSql(QStringLiteral("update {车辆信息} set {车牌号码} = ? where {车牌号码} = ?"),
                      {QStringLiteral("京A0001"), QStringLiteral("京A0002")});
        QVERIFY(!r);
        QCOMPARE(r.failure().kind, Failure::Kind::UniqueViolation);
    }
    QVERIFY(!db.inTransaction());
    QCOMPARE(tdb.scalar(QStringLiteral("select {汽车状态} from {车辆信息} where {车牌号码} = ?"),
                        {QStringLiteral("京A0001")})
                 .toString(),
             QStringLiteral("正常"));
    {
        Transaction tx(db);
        QVERIFY(db.ExeSql(setStatus, {QStringLiteral("使用中"), QStringLiteral("京A0002")}));
        const Result<> committed = tx.commit();
        QVERIFY2(committed, qPrintable(committed.failure().text));
    }
    QCOMPARE(tdb.scalar(QStringLiteral("select {汽车状态} from {车辆信息} where {车牌号码} = ?"),
                        {QStringLiteral("京A0002")})
                 .toString(),
             QStringLiteral("使用中"));
    // Statements after the guard run on their own again (autocommit).
    QVERIFY(db.ExeSql(setStatus, {QStringLiteral("维修"), QStringLiteral("京A0001")}));
    auto other = tdb.openSecondConnection();
    QCOMPARE(other
                 ->GetFirstValue(
                     QStringLiteral("select {汽车状态} from {车辆信息} where {车牌号码} = ?"),
                     {QStringLiteral("京A0001")})
                 .text(),
             QStringLiteral("维修"));
}

void TestBackendContract::secondConnectionSeesCommittedRows() {
    TestDatabase tdb;
    auto other = tdb.openSecondConnection();
    QVERIFY(other->isOpen());  // the connection's failure is in the test's log
    {
        Transaction tx(tdb.db());
        tdb.addCar(QStringLiteral("京A0001"));
        QVERIFY(other->GetFirstValue(QStringLiteral("select count(*) from {车辆信息}")).number() ==
                std::optional<double>(0));
        QVERIFY(tx.commit());
    }
    QCOMPARE(other->GetFirstValue(QStringLiteral("select count(*) from {车辆信息}")).number(),
             std::optional<double>(1));
}

QTEST_GUILESS_MAIN(TestBackendContract)
#include "TestBackendContract.moc"

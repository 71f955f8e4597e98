// Awkward text typed by a clerk (quotes, ";", "--", "%", "_", backslashes, Chinese, emoji, very
// long texts) is stored and read back unchanged on every backend, finds its rows through the
// views, and touches no other row.
#include <QTest>

#include "data/Database.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"

namespace {

struct Figures {
    int stored = 0;
    int unchanged = 0;
    int refused = 0;
    int otherRowsChanged = 0;
};

Figures& figures() {
    static Figures f;
    return f;
}

// Every column of every row of the three tables, for "nothing else changed".
QList<QVariantList> snapshot(Database& db, const QString& table) {
    const auto rs = db.OpenRecordset(QStringLiteral("select * from {%1} order by {ID}").arg(table));
    if (!rs) qFatal("cannot read %s: %s", qPrintable(table), qPrintable(rs.failure().text));
    QList<QVariantList> rows;
    for (int r = 0; r < rs->recordCount(); ++r) rows << rs->row(r);
    return rows;
}

}  // namespace

class TestBadInput : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::initEnvironment(); }
    void storedAndReadBackUnchanged_data();
    void storedAndReadBackUnchanged();
    void cleanupTestCase();
};

void TestBadInput::storedAndReadBackUnchanged_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("single quote") << QStringLiteral("O'Brien 的车");
    QTest::newRow("double quote") << QStringLiteral("say \"hi\"");
    QTest::newRow("statement break") << QStringLiteral("x'); delete from 车辆信息; --");
    QTest::newRow("comment") << QStringLiteral("-- nothing /* here */");
    QTest::newRow("like wildcards") << QStringLiteral("100%_off [a-z]*");
    QTest::newRow("backslashes") << QStringLiteral("C:\\temp\\n \\' \\\\");
    QTest::newRow("braces and equals") << QStringLiteral("{UID=sa};PWD={x}");
    QTest::newRow("Chinese") << QStringLiteral("京A·12345 张三丰");
    QTest::newRow("emoji") << QStringLiteral("🚗 租车 😀 👨‍👩‍👧");
    QTest::newRow("line breaks") << QStringLiteral("第一行\r\n第二行\t制表");
    QTest::newRow("blanks around") << QStringLiteral("  两端空格  ");
    QTest::newRow("4000 ASCII") << QString(4000, QLatin1Char('x'));
    QTest::newRow("4000 Chinese") << QString(4000, QChar(0x6C49));
    QString emoji;
    for (int i = 0; i < 2000; ++i) emoji += QStringLiteral("🚗");
    QTest::newRow("4000 units of emoji") << emoji;
}

void TestBadInput::storedAndReadBackUnchanged() {
    QFETCH(QString, text);
    TestDatabase tdb;
    Database& db = tdb.db();
    tdb.addMemberType(QStringLiteral("金卡"), 0.8);
    tdb.addCar(QStringLiteral("京A0001"));
    tdb.addCustomer(QStringLiteral("李四"), QStringLiteral("110101199001011234"),
                    QStringLiteral("金卡"));
    const QString other =
        tdb.customerText(QStringLiteral("李四"), QStringLiteral("110101199001011234"));
    tdb.insert(QStringLiteral("汽车租赁信息"),
               {{QStringLiteral("合同编号"), QStringLiteral("R0")},
                {QStringLiteral("车牌ID"), QStringLiteral("京A0001")},
                {QStringLiteral("客户ID"), other},
                {QStringLiteral("合同状态"), QStringLiteral("出租")}});
    const QStringList tables{QStringLiteral("车辆信息"), QStringLiteral("客户信息"),
                             QStringLiteral("汽车租赁信息")};
    QList<QList<QVariantList>> before;
    for (const QString& t : tables) before << snapshot(db, t);

    // The text as a plate, as a customer's name and identity card, as a contract's remark.
    const QString idCard = QStringLiteral("ID ") + text;
    const qint64 car = tdb.addCar(text);
    const qint64 customer = tdb.addCustomer(text, idCard, QStringLiteral("金卡"));
    const QString customerText = tdb.customerText(text, idCard);
    const qint64 contract = tdb.insert(QStringLiteral("汽车租赁信息"),
                                       {{QStringLiteral("合同编号"), QStringLiteral("R1")},
                                        {QStringLiteral("车牌ID"), text},
                                        {QStringLiteral("客户ID"), customerText},
                                        {QStringLiteral("合同状态"), QStringLiteral("出租")},
                                        {QStringLiteral("备注"), text}});
    if (car < 0 || customer < 0 || contract < 0) {
        // Refusing is allowed, with the driver's text and nothing half-stored.
        ++figures().refused;
        QVERIFY(!tdb.lastFailure().text.isEmpty());
        QCOMPARE(snapshot(db, QStringLiteral("汽车租赁信息")).size(), before[2].size());
        return;
    }
    figures().stored += 3;

    auto readBack = [&](const QString& sql, const QVariantList& values) {
        return db.GetFirstValue(sql, values).value().toString();
    };
    int same = 0;
    same +=
        readBack(QStringLiteral("select {车牌号码} from {车辆信息} where {ID} = ?"), {car}) == text;
    same += readBack(QStringLiteral("select {客户名称} from {客户信息} where {ID} = ?"),
                     {customer}) == text;
    same += readBack(QStringLiteral("select {备注} from {汽车租赁信息} where {ID} = ?"),
                     {contract}) == text;
    figures().unchanged += same;
    QCOMPARE(same, 3);

    // Found again by the text itself, as the screens look rows up.
    QCOMPARE(
        tdb.scalar(QStringLiteral("select count(*) from {车辆信息} where {车牌号码} = ?"), {text})
            .toInt(),
        1);
    QCOMPARE(tdb.scalar(QStringLiteral("select {打折率} from {viw客户信息} where {客户信息} = ?"),
                        {customerText})
                 .toDouble(),
             0.8);
    const auto found = db.OpenRecordset(
        QStringLiteral("select {车辆名称}, {客户名称} from {vFind} where {ID} = ?"), {contract});
    QVERIFY2(found && found->recordCount() == 1, qPrintable(found.failure().text));
    QCOMPARE(found->value(0, 0).toString(), QStringLiteral("捷达"));
    QCOMPARE(found->value(0, 1).toString(), text);

    // An update addressed by the text reaches that row only.
    const Result<> updated = db.ExeSql(
        QStringLiteral("update {车辆信息} set {车辆描述} = ? where {车牌号码} = ?"), {text, text});
    QVERIFY2(updated, qPrintable(updated.failure().text));
    QCOMPARE(updated.rowsAffected(), 1);
    QCOMPARE(readBack(QStringLiteral("select {车辆描述} from {车辆信息} where {ID} = ?"), {car}),
             text);

    // Nothing else changed: the rows that were there are still there, every column as it was.
    int changed = 0;
    for (int i = 0; i < tables.size(); ++i) {
        QList<QVariantList> after = snapshot(db, tables[i]);
        after.removeLast();  // the row added above, the newest ID
        changed += after != before[i];
    }
    figures().otherRowsChanged += changed;
    QCOMPARE(changed, 0);
}

void TestBadInput::cleanupTestCase() {
    const Figures& f = figures();
    qInfo(
        "bad input on %s: %d values stored, %d read back unchanged, %d refused, %d other tables "
        "changed",
        qPrintable(TestDatabase::backendName()), f.stored, f.unchanged, f.refused,
        f.otherRowsChanged);
}

QTEST_GUILESS_MAIN(TestBadInput)
#include "TestBadInput.moc"

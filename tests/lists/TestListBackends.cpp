#include <QDir>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <climits>
#include <functional>
#include <memory>
#include <set>
#include <utility>

#include "DataGenerator.h"
#include "data/Database.h"
#include "lists/jobs/ListLoadJob.h"
#include "lists/read/ListBatcher.h"
#include "lists/read/ListLoader.h"
#include "lists/read/OdbcListReader.h"
#include "lists/read/QtSqlListReader.h"
#include "lists/read/SqliteListReader.h"
#include "lists/storage/ListData.h"
#include "lists/view/ListSort.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"
#include "support/VerifyResult.h"
#include "util/Processors.h"

namespace {

// Small, but of every shape the lists meet: NULLs, empty texts, amounts with cents, open and
// returned contracts, and enough customers that their identity numbers make a plain text column.
const DataGenerator::Sizes kSizes{30, 9000, 6, 1500, true};
constexpr quint64 kSeed = 7;

struct Loaded {
    std::shared_ptr<ListData> data;
    ListReadOutcome outcome;
    bool heldAtFirstBatch = false;
};

// Many batches even at this size, cut by their rows alone: on a loaded machine a batch cut by
// time could hold any number of rows.
ListBatching smallBatches() {
    ListBatching small;
    small.firstRows = 50;
    small.firstMs = INT_MAX;
    small.maxRows = 200;
    small.laterMs = INT_MAX;
    return small;
}

// Where the clerk closes the screen: never, as its first rows are in, or once many are.
enum class Stop { AtTheEnd, AtFirstBatch, AfterManyRows };
constexpr int kManyRows = 20000;

// The list as a screen loads it: a worker on a connection of its own, batch by batch; or as the
// clerk closing the screen when its first rows are in. `atFirstBatch` runs on the window's
// thread as the first batch arrives.
Loaded loadLikeAScreen(const ConnectionSettings& settings, const QString& statement,
                       const QVariantList& values, Stop stop = Stop::AtTheEnd,
                       bool screenFirst = false, const std::function<void()>& atFirstBatch = {}) {
    Loaded loaded;
    bool done = false;
    QObject receiver;
    std::shared_ptr<ListLoadJob> job;
    ListBatching batching = smallBatches();
    batching.screenFirst = screenFirst;
    job = ListLoadJob::start(
        &receiver, {settings, statement, values, batching, true},
        [&](std::shared_ptr<ListData> batch) {
            if (stop == Stop::AtFirstBatch) job->cancel();
            const bool first = !loaded.data;
            if (stop == Stop::AfterManyRows && loaded.data &&
                loaded.data->rowCount() + batch->rowCount() >= kManyRows)
                job->cancel();
            if (first && atFirstBatch) atFirstBatch();
            if (loaded.data)
                loaded.data->appendRows(std::move(*batch));
            else
                loaded.data = std::move(batch);
            if (first) {
                loaded.heldAtFirstBatch = job->holdsAfterFirstBatch();
                job->firstBatchShown();
            }
        },
        [&](const ListReadOutcome& outcome) {
            loaded.outcome = outcome;
            done = true;
        });
    if (!QTest::qWaitFor([&] { return done; }, 60000)) job->detach();
    if (!loaded.data) loaded.data = loaded.outcome.columns;
    return loaded;
}

// The whole result through one reader, on the caller's thread.
template <class Reader>
Loaded readThrough(Database& db, const QString& statement, const QVariantList& values) {
    Loaded loaded;
    const ListDeliver keep = [&](std::shared_ptr<ListData> b, bool) { loaded.data = std::move(b); };
    ListBatcher batcher(ListBatching::wholeResult(), keep, &loaded.outcome);
    Reader reader(db, values, nullptr);
    reader.read(statement, batcher, &loaded.outcome);
    batcher.finish();
    if (!loaded.data) loaded.data = loaded.outcome.columns;
    return loaded;
}

// Every column's name and kind, and every cell's NULL mark, value and shown text, the same;
// rows matched by `rowsOf` when the order is not the statement's own.
void compareCells(const ListData& got, const ListData& want,
                  const std::function<std::vector<int>(const ListData&)>& rowsOf) {
    QCOMPARE(got.columnCount(), want.columnCount());
    for (int c = 0; c < want.columnCount(); ++c) {
        QCOMPARE(got.columnName(c), want.columnName(c));
        QCOMPARE(got.columnKind(c), want.columnKind(c));
    }
    QCOMPARE(got.rowCount(), want.rowCount());
    const std::vector<int> wantRows = rowsOf(want);
    const std::vector<int> gotRows = rowsOf(got);
    for (size_t i = 0; i < wantRows.size(); ++i) {
        for (int c = 0; c < want.columnCount(); ++c) {
            const int w = wantRows[i], g = gotRows[i];
            const QString where = QStringLiteral("row %1, %2").arg(i).arg(want.columnName(c));
            QVERIFY2(got.isNull(g, c) == want.isNull(w, c), qPrintable(where));
            QVERIFY2(got.value(g, c) == want.value(w, c),
                     qPrintable(where + QStringLiteral(": ") + got.text(g, c) +
                                QStringLiteral(" != ") + want.text(w, c)));
            QVERIFY2(got.value(g, c).metaType() == want.value(w, c).metaType(), qPrintable(where));
            QVERIFY2(got.text(g, c) == want.text(w, c), qPrintable(where));
        }
    }
}

std::vector<int> inOrder(const ListData& d) {
    std::vector<int> rows(size_t(d.rowCount()));
    for (int r = 0; r < d.rowCount(); ++r) rows[size_t(r)] = r;
    return rows;
}

// The rows ordered by the ID column, so that a statement without "order by" compares too.
std::vector<int> byId(const ListData& d) {
    return sortedRows(d, d.columnIndex(QStringLiteral("ID")), Qt::AscendingOrder);
}

// Every row as one text, sorted: equal for two lists of the same rows in any order.
QStringList rowTexts(const ListData& d) {
    QStringList rows;
    for (int r = 0; r < d.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < d.columnCount(); ++c)
            cells << (d.isNull(r, c) ? QStringLiteral("<NULL>") : d.text(r, c));
        rows << cells.join(QChar(0x1f));
    }
    rows.sort();
    return rows;
}

}  // namespace

class TestListBackends : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        testsupport::initEnvironment();
        m_db = std::make_unique<TestDatabase>();
        {
            // The data goes in through QPSQL on the ODBC backend too: what is compared is how
            // the lists read it, and psqlODBC refuses the generator's many-row statements.
            ConnectionSettings filling = m_db->settings();
            if (filling.backend == ConnectionSettings::Backend::Odbc)
                filling.backend = ConnectionSettings::Backend::Postgres;
            Database db(filling);
            QVERIFY_RESULT(db.open());
            DataGenerator onBackend(kSizes, kSeed);
            QVERIFY2(onBackend.fill(db), qPrintable(onBackend.lastError()));
            // The planner's estimates, as the server's own vacuum would leave them.
            if (db.settings().isServer()) QVERIFY_RESULT(db.ExeSql(QStringLiteral("analyze")));
        }

        ConnectionSettings file;
        file.database = QDir(m_dir.path()).filePath(QStringLiteral("reference.sqlite"));
        m_reference = std::make_unique<Database>(file);
        DataGenerator onFile(kSizes, kSeed);
        QVERIFY(m_reference->open());
        QVERIFY(m_reference->createSqliteSchemaIfEmpty());
        QVERIFY2(onFile.fill(*m_reference), qPrintable(onFile.lastError()));
    }

    void cleanupTestCase() {
        m_reference.reset();
        m_db.reset();
    }

    void sameCellsAsSqlite_data() {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QVariantList>("values");
        const QString contracts = QStringLiteral(
            "select {ID}, {合同编号}, {车牌ID}, {客户ID}, {租赁模式}, {租车时间}, {还车时间}, "
            "{证件是否齐全}, {租车费用}, {实收押金费用}, {合同状态} from {汽车租赁信息}");
        QTest::newRow("all contracts")
            << contracts + QStringLiteral(" order by {ID}") << QVariantList{};
        QTest::newRow("open contracts, a bound value")
            << contracts + QStringLiteral(" where {合同状态} = ? order by {ID}")
            << QVariantList{QStringLiteral("出租")};
        QTest::newRow("vFind") << QStringLiteral("select * from {vFind}") << QVariantList{};
        QTest::newRow("every contract column")
            << QStringLiteral("select * from {汽车租赁信息}") << QVariantList{};
        QTest::newRow("customers") << QStringLiteral("select * from {客户信息}") << QVariantList{};
        QTest::newRow("cars") << QStringLiteral("select * from {车辆信息}") << QVariantList{};
        QTest::newRow("a date-time bound")
            << contracts + QStringLiteral(" where {租车时间} >= ? order by {ID}")
            << QVariantList{QDateTime(QDate(2024, 6, 1), QTime(12, 0))};
        QTest::newRow("a date-time bound, no row")
            << contracts + QStringLiteral(" where {租车时间} > ?")
            << QVariantList{QDateTime(QDate(2100, 1, 1), QTime(0, 0))};
    }

    void sameCellsAsSqlite() {
        QFETCH(QString, statement);
        QFETCH(QVariantList, values);
        // The reference is read through Qt SQL, as the lists read SQLite before their own reader.
        const Loaded expected = readThrough<QtSqlListReader>(*m_reference, statement, values);
        QVERIFY2(expected.outcome.complete(), qPrintable(expected.outcome.status.failure().text));
        const Loaded actual = loadLikeAScreen(m_db->settings(), statement, values);
        QVERIFY2(actual.outcome.complete(), qPrintable(actual.outcome.status.failure().text));
        QVERIFY(actual.data && expected.data);
        if (QTest::currentDataTag() != QLatin1String("a date-time bound, no row"))
            QVERIFY(expected.data->rowCount() > 0);
        compareCells(*actual.data, *expected.data, byId);
    }

    // SQLite's own API against Qt SQL on the same file, for cells the generated data lacks.
    void sqliteReaderGivesQtSqlCells_data() {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QVariantList>("values");
        QTest::newRow("the suite's contracts")
            << QStringLiteral("select * from {汽车租赁信息} order by {ID}") << QVariantList{};
        QTest::newRow("vFind, a bound value")
            << QStringLiteral("select * from {vFind} where {合同状态} = ?")
            << QVariantList{QStringLiteral("出租")};
        QTest::newRow("expressions")
            << QStringLiteral(
                   "select 9223372036854775807 as big, -9223372036854775808 as small, 0.1 + 0.2 as "
                   "real, 1e308 * 10 as inf, '' as empty, null as missing, '中文 租车' as chinese, "
                   "x'00ff' as bytes, '2024-06-01 12:00:00' as {租车时间}, '12' as {ID}, "
                   "7 as {押金}, 'abc' as {还车里程}, 1.5 as \"a.b\"")
            << QVariantList{};
        QTest::newRow("a column of mixed cells, NULL first")
            << QStringLiteral(
                   "select null as v union all select 3 union all select 2.5 union all "
                   "select '四' union all select x'01'")
            << QVariantList{};
        QTest::newRow("bound values of every type")
            << QStringLiteral(
                   "select ? as i, ? as ll, ? as d, ? as t, ? as n, ? as b, ? as dt, "
                   "? as bytes, ? as empty")
            << QVariantList{42,
                            qint64(-9007199254740993),
                            2.675,
                            QStringLiteral("客户 ü"),
                            QVariant(),
                            true,
                            QDateTime(QDate(2024, 6, 1), QTime(12, 0, 59)),
                            QByteArray("\0x", 2),
                            QStringLiteral("")};
        QTest::newRow("no row")
            << QStringLiteral("select {ID}, {客户名称}, 1 as one from {客户信息} where {ID} < 0")
            << QVariantList{};
    }

    void sqliteReaderGivesQtSqlCells() {
        QFETCH(QString, statement);
        QFETCH(QVariantList, values);
        QVERIFY(SqliteListReader::canRead(*m_reference));
        const Loaded want = readThrough<QtSqlListReader>(*m_reference, statement, values);
        QVERIFY2(want.outcome.complete(), qPrintable(want.outcome.status.failure().text));
        QVERIFY(want.data);
        if (QTest::currentDataTag() != QLatin1String("no row")) QVERIFY(want.data->rowCount() > 0);
        // Read alone, and with every row after the first stepped on the reader's own thread.
        for (const int alone : {SqliteListReader::kRowsReadAlone, 1}) {
            SqliteListReader::setRowsReadAlone(alone);
            const Loaded got = readThrough<SqliteListReader>(*m_reference, statement, values);
            SqliteListReader::setRowsReadAlone(SqliteListReader::kRowsReadAlone);
            QVERIFY2(got.outcome.complete(), qPrintable(got.outcome.status.failure().text));
            QVERIFY(got.data);
            compareCells(*got.data, *want.data, inOrder);
        }
    }

    // A batcher that already has the columns (a second statement of one load): every cell of
    // the rows that follow still comes.
    void sqliteReaderFillsABatcherThatHasColumns() {
        const QString statement = QStringLiteral("select 7 as n, '七' as t");
        ListReadOutcome outcome;
        std::shared_ptr<ListData> data;
        const ListDeliver keep = [&](std::shared_ptr<ListData> b, bool) { data = std::move(b); };
        ListBatcher batcher(ListBatching::wholeResult(), keep, &outcome);
        SqliteListReader reader(*m_reference, {}, nullptr);
        reader.read(statement, batcher, &outcome);
        QVERIFY(batcher.hasColumns());
        reader.read(statement, batcher, &outcome);
        batcher.finish();
        QVERIFY2(outcome.complete(), qPrintable(outcome.status.failure().text));
        QVERIFY(data);
        QCOMPARE(data->rowCount(), 2);
        for (int r = 0; r < 2; ++r) {
            QCOMPARE(data->value(r, 0).toLongLong(), 7);
            QCOMPARE(data->text(r, 1), QStringLiteral("七"));
        }
    }

    // A statement that fails at a late row: the rows before it are kept, and the failure is
    // SQLite's, whether it came on the caller's thread or on the stepping one.
    void sqliteFailureAfterRowsKeepsThem_data() {
        QTest::addColumn<int>("alone");
        QTest::newRow("stepped apart") << SqliteListReader::kRowsReadAlone;
        QTest::newRow("read alone") << 10000;
    }
    void sqliteFailureAfterRowsKeepsThem() {
        QFETCH(int, alone);
        constexpr int kFailingRow = 5000;
        SqliteListReader::setRowsReadAlone(alone);
        const Loaded got = readThrough<SqliteListReader>(
            *m_reference,
            QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where "
                           "i < 6000) select case when i < %1 then i else "
                           "abs(-9223372036854775807 - 1) end as v from n")
                .arg(kFailingRow),
            {});
        SqliteListReader::setRowsReadAlone(SqliteListReader::kRowsReadAlone);
        QVERIFY(!got.outcome.complete());
        QVERIFY(!got.outcome.cancelled);
        QVERIFY2(got.outcome.status.failure().text.contains(QStringLiteral("integer overflow")),
                 qPrintable(got.outcome.status.failure().text));
        QVERIFY(got.data);
        QCOMPARE(got.data->rowCount(), kFailingRow - 1);
        QCOMPARE(got.outcome.rows, kFailingRow - 1);
        QCOMPARE(got.data->value(kFailingRow - 2, 0).toLongLong(), qint64(kFailingRow - 1));
    }

    void sqliteReaderFailsAsQtSql() {
        const QString statement = QStringLiteral("select * from {无此表}");
        const Loaded want = readThrough<QtSqlListReader>(*m_reference, statement, {});
        const Loaded got = readThrough<SqliteListReader>(*m_reference, statement, {});
        QVERIFY(!got.outcome.complete());
        QCOMPARE(got.outcome.status.failure().text, want.outcome.status.failure().text);
        // A string in double quotes is no text on either.
        const Loaded quoted =
            readThrough<SqliteListReader>(*m_reference, QStringLiteral("select \"x\""), {});
        QVERIFY(!quoted.outcome.complete());
    }

    void listOnAConnectionInATransactionSeesItsWrites() {
        // A write in the connection's open transaction is not on the file yet, so a list read
        // on that connection must not come from a handle of its own.
        const QString name = QStringLiteral("事务中的名字");
        const QString first = QStringLiteral("(select min({ID}) from {客户信息})");
        QVERIFY_RESULT(m_reference->beginTransaction());
        QVERIFY_RESULT(m_reference->ExeSql(
            QStringLiteral("update {客户信息} set {客户名称} = ? where {ID} = ") + first, {name}));
        const auto inside = ListLoader::load(
            *m_reference, QStringLiteral("select {客户名称} from {客户信息} where {ID} = ") + first,
            {});
        QVERIFY_RESULT(m_reference->rollback());
        QVERIFY2(inside.ok(), qPrintable(inside.failure().text));
        QCOMPARE((*inside)->text(0, 0), name);
    }

    void plainTextColumnIsReallyPlain() {
        // Identity numbers are a plain text column here, or the plain path went untested.
        const Loaded loaded = loadLikeAScreen(
            m_db->settings(), QStringLiteral("select {身份证号} from {客户信息}"), {});
        QVERIFY(loaded.outcome.complete());
        QVERIFY(!loaded.data->column(0).texts.isDictionary());
    }

    void longEmptyAndNullTexts() {
        // Longer than a reader's cell buffer, with characters of every UTF-8 length.
        QString address;
        for (int i = 0; i < 700; ++i) address += QStringLiteral("北京市a€𠀋");
        const qint64 id = m_db->insert(QStringLiteral("客户信息"),
                                       {{QStringLiteral("客户名称"), QStringLiteral("长地址")},
                                        {QStringLiteral("地址"), address},
                                        {QStringLiteral("电话"), QStringLiteral("")},
                                        {QStringLiteral("EMAIL"), QVariant()}});
        QVERIFY(id > 0);
        const Loaded loaded = loadLikeAScreen(
            m_db->settings(),
            QStringLiteral("select {地址}, {电话}, {EMAIL} from {客户信息} where {ID} = ?"), {id});
        QVERIFY2(loaded.outcome.complete(), qPrintable(loaded.outcome.status.failure().text));
        QCOMPARE(loaded.data->rowCount(), 1);
        QCOMPARE(loaded.data->text(0, 0), address);
        QVERIFY(!loaded.data->isNull(0, 1));
        QCOMPARE(loaded.data->value(0, 1), QVariant(QStringLiteral("")));
        QVERIFY(loaded.data->isNull(0, 2));
        QVERIFY(m_db->exec(QStringLiteral("delete from {客户信息} where {ID} = ?"), {id}));
    }

    void listConnectionPlansForItsFirstRows() {
        if (!m_db->settings().reachesPostgres()) QSKIP("only PostgreSQL has these settings");
        // Asked through the loader's own connection: the one whose first rows the window waits for.
        const Loaded loaded = loadLikeAScreen(
            m_db->settings(),
            QStringLiteral("select current_setting('jit') as {jit}, "
                           "case when current_setting('parallel_tuple_cost')::float8 < 0.1 "
                           "then 'cheap' else 'default' end as {handover}"),
            {});
        QVERIFY2(loaded.outcome.complete(), qPrintable(loaded.outcome.status.failure().text));
        QCOMPARE(loaded.data->rowCount(), 1);
        QCOMPARE(loaded.data->text(0, 0), QStringLiteral("off"));
        QCOMPARE(loaded.data->text(0, 1), QStringLiteral("cheap"));
        // The program's own connection keeps the server's defaults.
        QCOMPARE(m_db->scalar(QStringLiteral("select current_setting('jit')")).toString(),
                 QStringLiteral("on"));
    }

    void odbcListIsReadInsideATransaction() {
        if (m_db->settings().backend != ConnectionSettings::Backend::Odbc)
            QSKIP("only psqlODBC reads through a cursor");
        // The reader's own cursor needs a transaction; psqlODBC's, declared WITH HOLD, would
        // outside one have the server write the rest of the result out whole at the driver's
        // commit after the first fetch, before sending more.
        const Loaded loaded = loadLikeAScreen(
            m_db->settings(),
            QStringLiteral("select current_setting('transaction_read_only') as {ro}, "
                           "(select count(*) from pg_cursors)::text as {cursors}"),
            {});
        QVERIFY2(loaded.outcome.complete(), qPrintable(loaded.outcome.status.failure().text));
        QCOMPARE(loaded.data->rowCount(), 1);
        QCOMPARE(loaded.data->text(0, 0), QStringLiteral("on"));
        QCOMPARE(loaded.data->text(0, 1), QStringLiteral("1"));
    }

    void textsThatNeedQuoting_data() {
        QTest::addColumn<QVariant>("address");
        QTest::newRow("comma and parentheses") << QVariant(QStringLiteral("(北京,海淀)"));
        QTest::newRow("quotes") << QVariant(QStringLiteral("\"王\"府井\"\""));
        QTest::newRow("backslashes") << QVariant(QStringLiteral("C:\\路\\\\x"));
        QTest::newRow("blanks, tab and line breaks")
            << QVariant(QStringLiteral(" 东 城\t区\r\n二号 "));
        QTest::newRow("only a quote") << QVariant(QStringLiteral("\""));
        QTest::newRow("the word NULL") << QVariant(QStringLiteral("NULL"));
        QTest::newRow("empty") << QVariant(QStringLiteral(""));
        QTest::newRow("NULL") << QVariant();
        QTest::newRow("beyond the BMP") << QVariant(QStringLiteral("𠀋𡈽"));
        QString longQuoted;
        for (int i = 0; i < 300; ++i) longQuoted += QStringLiteral("\"路\\,");
        QTest::newRow("long, quoted throughout") << QVariant(longQuoted);
    }

    void textsThatNeedQuoting() {
        // Beside other cells, so that a field read one character too far or too short shows.
        QFETCH(QVariant, address);
        const qint64 id = m_db->insert(QStringLiteral("客户信息"),
                                       {{QStringLiteral("客户名称"), QStringLiteral("前")},
                                        {QStringLiteral("地址"), address},
                                        {QStringLiteral("电话"), QStringLiteral("后")}});
        QVERIFY(id > 0);
        const Loaded loaded = loadLikeAScreen(
            m_db->settings(),
            QStringLiteral(
                "select {客户名称}, {地址}, {电话}, {ID} from {客户信息} where {ID} = ?"),
            {id});
        QVERIFY(m_db->exec(QStringLiteral("delete from {客户信息} where {ID} = ?"), {id}));
        QVERIFY2(loaded.outcome.complete(), qPrintable(loaded.outcome.status.failure().text));
        QCOMPARE(loaded.data->rowCount(), 1);
        QCOMPARE(loaded.data->value(0, 0), QVariant(QStringLiteral("前")));
        QCOMPARE(loaded.data->isNull(0, 1), address.isNull());
        if (!address.isNull()) QCOMPARE(loaded.data->value(0, 1), address);
        QCOMPARE(loaded.data->value(0, 2), QVariant(QStringLiteral("后")));
        QCOMPARE(loaded.data->value(0, 3).toLongLong(), id);
    }

    void cancelledPartWay_data() {
        QTest::addColumn<QString>("order");
        QTest::addColumn<int>("stop");
        QTest::newRow("at the first rows") << QString() << int(Stop::AtFirstBatch);
        // Through psqlODBC the second part is read meanwhile, from the middle of the list.
        QTest::newRow("read in two parts")
            << QStringLiteral(" order by {ID}") << int(Stop::AfterManyRows);
    }

    void cancelledPartWay() {
        // Millions of rows: the load must stop soon after it is asked to, keep what came, and
        // end (a reader thread left waiting would hang the job).
        QFETCH(QString, order);
        QFETCH(int, stop);
        const QString statement = QStringLiteral(
                                      "select a.{ID} as {ID}, a.{合同编号}, b.{身份证号} from "
                                      "{汽车租赁信息} a, {客户信息} b") +
                                  order;
        const Loaded loaded = loadLikeAScreen(m_db->settings(), statement, {}, Stop(stop));
        QVERIFY(loaded.outcome.cancelled);
        QVERIFY(!loaded.outcome.complete());
        QVERIFY(loaded.data);
        QCOMPARE(loaded.data->rowCount(), loaded.outcome.rows);
        QVERIFY(loaded.data->rowCount() >= smallBatches().firstRows);
        QVERIFY(qint64(loaded.data->rowCount()) < qint64(kSizes.contracts) * kSizes.customers);
        // The connection is let go in a state the next load can use.
        const Loaded next = loadLikeAScreen(
            m_db->settings(), QStringLiteral("select {ID} from {汽车租赁信息} order by {ID}"), {});
        QVERIFY2(next.outcome.complete(), qPrintable(next.outcome.status.failure().text));
        QCOMPARE(next.data->rowCount(), kSizes.contracts);
    }

    void failureAfterRowsKeepsThemAndReportsIt() {
        if (!m_db->settings().isServer()) QSKIP("SQLite divides by zero without an error");
        // The failing row comes late, after the first fetches, so rows are already on their way.
        const Loaded loaded = loadLikeAScreen(
            m_db->settings(),
            QStringLiteral("select c.{ID}, c.{身份证号}, 1 / (case when c.{ID} = (select max({ID}) "
                           "from {客户信息}) then 0 else 1 end) as {商} "
                           "from {客户信息} c, {车辆信息} v"),
            {});
        QVERIFY(!loaded.outcome.complete());
        QVERIFY(!loaded.outcome.cancelled);
        QVERIFY2(loaded.outcome.status.failure().text.contains(QStringLiteral("division by zero")),
                 qPrintable(loaded.outcome.status.failure().text));
        QVERIFY(loaded.data);
        QCOMPARE(loaded.data->rowCount(), loaded.outcome.rows);
        QVERIFY2(loaded.outcome.rows > 0, "the rows before the failing one are handed over");
    }

    void statementThatDoesNotNestIsReadAsItStands_data() {
        QTest::addColumn<bool>("screenFirst");
        QTest::newRow("whole") << false;
        QTest::newRow("a screenful first") << true;
    }

    void statementThatDoesNotNestIsReadAsItStands() {
        if (!m_db->settings().isServer()) QSKIP("SQLite has no such statement");
        // Its failed wrapping must leave the read's transaction usable.
        QFETCH(bool, screenFirst);
        const Loaded loaded = loadLikeAScreen(m_db->settings(), QStringLiteral("show jit"), {},
                                              Stop::AtTheEnd, screenFirst);
        QVERIFY2(loaded.outcome.complete(), qPrintable(loaded.outcome.status.failure().text));
        QCOMPARE(loaded.data->rowCount(), 1);
        QCOMPARE(loaded.data->text(0, 0), QStringLiteral("off"));
    }

    void holdsAfterTheFirstBatchOnlyWhenRowsFollow() {
        // A screen's first rows are painted while the load waits; a list that came whole in its
        // first batch has nothing to wait with.
        const Loaded whole = loadLikeAScreen(
            m_db->settings(), QStringLiteral("select {ID} from {车辆信息} where {ID} = 1"), {});
        QVERIFY2(whole.outcome.complete(), qPrintable(whole.outcome.status.failure().text));
        QCOMPARE(whole.data->rowCount(), 1);
        QVERIFY(!whole.heldAtFirstBatch);
        const Loaded more = loadLikeAScreen(m_db->settings(),
                                            QStringLiteral("select {ID} from {汽车租赁信息}"), {});
        QVERIFY2(more.outcome.complete(), qPrintable(more.outcome.status.failure().text));
        QCOMPARE(more.data->rowCount(), kSizes.contracts);
        QVERIFY(more.heldAtFirstBatch);
    }

    void longListKeepsItsOrder() {
        // Many blocks of rows on their way at once: they must come in the statement's order.
        const Loaded loaded = loadLikeAScreen(
            m_db->settings(),
            QStringLiteral(
                "select c.{ID} as {客户}, v.{ID} as {车辆} from {客户信息} c, {车辆信息} v "
                "order by c.{ID}, v.{ID}"),
            {});
        QVERIFY2(loaded.outcome.complete(), qPrintable(loaded.outcome.status.failure().text));
        QCOMPARE(loaded.data->rowCount(), kSizes.customers * kSizes.cars);
        for (int r = 1; r < loaded.data->rowCount(); ++r) {
            const auto key = [&](int row) {
                return std::make_pair(loaded.data->value(row, 0).toLongLong(),
                                      loaded.data->value(row, 1).toLongLong());
            };
            if (!(key(r - 1) < key(r)))
                QFAIL(qPrintable(QStringLiteral("row %1 comes before row %2").arg(r).arg(r - 1)));
        }
    }

    void listOrderedByOneKeyComesWholeAndInOrder_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("order");
        QTest::addColumn<bool>("inTwoParts");
        // Each key is shared by many rows, which the server may give in any order.
        QTest::newRow("a key of many rows") << QStringLiteral("c.{ID}") << QString() << true;
        QTest::newRow("rows without a key")
            << QStringLiteral("case when c.{ID} % 10 = 0 then null else c.{ID} end") << QString()
            << true;
        QTest::newRow("descending") << QStringLiteral("c.{ID}") << QStringLiteral(" desc") << false;
    }

    void listOrderedByOneKeyComesWholeAndInOrder() {
        // Long enough that psqlODBC lists read it in two parts at once.
        QFETCH(QString, key);
        QFETCH(QString, order);
        QFETCH(bool, inTwoParts);
        const int before = OdbcListReader::readsInTwoParts();
        const Loaded loaded =
            loadLikeAScreen(m_db->settings(),
                            // A text of the statement's own that looks like a place for arg(),
                            // and a bound value, which each session binds for itself.
                            QStringLiteral("select ") + key +
                                QStringLiteral(" as {键}, c.{ID} as {客户}, v.{ID} as {车辆}, "
                                               "'%1 %3' as {说明} from {客户信息} c, {车辆信息} v "
                                               "where v.{ID} > ? order by {键}") +
                                order,
                            {0});
        QVERIFY2(loaded.outcome.complete(), qPrintable(loaded.outcome.status.failure().text));
        QCOMPARE(loaded.data->text(loaded.data->rowCount() - 1, 3), QStringLiteral("%1 %3"));
        const ListData& d = *loaded.data;
        QCOMPARE(d.rowCount(), kSizes.customers * kSizes.cars);
        std::set<std::pair<qint64, qint64>> pairs;
        int nullRuns = 0;
        for (int r = 0; r < d.rowCount(); ++r) {
            pairs.emplace(d.value(r, 1).toLongLong(), d.value(r, 2).toLongLong());
            if (d.isNull(r, 0)) {
                if (r == 0 || !d.isNull(r - 1, 0)) ++nullRuns;
                continue;
            }
            if (r == 0 || d.isNull(r - 1, 0)) continue;
            const qint64 previous = d.value(r - 1, 0).toLongLong(),
                         now = d.value(r, 0).toLongLong();
            if (order.isEmpty() ? now < previous : now > previous)
                QFAIL(qPrintable(QStringLiteral("row %1 is out of order").arg(r)));
        }
        QCOMPARE(int(pairs.size()), d.rowCount());
        QVERIFY(nullRuns <= 1);
        if (nullRuns == 1) QVERIFY(d.isNull(0, 0) || d.isNull(d.rowCount() - 1, 0));
        const bool expected = inTwoParts &&
                              m_db->settings().backend == ConnectionSettings::Backend::Odbc &&
                              usableProcessors() >= 2;
        QCOMPARE(OdbcListReader::readsInTwoParts() - before, expected ? 1 : 0);
    }

    void programsOwnConnectionStaysWritableAfterALongList() {
        // The program's own connection reads a list as it stands, and may write after it.
        const auto read = ListLoader::load(
            m_db->db(), QStringLiteral("select c.{ID} as {键}, v.{ID} as {车辆} from {客户信息} c, "
                                       "{车辆信息} v order by {键}"));
        QVERIFY2(read.ok(), qPrintable(read.failure().text));
        QCOMPARE((*read)->rowCount(), kSizes.customers * kSizes.cars);
        QVERIFY_RESULT(m_db->db().ExeSql(
            QStringLiteral("update {车辆信息} set {车辆描述} = {车辆描述} where {ID} = ?"), {1}));
    }

    void failureInTheSecondPartIsReported() {
        if (!m_db->settings().isServer()) QSKIP("SQLite divides by zero without an error");
        // The second part fails; the first session reads on to the same row. The rows come
        // ordered from the inner select, so the failing one is computed late.
        const Loaded loaded = loadLikeAScreen(
            m_db->settings(),
            QStringLiteral("select {键}, 1 / ({键} - 260000) as {商} from (select g as {键} "
                           "from generate_series(1, 270000) g order by g) s order by {键}"),
            {});
        QVERIFY(!loaded.outcome.complete());
        QVERIFY2(loaded.outcome.status.failure().text.contains(QStringLiteral("division by zero")),
                 qPrintable(loaded.outcome.status.failure().text));
        QVERIFY(loaded.data);
        QCOMPARE(loaded.data->rowCount(), loaded.outcome.rows);
        QVERIFY2(loaded.outcome.rows > 200000, "the rows up to the failing one's block come");
        for (int r = 0; r < loaded.data->rowCount(); ++r)
            QCOMPARE(loaded.data->value(r, 0).toLongLong(), qint64(r + 1));
    }

    void screenFirstGivesEveryRowOnce_data() {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QVariantList>("values");
        QTest::newRow("vFind") << QStringLiteral("select * from {vFind}") << QVariantList{};
        QTest::newRow("fewer rows than a screenful")
            << QStringLiteral("select * from {车辆信息}") << QVariantList{};
        // Each of the screen's rows is met again many times in the whole result.
        QTest::newRow("rows that repeat")
            << QStringLiteral("select {合同状态}, {租赁模式} from {汽车租赁信息} where {ID} > ?")
            << QVariantList{10};
        QTest::newRow("no row") << QStringLiteral("select * from {vFind} where {ID} < ?")
                                << QVariantList{0};
    }

    void screenFirstGivesEveryRowOnce() {
        QFETCH(QString, statement);
        QFETCH(QVariantList, values);
        const auto expected = ListLoader::load(*m_reference, statement, values);
        QVERIFY2(expected.ok(), qPrintable(expected.failure().text));
        const Loaded actual =
            loadLikeAScreen(m_db->settings(), statement, values, Stop::AtTheEnd, true);
        QVERIFY2(actual.outcome.complete(), qPrintable(actual.outcome.status.failure().text));
        QVERIFY(actual.data);
        QCOMPARE(actual.data->columnCount(), (*expected)->columnCount());
        QCOMPARE(actual.outcome.rows, (*expected)->rowCount());
        QCOMPARE(rowTexts(*actual.data), rowTexts(**expected));
    }

    void screenFirstCancelledAtItsScreen() {
        if (!m_db->settings().isServer()) QSKIP("SQLite reads no screenful ahead");
        // Cancelled while it holds after the screenful: it ends with those rows, at once.
        const Loaded loaded =
            loadLikeAScreen(m_db->settings(), QStringLiteral("select * from {vFind}"), {},
                            Stop::AtFirstBatch, true);
        QVERIFY(loaded.outcome.cancelled);
        QVERIFY(loaded.data);
        QCOMPARE(loaded.data->rowCount(), smallBatches().firstRows);
        const Loaded next = loadLikeAScreen(m_db->settings(),
                                            QStringLiteral("select {ID} from {汽车租赁信息}"), {});
        QVERIFY2(next.outcome.complete(), qPrintable(next.outcome.status.failure().text));
        QCOMPARE(next.data->rowCount(), kSizes.contracts);
    }

    void screenFirstReadsOneSnapshot() {
        if (!m_db->settings().isServer()) QSKIP("SQLite reads the list in one statement");
        const QString statement = QStringLiteral("select * from {vFind}");
        const Loaded before = loadLikeAScreen(m_db->settings(), statement, {});
        QVERIFY(before.outcome.complete());
        // Another desk renumbers every contract once the screenful is in, before the rest is
        // read: the screen's rows and the rest must still be of one moment.
        QSemaphore changed;
        bool first = true;
        ListLoadSeam::setAfterBatch([&] {
            if (std::exchange(first, false)) changed.tryAcquire(1, 30000);
        });
        bool changeMade = false;
        const Loaded during =
            loadLikeAScreen(m_db->settings(), statement, {}, Stop::AtTheEnd, true, [&] {
                changeMade = bool(m_db->exec(
                    QStringLiteral("update {汽车租赁信息} set {合同编号} = {合同编号} || '*'")));
                changed.release();
            });
        ListLoadSeam::setAfterBatch({});
        if (changeMade)
            QVERIFY(
                m_db->exec(QStringLiteral("update {汽车租赁信息} set {合同编号} = "
                                          "substr({合同编号}, 1, length({合同编号}) - 1)")));
        QVERIFY(changeMade);
        QVERIFY2(during.outcome.complete(), qPrintable(during.outcome.status.failure().text));
        QCOMPARE(rowTexts(*during.data), rowTexts(*before.data));
    }

    void failureNamesTheTable() {
        const Loaded loaded =
            loadLikeAScreen(m_db->settings(), QStringLiteral("select * from {无此表}"), {});
        QVERIFY(!loaded.outcome.complete());
        QVERIFY2(loaded.outcome.status.failure().text.contains(QStringLiteral("无此表")),
                 qPrintable(loaded.outcome.status.failure().text));
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Database> m_reference;
};

QTEST_GUILESS_MAIN(TestListBackends)
#include "TestListBackends.moc"

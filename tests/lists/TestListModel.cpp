#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <limits>
#include <numeric>
#include <thread>

#include "data/Database.h"
#include "lists/ListModel.h"
#include "lists/jobs/ListWorkers.h"
#include "lists/read/ListBatcher.h"
#include "lists/read/ListLoader.h"
#include "lists/storage/ChunkedArray.h"
#include "lists/storage/ListData.h"
#include "lists/storage/TableSnapshot.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"
#include "util/Processors.h"

#if defined(__linux__)
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

QDateTime at(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Columns: 名称 (text), 数量 (integer), 金额 (real), 时间 (date-time), 标记 (other); rows
// [first, last) of six.
std::shared_ptr<ListData> sampleBatch(int first, int last) {
    auto d = std::make_shared<ListData>();
    d->addColumn(QStringLiteral("名称"), ColumnKind::Text);
    d->addColumn(QStringLiteral("数量"), ColumnKind::Integer);
    d->addColumn(QStringLiteral("金额"), ColumnKind::Real);
    d->addColumn(QStringLiteral("时间"), ColumnKind::DateTime);
    d->addColumn(QStringLiteral("标记"), ColumnKind::Other);
    const QVariantList rows[] = {
        {QStringLiteral("Alpha 100%"), 10, 3.3, at("2026-12-24 18:30:00"), true},
        {QStringLiteral("beta_1"), 9, 1.1 * 3, at("2026-11-02 08:00:00"), false},
        {QVariant(), 10, QVariant(), QVariant(), QVariant()},
        {QString(), 3, 12.5, at("2026-12-01 00:00:00"), true},
        {QStringLiteral("O'Brien [x]"), QVariant(), 1e6, at("2025-12-31 23:59:59"), false},
        {QStringLiteral("alphabet"), 10, -4.0, at("2026-12-24 09:00:00"), true},
    };
    for (int r = first; r < last; ++r) {
        for (int c = 0; c < rows[r].size(); ++c) d->append(c, rows[r][c]);
        d->endRow();
    }
    return d;
}

std::shared_ptr<const ListData> sampleData() {
    return sampleBatch(0, 6);
}

QStringList column(const ListModel& m, int c) {
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r) out << m.data(m.index(r, c)).toString();
    return out;
}

QList<int> records(const ListModel& m) {
    QList<int> out;
    for (int r = 0; r < m.rowCount(); ++r) out << m.recordRow(r);
    return out;
}

}  // namespace

class TestListModel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::initEnvironment(); }

    void shownTexts() {
        ListModel m;
        m.setListData(sampleData());
        QCOMPARE(m.rowCount(), 6);
        QCOMPARE(m.columnCount(), 5);
        QCOMPARE(m.headerData(3, Qt::Horizontal).toString(), QStringLiteral("时间"));
        QCOMPARE(column(m, 2), (QStringList{"3.3", "3.3", "", "12.5", "1000000", "-4"}));
        QCOMPARE(m.data(m.index(0, 3)).toString(), QStringLiteral("2026-12-24 18:30:00"));
        QCOMPARE(m.data(m.index(2, 0)).toString(), QString());
        QVERIFY(!m.value(2, 0).isValid());
        QCOMPARE(m.columnIndex(QStringLiteral("  金额 ")), 2);
        QCOMPARE(m.columnIndex(QStringLiteral("无此列")), -1);
    }

    void filterRules_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QList<int>>("rows");
        const int ready = int(ListFilter::Outcome::Ready);
        const int needs = int(ListFilter::Outcome::NeedsValue);
        QTest::newRow("text contains, any case") << 0 << "ALPHA" << ready << QList<int>{0, 5};
        QTest::newRow("text % is literal") << 0 << "%" << ready << QList<int>{0};
        QTest::newRow("text _ is literal") << 0 << "a_" << ready << QList<int>{1};
        QTest::newRow("text ' is literal") << 0 << "O'B" << ready << QList<int>{4};
        QTest::newRow("text [ is literal") << 0 << "[x]" << ready << QList<int>{4};
        QTest::newRow("text empty hides only NULL")
            << 0 << "" << ready << QList<int>{0, 1, 3, 4, 5};
        QTest::newRow("integer equal") << 1 << "10" << ready << QList<int>{0, 2, 5};
        QTest::newRow("integer blanks around") << 1 << " 3 " << ready << QList<int>{3};
        QTest::newRow("integer no such value") << 1 << "10.5" << ready << QList<int>{};
        QTest::newRow("integer empty") << 1 << "" << needs << QList<int>{0, 1, 2, 3, 4, 5};
        QTest::newRow("integer not a number")
            << 1 << "ten" << needs << QList<int>{0, 1, 2, 3, 4, 5};
        QTest::newRow("integer number characters only")
            << 1 << "1-0" << needs << QList<int>{0, 1, 2, 3, 4, 5};
        QTest::newRow("real as shown") << 2 << "3.3" << ready << QList<int>{0, 1};
        QTest::newRow("real negative") << 2 << "-4" << ready << QList<int>{5};
        QTest::newRow("real empty") << 2 << "" << needs << QList<int>{0, 1, 2, 3, 4, 5};
        QTest::newRow("date-time month") << 3 << "2026-12" << ready << QList<int>{0, 3, 5};
        QTest::newRow("date-time hour") << 3 << "2026-12-24 18" << ready << QList<int>{0};
        QTest::newRow("date-time whole") << 3 << "2025-12-31 23:59:59" << ready << QList<int>{4};
        const int date = int(ListFilter::Outcome::NeedsDate);
        const QList<int> all{0, 1, 2, 3, 4, 5};
        QTest::newRow("date-time slashes") << 3 << "2026/12/24" << ready << QList<int>{0, 5};
        QTest::newRow("date-time dots, no zeros") << 3 << "2026.12.1" << ready << QList<int>{3};
        QTest::newRow("date-time unpadded hour")
            << 3 << "2026-12-24 9:00" << ready << QList<int>{5};
        QTest::newRow("date-time invalid day") << 3 << "2026/02/30" << date << all;
        QTest::newRow("date-time too long") << 3 << "2025-12-31 23:59:59x" << date << all;
        QTest::newRow("date-time not latin") << 3 << "二〇二六" << date << all;
        // As a Chinese input method types them.
        QTest::newRow("date-time full-width month")
            << 3 << "２０２６－１２" << ready << QList<int>{0, 3, 5};
        QTest::newRow("date-time full-width slashes, colon")
            << 3 << "２０２６／１２／２４　９：００" << ready << QList<int>{5};
        QTest::newRow("real full width") << 2 << "－４" << ready << QList<int>{5};
        QTest::newRow("date-time empty") << 3 << "" << needs << QList<int>{0, 1, 2, 3, 4, 5};
        QTest::newRow("other kind")
            << 4 << "1" << int(ListFilter::Outcome::NotFilterable) << QList<int>{0, 1, 2, 3, 4, 5};
    }

    void filterRules() {
        QFETCH(int, column);
        QFETCH(QString, value);
        QFETCH(int, outcome);
        QFETCH(QList<int>, rows);
        ListModel m;
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.setListData(sampleData());
        QCOMPARE(int(m.applyFilter(column, value)), outcome);
        QCOMPARE(records(m), rows);
    }

    void refusedFilterKeepsThePreviousOne() {
        ListModel m;
        m.setListData(sampleData());
        QCOMPARE(m.applyFilter(0, QStringLiteral("alpha")), ListFilter::Outcome::Ready);
        QCOMPARE(m.applyFilter(1, QStringLiteral("x")), ListFilter::Outcome::NeedsValue);
        QCOMPARE(m.applyFilter(4, QStringLiteral("1")), ListFilter::Outcome::NotFilterable);
        QCOMPARE(records(m), (QList<int>{0, 5}));
    }

    void filterReplacesAndSortStays() {
        ListModel m;
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.setListData(sampleData());
        m.sort(2, Qt::DescendingOrder);
        QCOMPARE(records(m), (QList<int>{4, 3, 1, 0, 5, 2}));
        m.applyFilter(0, QStringLiteral("alpha"));
        QCOMPARE(records(m), (QList<int>{0, 5}));
        // The new filter replaces the text filter instead of narrowing it.
        m.applyFilter(1, QStringLiteral("10"));
        QCOMPARE(records(m), (QList<int>{0, 5, 2}));
        m.sort(3, Qt::AscendingOrder);
        QCOMPARE(records(m), (QList<int>{2, 5, 0}));
        // New rows drop both.
        m.setListData(sampleData());
        QCOMPARE(records(m), (QList<int>{0, 1, 2, 3, 4, 5}));
        QCOMPARE(m.sortColumn(), -1);
        QVERIFY(!m.isFiltered());
    }

    void sortOrders_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<QList<int>>("rows");
        // NULLs first ascending, last descending; equal cells keep the loaded order.
        QTest::newRow("text asc") << 0 << int(Qt::AscendingOrder) << QList<int>{2, 3, 0, 4, 5, 1};
        QTest::newRow("text desc") << 0 << int(Qt::DescendingOrder) << QList<int>{1, 5, 4, 0, 3, 2};
        QTest::newRow("integer asc, numeric")
            << 1 << int(Qt::AscendingOrder) << QList<int>{4, 3, 1, 0, 2, 5};
        QTest::newRow("integer desc, ties kept")
            << 1 << int(Qt::DescendingOrder) << QList<int>{0, 2, 5, 1, 3, 4};
        // 1.1 * 3 shows as "3.3" but sorts just above it.
        QTest::newRow("real asc") << 2 << int(Qt::AscendingOrder) << QList<int>{2, 5, 0, 1, 3, 4};
        QTest::newRow("date-time asc")
            << 3 << int(Qt::AscendingOrder) << QList<int>{2, 4, 1, 3, 5, 0};
        QTest::newRow("other asc") << 4 << int(Qt::AscendingOrder) << QList<int>{2, 1, 4, 0, 3, 5};
    }

    void sortOrders() {
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(QList<int>, rows);
        ListModel m;
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.setListData(sampleData());
        m.sort(column, Qt::SortOrder(order));
        QCOMPARE(records(m), rows);
    }

    // Enough rows for a column of its own texts to leave the dictionary, with the cases a sort on
    // the first units of a text gets wrong: long shared prefixes, texts that are a prefix of
    // others, U+0000 inside and at the end, surrogate pairs, empty texts, NULLs and ties.
    void sortLargeTextColumns_data() {
        QTest::addColumn<bool>("plain");
        QTest::addColumn<int>("order");
        QTest::newRow("plain asc") << true << int(Qt::AscendingOrder);
        QTest::newRow("plain desc") << true << int(Qt::DescendingOrder);
        QTest::newRow("dictionary asc") << false << int(Qt::AscendingOrder);
        QTest::newRow("dictionary desc") << false << int(Qt::DescendingOrder);
    }

    void sortLargeTextColumns() {
        QFETCH(bool, plain);
        QFETCH(int, order);
        const QString nul(1, QChar(0));
        const QString tails[] = {QString(),
                                 QStringLiteral("客户"),
                                 QStringLiteral("客户名称客户名称"),
                                 QStringLiteral("客户名称客户名称客户名称客户名称x"),
                                 QStringLiteral("客户名称客户名称客户名称客户名称"),
                                 QStringLiteral("客户名称客户名称") + nul,
                                 QStringLiteral("客户名称客户名称") + nul + nul,
                                 nul,
                                 QStringLiteral("\U00020000\U00020001"),
                                 QStringLiteral("\uffff"),
                                 QStringLiteral("ABCDEFGHabcdefgh")};
        // Rows for more than one thread, so that parts of the sort meet inside runs of ties.
        const int rows = 2 * 65536 + 1000;
        auto d = std::make_shared<ListData>();
        d->addColumn(QStringLiteral("名称"), ColumnKind::Text);
        QList<QVariant> cells;
        for (int r = 0; r < rows; ++r) {
            const int k = r % 66000;  // 66,000 values, each twice: more than a dictionary holds
            const QString tail = tails[size_t(k % 11)];
            QVariant cell;
            if (r % 97 == 5)
                cell = QVariant();
            else if (plain)
                cell = QString::number(k * 7919 % 6000) + tail;
            else
                cell = QStringLiteral("前缀前缀前缀前缀") + tail;
            cells << cell;
            d->append(0, cell);
            d->endRow();
        }
        QCOMPARE(d->column(0).texts.isDictionary(), !plain);

        QList<int> expected(rows);
        std::iota(expected.begin(), expected.end(), 0);
        const bool asc = order == Qt::AscendingOrder;
        std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
            const QVariant& x = cells[a];
            const QVariant& y = cells[b];
            if (x.isNull() != y.isNull()) return asc ? x.isNull() : y.isNull();
            if (x.isNull()) return false;
            const int c = x.toString().compare(y.toString(), Qt::CaseSensitive);
            return asc ? c < 0 : c > 0;
        });
        ListModel m;
        m.setListData(d);
        m.sort(0, Qt::SortOrder(order));
        QCOMPARE(records(m), expected);
    }

    // Numbers over more rows than one thread takes: negatives, zeros of both signs (equal),
    // values that differ in their lowest bits only, the extremes, NULLs and many ties.
    void sortLargeNumberColumns_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("order");
        QTest::newRow("integer asc") << int(ColumnKind::Integer) << int(Qt::AscendingOrder);
        QTest::newRow("integer desc") << int(ColumnKind::Integer) << int(Qt::DescendingOrder);
        QTest::newRow("real asc") << int(ColumnKind::Real) << int(Qt::AscendingOrder);
        QTest::newRow("real desc") << int(ColumnKind::Real) << int(Qt::DescendingOrder);
    }

    void sortLargeNumberColumns() {
        QFETCH(int, kind);
        QFETCH(int, order);
        const bool real = ColumnKind(kind) == ColumnKind::Real;
        const QVariant edgeValues[] = {
            real ? QVariant(-0.0) : QVariant(qlonglong(0)),
            real ? QVariant(0.0) : QVariant(qlonglong(-1)),
            real ? QVariant(std::numeric_limits<double>::max())
                 : QVariant(std::numeric_limits<qlonglong>::max()),
            real ? QVariant(std::numeric_limits<double>::lowest())
                 : QVariant(std::numeric_limits<qlonglong>::min()),
            real ? QVariant(std::nextafter(1.0, 2.0)) : QVariant(qlonglong(1) << 40),
            real ? QVariant(1.0) : QVariant((qlonglong(1) << 40) + 1)};
        const int rows = 2 * 65536 + 1000;
        auto d = std::make_shared<ListData>();
        d->addColumn(QStringLiteral("金额"), ColumnKind(kind));
        QList<QVariant> cells;
        for (int r = 0; r < rows; ++r) {
            QVariant cell;
            if (r % 89 == 3)
                cell = QVariant();
            else if (r % 13 == 0)
                cell = edgeValues[size_t(r / 13 % 6)];
            else if (real)
                cell = double(r * 7919 % 5003 - 2500) / 100.0;
            else
                cell = qlonglong(r * 7919 % 5003 - 2500);
            cells << cell;
            d->append(0, cell);
            d->endRow();
        }
        QList<int> expected(rows);
        std::iota(expected.begin(), expected.end(), 0);
        const bool asc = order == Qt::AscendingOrder;
        std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
            const QVariant& x = cells[a];
            const QVariant& y = cells[b];
            if (x.isNull() != y.isNull()) return asc ? x.isNull() : y.isNull();
            if (x.isNull()) return false;
            if (real) return asc ? x.toDouble() < y.toDouble() : y.toDouble() < x.toDouble();
            return asc ? x.toLongLong() < y.toLongLong() : y.toLongLong() < x.toLongLong();
        });
        ListModel m;
        m.setListData(d);
        m.sort(0, Qt::SortOrder(order));
        QCOMPARE(records(m), expected);
    }

    void sortKeepsPersistentIndexesOnTheirRecord() {
        ListModel m;
        m.setListData(sampleData());
        const QPersistentModelIndex alpha = m.index(5, 0);
        m.sort(0, Qt::AscendingOrder);
        QCOMPARE(alpha.data().toString(), QStringLiteral("alphabet"));
        QCOMPARE(alpha.row(), 4);
    }

    void snapshotIsFrozen() {
        ListModel m;
        m.setListData(sampleData());
        m.sort(1, Qt::AscendingOrder);
        m.applyFilter(0, QString());  // every row but the NULL name
        const std::shared_ptr<const TableSnapshot> s = m.snapshot();
        m.applyFilter(1, QStringLiteral("3"));
        m.setListData(nullptr);  // the window reloads or closes meanwhile
        QCOMPARE(s->rowCount(), 5);
        QCOMPARE(s->columnCount(), 5);
        QCOMPARE(s->columnName(2), QStringLiteral("金额"));
        QCOMPARE(s->columnKind(3), ColumnKind::DateTime);
        QCOMPARE(s->value(0, 0).toString(), QStringLiteral("O'Brien [x]"));
        QVERIFY(!s->value(0, 1).isValid());
        QCOMPARE(s->value(1, 1).metaType().id(), QMetaType::LongLong);
        QCOMPARE(s->value(1, 1).toLongLong(), 3);
        QCOMPARE(s->value(1, 2).metaType().id(), QMetaType::Double);
        QCOMPARE(s->value(1, 3).toDateTime(), at("2026-12-01 00:00:00"));
        QCOMPARE(s->value(2, 0).toString(), QStringLiteral("beta_1"));
        QCOMPARE(s->value(4, 0).toString(), QStringLiteral("alphabet"));
        QVERIFY(!s->value(5, 0).isValid());

        // A worker reads it while the model goes on.
        QStringList seen;
        std::thread reader([&] {
            for (int r = 0; r < s->rowCount(); ++r) seen << s->value(r, 0).toString();
        });
        m.setListData(sampleData());
        m.sort(0, Qt::DescendingOrder);
        reader.join();
        QCOMPARE(seen.size(), 5);
    }

    void batchesOfALoad() {
        ListModel m;
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.setListData(sampleData());
        m.sort(0, Qt::DescendingOrder);
        const QStringList all = [] {
            ListModel whole;
            whole.setListData(sampleData());
            return column(whole, 0);
        }();
        const quint64 older = m.beginLoad();
        const quint64 load = m.beginLoad();  // reloaded before the first load sent anything
        QVERIFY(load != older);
        QCOMPARE(m.rowCount(), 6);  // the previous rows stay until the new ones arrive
        QCOMPARE(m.sortColumn(), 0);

        QVERIFY(!m.appendBatch(older, sampleBatch(0, 6)));
        QCOMPARE(m.sortColumn(), 0);
        QVERIFY(m.appendBatch(load, sampleBatch(0, 2)));
        QCOMPARE(m.sortColumn(), -1);
        QCOMPARE(column(m, 0), all.mid(0, 2));
        const std::shared_ptr<const TableSnapshot> frozen = m.snapshot();

        QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
        QVERIFY(!m.appendBatch(older, sampleBatch(0, 1)));
        QVERIFY(m.appendBatch(load, sampleBatch(2, 5)));
        QVERIFY(m.appendBatch(load, sampleBatch(5, 6)));
        QVERIFY(m.isSettling());  // one batch a turn of the event loop: the second waits
        QTRY_COMPARE(inserted.size(), 2);
        QCOMPARE(inserted[0].at(1).toInt(), 2);
        QCOMPARE(inserted[0].at(2).toInt(), 4);
        QCOMPARE(column(m, 0), all);
        QCOMPARE(m.data(m.index(4, 3)).toString(), QStringLiteral("2025-12-31 23:59:59"));
        QVERIFY(!m.value(2, 2).isValid());
        // A snapshot taken part way keeps its rows while the load goes on.
        QCOMPARE(frozen->rowCount(), 2);
        QCOMPARE(frozen->value(1, 0).toString(), QStringLiteral("beta_1"));

        QVERIFY(!m.finishLoad(older, nullptr));
        QVERIFY(m.finishLoad(load, nullptr));
        QCOMPARE(m.rowCount(), 6);
        QVERIFY(!m.appendBatch(load, sampleBatch(0, 1)));  // frozen once ended
        QCOMPARE(m.rowCount(), 6);
        m.sort(1, Qt::AscendingOrder);
        QCOMPARE(records(m), (QList<int>{4, 3, 1, 0, 2, 5}));

        // New rows set meanwhile end the load.
        const quint64 dropped = m.beginLoad();
        QVERIFY(m.appendBatch(dropped, sampleBatch(0, 3)));
        m.setListData(sampleData());
        QVERIFY(!m.appendBatch(dropped, sampleBatch(3, 6)));
        QVERIFY(!m.finishLoad(dropped, nullptr));
        QCOMPARE(m.rowCount(), 6);
    }

    // A long list's text column that turns plain does so on a worker (every text is written
    // anew): the rows that come meanwhile wait and follow in order, the load ends only once they
    // are in, and a reload drops what is still moving.
    void largeLoadGrowsOnAWorker() {
        // A hundred names over the first 120,000 rows (a dictionary), then one a row.
        const auto name = [](int r) {
            return r % 5 == 0 ? QVariant()
                              : QVariant(QStringLiteral("客户%1").arg(r < 120000 ? r % 100 : r));
        };
        const auto batch = [&](int first, int last) {
            auto d = std::make_shared<ListData>();
            d->addColumn(QStringLiteral("编号"), ColumnKind::Integer);
            d->addColumn(QStringLiteral("名称"), ColumnKind::Text);
            for (int r = first; r < last; ++r) {
                d->append(0, r);
                d->append(1, name(r));
                d->endRow();
            }
            return d;
        };
        ListModel m;
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy settled(&m, &ListModel::loadSettled);
        const int total = 200000, step = 20000;
        const quint64 load = m.beginLoad();
        bool settling = false;
        for (int first = 0; first < total; first += step) {
            QVERIFY(m.appendBatch(load, batch(first, first + step)));
            settling = settling || m.isSettling();
        }
        QVERIFY(settling);
        QVERIFY(m.finishLoad(load, nullptr));
        QTRY_COMPARE(settled.size(), 1);
        QCOMPARE(settled[0].at(0).toULongLong(), load);
        QVERIFY(!m.isSettling());
        QCOMPARE(m.rowCount(), total);
        QVERIFY(!m.listData().column(1).texts.isDictionary());
        for (int r : {0, 99999, 100000, 123456, 160001, total - 1}) {
            QCOMPARE(m.data(m.index(r, 0)).toString(), QString::number(r));
            QCOMPARE(m.value(r, 1), name(r));
        }

        const quint64 reload = m.beginLoad();
        QVERIFY(m.appendBatch(reload, batch(0, 150000)));
        for (int first = 150000; !m.isSettling(); first += step)
            QVERIFY(m.appendBatch(reload, batch(first, first + step)));
        const quint64 last = m.beginLoad();
        QVERIFY(m.appendBatch(last, batch(0, 10)));
        QVERIFY(m.finishLoad(last, nullptr));
        QCOMPARE(settled.size(), 2);
        QTest::qWait(300);  // the dropped rows would have arrived by now
        QCOMPARE(m.rowCount(), 10);
        QCOMPARE(m.data(m.index(9, 1)).toString(), QStringLiteral("客户9"));
    }

    // Any other batch of a long load joins the rows at once, where they are: the rows of a full
    // chunk stay in place to the end, also when a snapshot taken part way holds them (the model
    // then goes on with a copy that shares them).
    void longLoadJoinsBatchesInPlace() {
        const auto batch = [](int first, int last) {
            auto d = std::make_shared<ListData>();
            d->addColumn(QStringLiteral("编号"), ColumnKind::Integer);
            d->addColumn(QStringLiteral("名称"), ColumnKind::Text);
            d->addColumn(QStringLiteral("车型"), ColumnKind::Text);
            for (int r = first; r < last; ++r) {
                d->append(0, r % 7 == 0 ? QVariant() : QVariant(r));
                d->append(1, QStringLiteral("客户%1").arg(r));
                d->append(2, QStringLiteral("型号%1").arg(r % 24));
                d->endRow();
            }
            d->settleTextShapes();
            return d;
        };
        ListModel m;
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const int step = 16384, total = 3 * int(chunks::kChunkRows) + 1000;
        const quint64 load = m.beginLoad();
        QVERIFY(m.appendBatch(load, batch(0, step)));
        std::shared_ptr<const TableSnapshot> frozen;
        int frozenRows = 0;  // the rows shown when it was taken
        const void* firstNumber = nullptr;
        const void* firstName = nullptr;
        const void* firstModel = nullptr;
        for (int first = step; first < total; first += step) {
            const int last = std::min(total, first + step);
            QTest::qWait(1);  // the next turn of the event loop, which takes the next batch
            QVERIFY(m.appendBatch(load, batch(first, last)));
            QVERIFY(!m.isSettling());
            QCOMPARE(m.listData().rowCount(), last);
            const ListData& d = m.listData();
            if (!firstNumber && size_t(last) >= chunks::kChunkRows) {
                firstNumber = &d.column(0).integers[0];
                firstName = d.textView(0, 1).utf16();
                firstModel = &d.column(2).texts.codes()[0];
                frozen = m.snapshot();
                frozenRows = m.rowCount();
            }
            if (firstNumber) {
                QCOMPARE(static_cast<const void*>(&d.column(0).integers[0]), firstNumber);
                QCOMPARE(static_cast<const void*>(d.textView(0, 1).utf16()),
                         static_cast<const void*>(firstName));
                QCOMPARE(static_cast<const void*>(&d.column(2).texts.codes()[0]), firstModel);
            }
        }
        QVERIFY(m.finishLoad(load, nullptr));
        QTRY_COMPARE(m.rowCount(), total);
        QVERIFY(!m.listData().column(1).texts.isDictionary());
        QVERIFY(m.listData().column(2).texts.isDictionary());
        for (int r :
             {0, int(chunks::kChunkRows) - 1, int(chunks::kChunkRows), 2 * step + 5, total - 1}) {
            QCOMPARE(m.value(r, 0), r % 7 == 0 ? QVariant() : QVariant(qlonglong(r)));
            QCOMPARE(m.value(r, 1).toString(), QStringLiteral("客户%1").arg(r));
            QCOMPARE(m.value(r, 2).toString(), QStringLiteral("型号%1").arg(r % 24));
        }
        QVERIFY(frozenRows > 0);
        QCOMPARE(frozen->rowCount(), frozenRows);
        QCOMPARE(frozen->value(frozenRows - 1, 1).toString(),
                 QStringLiteral("客户%1").arg(frozenRows - 1));
    }

    // A long list takes its new rows in at once but shows them in steps: the grid hears of them
    // a while later, in one insert, and of every row left when the load ends. The clerk's
    // current row and selection stay where they were.
    void longLoadShowsRowsInSteps() {
        const auto batch = [](int first, int last) {
            auto d = std::make_shared<ListData>();
            d->addColumn(QStringLiteral("编号"), ColumnKind::Integer);
            for (int r = first; r < last; ++r) {
                d->append(0, r);
                d->endRow();
            }
            return d;
        };
        ListModel m;
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QItemSelectionModel selection(&m);
        QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
        QList<int> shownWhenSettled;
        connect(&m, &ListModel::loadSettled, this, [&] { shownWhenSettled << m.rowCount(); });

        // Short lists show each batch as it comes.
        quint64 load = m.beginLoad();
        QVERIFY(m.appendBatch(load, batch(0, 1000)));
        QTest::qWait(1);  // the next turn, which takes the next batch
        QVERIFY(m.appendBatch(load, batch(1000, 3000)));
        QCOMPARE(m.rowCount(), 3000);
        QCOMPARE(inserted.size(), 1);

        load = m.beginLoad();
        const int first = ListModel::kShowInStepsRows + 10000;
        QVERIFY(m.appendBatch(load, batch(0, first)));
        QCOMPARE(m.rowCount(), first);
        selection.setCurrentIndex(m.index(5, 0),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        inserted.clear();
        QTest::qWait(1);
        QVERIFY(m.appendBatch(load, batch(first, first + 10000)));
        QCOMPARE(m.listData().rowCount(), first + 10000);  // in, and counted
        QCOMPARE(m.rowCount(), first);                     // not yet shown
        QTRY_COMPARE(m.rowCount(), first + 10000);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted[0].at(1).toInt(), first);
        QCOMPARE(inserted[0].at(2).toInt(), first + 9999);

        // Batches that wait for their turn, then the end of the load: every row is shown by the
        // time the load counts as settled, however soon after the last batch it ends.
        int next = first + 10000;
        for (int i = 0; i < 4; ++i, next += 5000)
            QVERIFY(m.appendBatch(load, batch(next, next + 5000)));
        QVERIFY(m.finishLoad(load, nullptr));
        QTRY_COMPARE(shownWhenSettled.size(), 1);
        QCOMPARE(shownWhenSettled[0], next);
        QCOMPARE(m.rowCount(), next);
        for (int r : {0, first - 1, first, next - 1})
            QCOMPARE(m.data(m.index(r, 0)).toString(), QString::number(r));
        QCOMPARE(selection.currentIndex(), m.index(5, 0));
        QVERIFY(selection.isRowSelected(5, {}));
        QCOMPARE(selection.selectedRows().size(), 1);

        // A sort while rows wait to be shown orders them all (the grid hears of them first).
        load = m.beginLoad();
        QVERIFY(m.appendBatch(load, batch(0, first)));
        QTest::qWait(1);
        QVERIFY(m.appendBatch(load, batch(first, first + 10000)));
        QCOMPARE(m.rowCount(), first);
        m.sort(0, Qt::DescendingOrder);
        QCOMPARE(m.rowCount(), first + 10000);
        QCOMPARE(m.data(m.index(0, 0)).toString(), QString::number(first + 9999));
    }

    // The list threads count the processors the program may run on (taskset), not the machine's.
    void processorsFollowTheAffinity() {
#if defined(__linux__)
        cpu_set_t all;
        QCOMPARE(sched_getaffinity(0, sizeof all, &all), 0);
        QCOMPARE(usableProcessors(), CPU_COUNT(&all));
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &all)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        QCOMPARE(sched_setaffinity(0, sizeof one, &one), 0);
        const int pinned = usableProcessors();
        QCOMPARE(sched_setaffinity(0, sizeof all, &all), 0);
        QCOMPARE(pinned, 1);
#else
        QSKIP("affinity is Linux's");
#endif
    }

    // Reading rows yields to the window; a sort, which the clerk waits for, does not.
    void loadsRunBelowTheWindow() {
#if defined(__linux__)
        const auto niceOfThisThread = [] { return getpriority(PRIO_PROCESS, id_t(gettid())); };
        const int window = niceOfThisThread();
        if (window >= 19) QSKIP("already at the lowest priority");
        std::atomic<int> load{INT_MIN};
        std::atomic<int> sort{INT_MIN};
        listworkers::startLoad([&] { load = niceOfThisThread(); });
        listworkers::pool()->start([&] { sort = niceOfThisThread(); });
        QVERIFY(listworkers::waitForLoads(10000));
        QVERIFY(listworkers::pool()->waitForDone(10000));
        QVERIFY2(load > window, qPrintable(QStringLiteral("%1 / %2").arg(load).arg(window)));
        QCOMPARE(int(sort), window);
#else
        QSKIP("thread priorities are Linux's");
#endif
    }

    // A loader's batches of mostly distinct texts turn plain once one is large enough to judge,
    // and the later ones start plain, so that the window only appends them; a column of few
    // values stays a dictionary. The rows are unchanged either way.
    void batchesSettleTheirTextShape() {
        auto columns = std::make_shared<ListData>();
        columns->addColumn(QStringLiteral("客户ID"), ColumnKind::Text);
        columns->addColumn(QStringLiteral("合同状态"), ColumnKind::Text);
        std::vector<std::shared_ptr<ListData>> batches;
        const ListDeliver deliver = [&](std::shared_ptr<ListData> b, bool) {
            batches.push_back(std::move(b));
        };
        ListReadOutcome outcome;
        {
            ListBatching batching{1000, 1000000, 8192, 1000000};
            ListBatcher batcher(batching, deliver, &outcome);
            batcher.setColumns(columns);
            for (int r = 0; r < 30000; ++r) {
                ListData& row = batcher.row();
                row.appendText(0, QStringLiteral("客户%1").arg(r));
                row.appendText(1, r % 3 ? QStringLiteral("归还") : QStringLiteral("出租"));
                batcher.endRow();
            }
            batcher.finish();
        }
        QList<int> sizes;
        QList<bool> plain;
        for (const auto& b : batches) {
            sizes << b->rowCount();
            plain << !b->column(0).texts.isDictionary();
            QVERIFY(b->column(1).texts.isDictionary());
        }
        QCOMPARE(sizes, (QList<int>{1000, 2000, 4000, 8000, 8192, 6808}));
        QCOMPARE(plain, (QList<bool>{false, false, false, true, true, true}));

        ListModel m;
        const quint64 load = m.beginLoad();
        for (auto& b : batches) QVERIFY(m.appendBatch(load, std::move(b)));
        QVERIFY(m.finishLoad(load, nullptr));
        QTRY_VERIFY(!m.isSettling());
        QCOMPARE(m.rowCount(), 30000);
        for (int r : {0, 999, 6999, 7000, 15000, 29999}) {
            QCOMPARE(m.data(m.index(r, 0)).toString(), QStringLiteral("客户%1").arg(r));
            QCOMPARE(m.data(m.index(r, 1)).toString(),
                     r % 3 ? QStringLiteral("归还") : QStringLiteral("出租"));
        }
    }

    void loadWithoutRows() {
        ListModel m;
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.setListData(sampleData());
        // An empty result: its headers, no rows.
        QVERIFY(m.finishLoad(m.beginLoad(), sampleBatch(0, 0)));
        QCOMPARE(m.rowCount(), 0);
        QCOMPARE(m.columnCount(), 5);
        // A load that failed before any row: nothing at all.
        QVERIFY(m.finishLoad(m.beginLoad(), nullptr));
        QCOMPARE(m.columnCount(), 0);
    }

    void loaderReadsKindsFromTheSchema() {
        TestDatabase tdb;
        tdb.addCar(QStringLiteral("京A00001"), 2500.5);
        tdb.insert(QStringLiteral("汽车租赁信息"),
                   {{QStringLiteral("合同编号"), QStringLiteral("C1")},
                    {QStringLiteral("租车时间"), at("2026-12-24 18:30:05")},
                    {QStringLiteral("租车费用"), 180.0},
                    {QStringLiteral("合同状态"), QStringLiteral("出租")}});
        auto cars = ListLoader::load(tdb.db(), QStringLiteral("select * from {车辆信息}"));
        QVERIFY(cars.ok());
        const ListData& c = **cars;
        QCOMPARE(c.rowCount(), 1);
        QCOMPARE(c.columnName(0), QStringLiteral("ID"));
        QCOMPARE(c.columnKind(0), ColumnKind::Integer);
        QCOMPARE(c.columnKind(c.columnIndex(QStringLiteral("押金"))), ColumnKind::Real);
        QCOMPARE(c.columnKind(c.columnIndex(QStringLiteral("车牌号码"))), ColumnKind::Text);
        QCOMPARE(c.text(0, c.columnIndex(QStringLiteral("押金"))), QStringLiteral("2500.5"));

        auto contracts = ListLoader::load(
            tdb.db(),
            QStringLiteral("select {ID}, {租车时间}, {还车时间}, {租车费用} from {汽车租赁信息}"));
        QVERIFY(contracts.ok());
        const ListData& k = **contracts;
        QCOMPARE(k.columnKind(1), ColumnKind::DateTime);
        QCOMPARE(k.value(0, 1).toDateTime(), at("2026-12-24 18:30:05"));
        QVERIFY(k.isNull(0, 2));
        QCOMPARE(k.value(0, 3).toDouble(), 180.0);
    }

    void loaderKeepsColumnsOfAnEmptyResult() {
        TestDatabase tdb;
        auto r = ListLoader::load(
            tdb.db(), QStringLiteral("select {ID}, {名称} from {管理员信息} where {名称} = ?"),
            {QStringLiteral("nobody")});
        QVERIFY(r.ok());
        QCOMPARE((*r)->rowCount(), 0);
        QCOMPARE((*r)->columnCount(), 2);
        QCOMPARE((*r)->columnName(1), QStringLiteral("名称"));
    }

    void streamHandsRowsOverInGrowingBatches() {
        TestDatabase tdb;
        for (int i = 1; i <= 25; ++i)
            tdb.addCar(QStringLiteral("京A%1").arg(i, 5, 10, QLatin1Char('0')));
        const QString sql = QStringLiteral("select * from {车辆信息} order by {ID}");
        ListBatching batching;
        batching.firstRows = 3;
        batching.maxRows = 8;
        batching.firstMs = batching.laterMs = INT_MAX;

        QList<int> sizes;
        QStringList plates;
        const auto collect = [&](std::shared_ptr<ListData> b, bool) {
            QCOMPARE(b->columnName(1), QStringLiteral("车牌号码"));
            sizes << b->rowCount();
            for (int r = 0; r < b->rowCount(); ++r) plates << b->text(r, 1);
        };
        ListReadOutcome all = ListLoader::stream(tdb.db(), sql, {}, nullptr, batching, collect);
        QVERIFY(all.complete());
        QCOMPARE(all.rows, 25);
        QCOMPARE(sizes, (QList<int>{3, 6, 8, 8}));
        QCOMPARE(plates.size(), 25);
        QCOMPARE(plates.first(), QStringLiteral("京A00001"));
        QCOMPARE(plates.last(), QStringLiteral("京A00025"));
        QVERIFY(!all.columns);

        // Cancelled after the second batch: what came stays counted, nothing more comes.
        sizes.clear();
        std::atomic<bool> cancel{false};
        ListReadOutcome stopped = ListLoader::stream(tdb.db(), sql, {}, &cancel, batching,
                                                     [&](std::shared_ptr<ListData> b, bool) {
                                                         sizes << b->rowCount();
                                                         if (sizes.size() == 2) cancel = true;
                                                     });
        QVERIFY(!stopped.complete());
        QVERIFY(stopped.cancelled);
        QCOMPARE(stopped.rows, 9);
        QCOMPARE(sizes, (QList<int>{3, 6}));

        // No rows: no batch, but the columns.
        sizes.clear();
        ListReadOutcome none =
            ListLoader::stream(tdb.db(), QStringLiteral("select * from {车辆信息} where {ID} < 0"),
                               {}, nullptr, batching, collect);
        QVERIFY(none.complete());
        QVERIFY(sizes.isEmpty());
        QVERIFY(none.columns);
        QCOMPARE(none.columns->columnCount(),
                 tdb.db().OpenRecordset(QStringLiteral("select * from {车辆信息}"))->fieldCount());
        QCOMPARE(none.columns->rowCount(), 0);
    }

    void loaderReportsTheDriverText() {
        TestDatabase tdb;
        auto r = ListLoader::load(tdb.db(), QStringLiteral("select * from {无此表}"));
        QVERIFY(!r.ok());
        // The server's words, naming the table (QPSQL's loader reads through libpq itself).
        QVERIFY2(r.failure().text.contains(QStringLiteral("无此表")), qPrintable(r.failure().text));
    }

    void loaderOnItsOwnConnectionInAWorker() {
        TestDatabase tdb;
        tdb.addCar(QStringLiteral("京A00001"));
        tdb.addCar(QStringLiteral("京A00002"));
        Result<std::shared_ptr<const ListData>> r = Failure{};
        std::thread worker([&] {
            Database own(tdb.settings());
            if (own.open())
                r = ListLoader::load(own, QStringLiteral("select * from {车辆信息} order by {ID}"));
        });
        worker.join();
        QVERIFY(r.ok());
        QCOMPARE((*r)->rowCount(), 2);
        QCOMPARE((*r)->text(1, 1), QStringLiteral("京A00002"));
    }
};

QTEST_GUILESS_MAIN(TestListModel)
#include "TestListModel.moc"

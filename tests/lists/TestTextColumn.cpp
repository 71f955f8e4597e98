#include <QTest>
#include <algorithm>
#include <numeric>
#include <optional>

#include "lists/storage/ListData.h"
#include "lists/view/ListFilter.h"
#include "lists/view/ListSort.h"
#include "lists/storage/TextColumn.h"

namespace {

using Cell = std::optional<QString>;  // nullopt is NULL

const QString kEmoji = QStringLiteral("😀");     // one surrogate pair
const QString kRareHan = QStringLiteral("𠀀");  // outside the basic plane too
const QString kLast = QString(QChar(0xFFFF));   // orders after every sample text

std::vector<Cell> sampleCells() {
    return {QStringLiteral("Alpha 100%"),
            QStringLiteral("alphabet"),
            std::nullopt,
            QString(""),
            QStringLiteral("王小明"),
            QStringLiteral("小王"),
            kEmoji + QStringLiteral("x") + kRareHan,
            QStringLiteral("ALPHA"),
            QStringLiteral("王小明"),
            std::nullopt,
            QStringLiteral("beta_1 ") + kEmoji,
            QString("")};
}

ListData oneTextColumn() {
    ListData d;
    d.addColumn(QStringLiteral("名称"), ColumnKind::Text);
    return d;
}

void appendCells(ListData& d, const std::vector<Cell>& cells) {
    for (const Cell& c : cells) {
        d.append(0, c ? QVariant(*c) : QVariant());
        d.endRow();
    }
}

// `count` distinct texts that order after, and contain none of, the sample's.
std::vector<Cell> fillers(int count, bool distinct) {
    std::vector<Cell> out;
    for (int i = 0; i < count; ++i)
        out.push_back(distinct ? kLast + QString::number(i).rightJustified(6, QLatin1Char('0'))
                               : kLast);
    return out;
}

void compareCells(const ListData& d, const std::vector<Cell>& cells) {
    QCOMPARE(d.rowCount(), int(cells.size()));
    for (int r = 0; r < d.rowCount(); ++r) {
        const Cell& c = cells[size_t(r)];
        QCOMPARE(d.isNull(r, 0), !c.has_value());
        const QVariant v = d.value(r, 0);
        QCOMPARE(v.isValid(), c.has_value());
        if (!c) continue;
        QCOMPARE(v.toString(), *c);
        QVERIFY(!v.toString().isNull());  // empty, not NULL
        QCOMPARE(d.text(r, 0), *c);
        QCOMPARE(d.textView(r, 0).toString(), *c);
    }
}

std::vector<int> withoutFillers(const std::vector<int>& rows, int sampleRows) {
    std::vector<int> out;
    for (int r : rows)
        if (r < sampleRows) out.push_back(r);
    return out;
}

}  // namespace

class TestTextColumn : public QObject {
    Q_OBJECT

private slots:
    void cellsReadBack_data() {
        QTest::addColumn<bool>("plain");
        QTest::newRow("dictionary") << false;
        QTest::newRow("plain") << true;
    }

    void cellsReadBack() {
        QFETCH(bool, plain);
        std::vector<Cell> cells = sampleCells();
        const std::vector<Cell> more = fillers(int(TextColumn::kJudgeAfterRows), plain);
        cells.insert(cells.end(), more.begin(), more.end());
        ListData d = oneTextColumn();
        appendCells(d, cells);
        QCOMPARE(d.column(0).texts.isDictionary(), !plain);
        compareCells(d, cells);
    }

    // A row taken back leaves no trace: a value only it had is gone from the dictionary (a
    // filter offers the dictionary's values), one other rows have stays.
    void droppedRowLeavesNoTrace_data() {
        QTest::addColumn<bool>("plain");
        QTest::addColumn<Cell>("dropped");
        QTest::newRow("dictionary, a new value") << false << Cell(QStringLiteral("新"));
        QTest::newRow("dictionary, a value other rows have")
            << false << Cell(QStringLiteral("王小明"));
        QTest::newRow("dictionary, NULL") << false << Cell();
        QTest::newRow("plain, a new value") << true << Cell(QStringLiteral("新"));
    }

    void droppedRowLeavesNoTrace() {
        QFETCH(bool, plain);
        QFETCH(Cell, dropped);
        const std::vector<Cell> cells = sampleCells();
        ListData d = oneTextColumn();
        if (plain) {
            ListData shape = oneTextColumn();
            appendCells(shape, fillers(int(TextColumn::kJudgeAfterRows), true));
            d.startLike(shape);
        }
        appendCells(d, cells);
        QCOMPARE(d.column(0).texts.isDictionary(), !plain);
        const size_t distinct = d.column(0).texts.distinctCount();
        d.append(0, dropped ? QVariant(*dropped) : QVariant());
        d.dropPendingRow();
        compareCells(d, cells);
        if (!plain) QCOMPARE(d.column(0).texts.distinctCount(), distinct);
        // The next row goes where the dropped one was.
        d.append(0, QStringLiteral("后"));
        d.endRow();
        std::vector<Cell> withNext = cells;
        withNext.push_back(QStringLiteral("后"));
        compareCells(d, withNext);
    }

    // Batches are judged on their own and joined: a dictionary that meets too many distinct
    // values turns plain, wherever that happens, and the cells stay where they were.
    void batchesJoinAcrossTheSwitch_data() {
        QTest::addColumn<QList<int>>("batchSizes");
        QTest::addColumn<QList<bool>>("batchDistinct");
        QTest::addColumn<bool>("dictionaryAtEnd");
        const int judge = int(TextColumn::kJudgeAfterRows);
        QTest::newRow("repeating batches stay a dictionary")
            << QList<int>{3000, 9000, 5} << QList<bool>{false, false, false} << true;
        QTest::newRow("a plain batch after a dictionary")
            << QList<int>{3000, judge + 10, 7} << QList<bool>{false, true, false} << false;
        QTest::newRow("two small dictionaries too distinct together")
            << QList<int>{judge / 2 + 100, judge / 2 + 100} << QList<bool>{true, true} << false;
        QTest::newRow("plain first, then a dictionary")
            << QList<int>{judge + 1, 50} << QList<bool>{true, false} << false;
        QTest::newRow("more distinct values than the codes number")
            << QList<int>{int(TextColumn::kMaxDistinct) * 3} << QList<bool>{true} << false;
    }

    void batchesJoinAcrossTheSwitch() {
        QFETCH(QList<int>, batchSizes);
        QFETCH(QList<bool>, batchDistinct);
        QFETCH(bool, dictionaryAtEnd);
        ListData whole = oneTextColumn();
        std::vector<Cell> expected;
        int serial = 0;
        for (qsizetype b = 0; b < batchSizes.size(); ++b) {
            ListData batch = whole.emptyCopy();
            std::vector<Cell> cells;
            for (int i = 0; i < batchSizes[b]; ++i, ++serial) {
                if (batchDistinct[b])
                    cells.push_back(QStringLiteral("车%1").arg(serial));
                else if (i % 5 == 4)
                    cells.push_back(std::nullopt);
                else  // a few values, partly shared between batches
                    cells.push_back(QStringLiteral("型号%1").arg((i + b) % 4) + kEmoji);
            }
            appendCells(batch, cells);
            whole.appendRows(std::move(batch));
            QCOMPARE(batch.rowCount(), 0);
            expected.insert(expected.end(), cells.begin(), cells.end());
        }
        QCOMPARE(whole.column(0).texts.isDictionary(), dictionaryAtEnd);
        compareCells(whole, expected);
    }

    // The two storages answer filter and sort alike, and like a loop over QStrings.
    void filterAndSortAgree_data() {
        QTest::addColumn<QString>("needle");
        QTest::newRow("empty: every non-NULL") << QString();
        QTest::newRow("ignoring case") << QStringLiteral("alpha");
        QTest::newRow("upper case typed") << QStringLiteral("ALPHABET");
        QTest::newRow("literal percent") << QStringLiteral("0%");
        QTest::newRow("Chinese") << QStringLiteral("王");
        QTest::newRow("emoji") << kEmoji;
        QTest::newRow("ending in a surrogate pair") << QStringLiteral("x") + kRareHan;
        QTest::newRow("no match") << QStringLiteral("zzz");
    }

    void filterAndSortAgree() {
        QFETCH(QString, needle);
        const std::vector<Cell> sample = sampleCells();
        const int n = int(sample.size());
        std::vector<int> wantFilter;
        for (int r = 0; r < n; ++r)
            if (sample[size_t(r)] && sample[size_t(r)]->contains(needle, Qt::CaseInsensitive))
                wantFilter.push_back(r);
        std::vector<int> wantAsc(static_cast<size_t>(n));
        std::iota(wantAsc.begin(), wantAsc.end(), 0);
        std::stable_sort(wantAsc.begin(), wantAsc.end(), [&](int a, int b) {
            const Cell& x = sample[size_t(a)];
            const Cell& y = sample[size_t(b)];
            if (!x || !y) return !x && y;
            return QString::compare(*x, *y, Qt::CaseSensitive) < 0;
        });
        std::vector<int> wantDesc(static_cast<size_t>(n));
        std::iota(wantDesc.begin(), wantDesc.end(), 0);
        std::stable_sort(wantDesc.begin(), wantDesc.end(), [&](int a, int b) {
            const Cell& x = sample[size_t(a)];
            const Cell& y = sample[size_t(b)];
            if (!x || !y) return x && !y;
            return QString::compare(*x, *y, Qt::CaseSensitive) > 0;
        });

        for (const bool plain : {false, true}) {
            std::vector<Cell> cells = sample;
            const std::vector<Cell> more = fillers(int(TextColumn::kJudgeAfterRows), plain);
            cells.insert(cells.end(), more.begin(), more.end());
            ListData d = oneTextColumn();
            appendCells(d, cells);
            QCOMPARE(d.column(0).texts.isDictionary(), !plain);

            ListFilter f;
            QCOMPARE(ListFilter::make(d, 0, needle, &f), ListFilter::Outcome::Ready);
            QCOMPARE(withoutFillers(f.select(d, nullptr), n), wantFilter);
            const std::vector<int> asc = sortedRows(d, 0, Qt::AscendingOrder);
            QCOMPARE(withoutFillers(asc, n), wantAsc);
            QCOMPARE(asc.back(), d.rowCount() - 1);  // the fillers last, in their order
            QCOMPARE(withoutFillers(sortedRows(d, 0, Qt::DescendingOrder), n), wantDesc);
            // The filter over sorted candidates keeps their order.
            std::vector<int> wantSortedFilter;
            for (int r : wantAsc)
                if (std::find(wantFilter.begin(), wantFilter.end(), r) != wantFilter.end())
                    wantSortedFilter.push_back(r);
            QCOMPARE(withoutFillers(f.select(d, &asc), n), wantSortedFilter);
        }
    }
};

QTEST_GUILESS_MAIN(TestTextColumn)
#include "TestTextColumn.moc"

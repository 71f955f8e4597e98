#include <QDateTime>
#include <QTest>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

#include "lists/storage/ChunkedArray.h"
#include "lists/storage/ListData.h"
#include "lists/storage/ListSnapshot.h"
#include "lists/view/ListFilter.h"
#include "lists/view/ListSort.h"

namespace {

using chunks::kChunkRows;

const QString kEmoji = QStringLiteral("😀");  // one surrogate pair

// How the text column's values run.
enum class Texts {
    Repeating,   // seven models: a dictionary throughout
    Customers,   // 20,000 names, each on several rows: plain from the first batches
    TurnsPlain,  // repeating in the first chunk and past it, then one per row
};

constexpr int kText = 0, kInteger = 1, kReal = 2, kDateTime = 3, kOther = 4;

std::optional<QString> textCell(Texts texts, int r) {
    if (r % 11 == 3) return std::nullopt;
    const bool repeating =
        texts == Texts::Repeating || (texts == Texts::TurnsPlain && r < int(kChunkRows) + 5000);
    if (repeating) return QStringLiteral("型号%1").arg(r % 7) + (r % 3 == 0 ? kEmoji : QString());
    const int n = texts == Texts::Customers ? r % 20000 : r;
    return QStringLiteral("客户%1").arg(n) + (n % 5 == 0 ? kEmoji : QString());
}

// Every row's cells, made once: what a load writes and what must read back.
struct Cells {
    std::vector<std::optional<QString>> text;
    std::vector<std::optional<qint64>> integer;
    std::vector<std::optional<double>> real;
    // Date-times as a reader hands them over, and as the list keeps them (packed).
    std::vector<std::optional<QString>> dateTimeText;
    std::vector<std::optional<qint64>> dateTime;
    std::vector<QVariant> other;  // invalid for NULL

    QVariant at(int r, int c) const {
        const size_t i = size_t(r);
        switch (c) {
            case kText:
                return text[i] ? QVariant(*text[i]) : QVariant();
            case kInteger:
                return integer[i] ? QVariant(*integer[i]) : QVariant();
            case kReal:
                return real[i] ? QVariant(*real[i]) : QVariant();
            case kDateTime:
                return dateTime[i] ? QVariant(ListData::unpackDateTime(*dateTime[i])) : QVariant();
            default:
                return other[i];
        }
    }
};

const Cells& cellsOf(Texts texts) {
    static std::map<Texts, Cells> made;
    Cells& cells = made[texts];
    if (!cells.text.empty()) return cells;
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0));
    for (int r = 0; r < 3 * int(kChunkRows); ++r) {
        cells.text.push_back(textCell(texts, r));
        cells.integer.push_back(r % 13 == 5 ? std::nullopt
                                            : std::optional<qint64>(qint64(r % 1000) * 3 - 1000));
        cells.real.push_back(r % 17 == 2 ? std::nullopt : std::optional<double>((r % 4001) * 0.25));
        cells.other.push_back(r % 23 == 1 ? QVariant() : QVariant(r % 2 == 0));
    }
    // The date-times are the same whatever the texts: made once (a QDateTime looks up the time
    // zone).
    static std::vector<std::optional<QString>> dateTimeTexts;
    static std::vector<std::optional<qint64>> dateTimes;
    for (int r = int(dateTimes.size()); r < 3 * int(kChunkRows); ++r) {
        const QDateTime dt = start.addSecs(qint64(r) * 61);
        const bool null = r % 19 == 7;
        dateTimeTexts.push_back(
            null ? std::nullopt
                 : std::optional<QString>(dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
        dateTimes.push_back(null ? std::nullopt
                                 : std::optional<qint64>(ListData::packDateTime(dt)));
    }
    cells.dateTimeText = dateTimeTexts;
    cells.dateTime = dateTimes;
    return cells;
}

ListData columns() {
    ListData d;
    d.addColumn(QStringLiteral("名称"), ColumnKind::Text);
    d.addColumn(QStringLiteral("数量"), ColumnKind::Integer);
    d.addColumn(QStringLiteral("金额"), ColumnKind::Real);
    d.addColumn(QStringLiteral("时间"), ColumnKind::DateTime);
    d.addColumn(QStringLiteral("标记"), ColumnKind::Other);
    return d;
}

void appendRow(ListData& d, Texts texts, int r) {
    const Cells& cells = cellsOf(texts);
    for (int c = 0; c < d.columnCount(); ++c) {
        const auto& dt = cells.dateTimeText[size_t(r)];
        if (c == kDateTime && dt)
            d.appendText(c, QStringView(*dt));
        else
            d.append(c, cells.at(r, c));
    }
    d.endRow();
}

// Batches as a load makes them: each judged on its own, the next started in its shape.
ListData loadInBatches(Texts texts, const QList<int>& batchSizes,
                       const std::function<void(const ListData&)>& afterEachJoin = {}) {
    ListData whole = columns();
    ListData shape = columns();
    int next = 0;
    for (const int size : batchSizes) {
        ListData batch = whole.emptyCopy();
        batch.startLike(shape);
        for (int i = 0; i < size; ++i) appendRow(batch, texts, next++);
        batch.settleTextShapes();
        shape = batch.emptyCopy();
        shape.startLike(batch);
        whole.appendRows(std::move(batch));
        if (batch.rowCount() != 0) qFatal("a joined batch keeps rows");
        if (afterEachJoin) afterEachJoin(whole);
    }
    return whole;
}

// Where a cell lies in memory: its number, or its text (for a dictionary, its code).
const void* placeOf(const ListData& d, int r, int c) {
    const ListData::Column& col = d.column(c);
    switch (col.kind) {
        case ColumnKind::Text:
            return col.texts.isDictionary()
                       ? static_cast<const void*>(&col.texts.codes()[size_t(r)])
                       : d.textView(r, c).utf16();
        case ColumnKind::Integer:
        case ColumnKind::DateTime:
            return &col.integers[size_t(r)];
        case ColumnKind::Real:
            return &col.reals[size_t(r)];
        case ColumnKind::Other:
            return &col.others[size_t(r)];
    }
    return nullptr;
}

void compareRows(const ListData& d, Texts texts, int rows) {
    const Cells& cells = cellsOf(texts);
    QCOMPARE(d.rowCount(), rows);
    for (int r = 0; r < rows; ++r) {
        if (d.isNull(r, kDateTime) != !cells.dateTime[size_t(r)] ||
            (cells.dateTime[size_t(r)] &&
             d.column(kDateTime).integers[size_t(r)] != *cells.dateTime[size_t(r)]))
            QFAIL(qPrintable(QStringLiteral("row %1: date-time differs").arg(r)));
        for (int c = 0; c < d.columnCount(); ++c) {
            if (c == kDateTime) continue;  // a QDateTime a row would look up the time zone
            const QVariant want = cells.at(r, c);
            if (d.isNull(r, c) != !want.isValid())
                QFAIL(qPrintable(QStringLiteral("row %1 column %2: NULL differs").arg(r).arg(c)));
            if (want.isValid() && d.value(r, c) != want)
                QFAIL(qPrintable(QStringLiteral("row %1 column %2: %3, not %4")
                                     .arg(r)
                                     .arg(c)
                                     .arg(d.value(r, c).toString(), want.toString())));
        }
        const auto& t = cells.text[size_t(r)];
        if (t && d.textView(r, kText) != *t)
            QFAIL(qPrintable(QStringLiteral("row %1 text").arg(r)));
    }
    // The shown forms of the rows about each chunk's edges.
    for (int edge = 0; edge <= rows; edge += int(kChunkRows)) {
        for (int r = std::max(0, edge - 1); r <= std::min(rows - 1, edge); ++r) {
            const auto& dt = cells.dateTimeText[size_t(r)];
            QCOMPARE(d.text(r, kDateTime), dt ? *dt : QString());
            QCOMPARE(d.value(r, kDateTime), cells.at(r, kDateTime));
            const auto& n = cells.integer[size_t(r)];
            QCOMPARE(d.text(r, kInteger), n ? QString::number(*n) : QString());
        }
    }
}

// Rows ordered by their cells, NULLs first ascending and last descending, ties in row order
// either way.
template <class Value>
std::vector<int> expectedOrder(const std::vector<std::optional<Value>>& values, int rows,
                               bool ascending) {
    std::vector<int> order{};
    order.resize(size_t(rows));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const std::optional<Value>& x = values[size_t(a)];
        const std::optional<Value>& y = values[size_t(b)];
        if (!x || !y) return ascending ? (!x && y) : (x && !y);
        return ascending ? *x < *y : *y < *x;
    });
    return order;
}

}  // namespace

class TestChunkedColumns : public QObject {
    Q_OBJECT

private slots:
    // Rows joined batch by batch over the edges of the chunks read back as they were written,
    // filter and sort as a plain loop over the cells does, and those in full chunks stay where
    // they are while more come.
    void rowsAcrossChunks_data() {
        QTest::addColumn<int>("textsKind");
        QTest::addColumn<QList<int>>("batchSizes");
        QTest::addColumn<bool>("dictionaryAtEnd");
        const int chunk = int(kChunkRows);
        QList<int> doubling;  // as a load's batches come: doubling to 16,384
        for (int size = 100, total = 0; total < 2 * chunk + 100; total += size, size *= 2)
            doubling << std::min(size, 16384);
        QTest::newRow("one row short of a chunk, one batch")
            << int(Texts::Customers) << QList<int>{chunk - 1} << false;
        QTest::newRow("a chunk exactly, then one row")
            << int(Texts::Customers) << QList<int>{16384, 16384, 16384, 16384, 1} << false;
        QTest::newRow("doubling batches over two edges")
            << int(Texts::Customers) << doubling << false;
        QTest::newRow("one batch of two chunks and more")
            << int(Texts::Customers) << QList<int>{2 * chunk + 3} << false;
        QTest::newRow("a dictionary over two edges") << int(Texts::Repeating) << doubling << true;
        QTest::newRow("a dictionary turning plain past the first edge")
            << int(Texts::TurnsPlain) << QList<int>{30000, 30000, 16384, 16384, 16384, 100}
            << false;
    }

    void rowsAcrossChunks() {
        QFETCH(int, textsKind);
        QFETCH(QList<int>, batchSizes);
        QFETCH(bool, dictionaryAtEnd);
        const Texts texts = Texts(textsKind);
        // The rows of the full chunks after each join, and where they are after the next.
        std::vector<std::pair<int, int>> watched;
        std::vector<const void*> places;
        bool wasDictionary = true;
        bool moved = false;
        const ListData whole = loadInBatches(texts, batchSizes, [&](const ListData& d) {
            const bool dictionary = d.column(kText).texts.isDictionary();
            for (size_t i = 0; i < watched.size(); ++i) {
                const auto [r, c] = watched[i];
                // Turning plain writes every text anew, once.
                if (c == kText && dictionary != wasDictionary) continue;
                moved = moved || placeOf(d, r, c) != places[i];
            }
            watched.clear();
            places.clear();
            const int full = int(size_t(d.rowCount()) / kChunkRows * kChunkRows);
            for (int r = 0; r < full; r += 4999) {
                for (const int row : {r, int(size_t(r) | chunks::kRowMask)}) {
                    for (int c = 0; c < d.columnCount(); ++c) {
                        watched.push_back({row, c});
                        places.push_back(placeOf(d, row, c));
                    }
                }
            }
            wasDictionary = dictionary;
        });
        QVERIFY2(!moved, "a row of a full chunk moved");
        int rows = 0;
        for (const int size : batchSizes) rows += size;
        QCOMPARE(whole.column(kText).texts.isDictionary(), dictionaryAtEnd);
        compareRows(whole, texts, rows);

        // Filters.
        const Cells& cells = cellsOf(texts);
        const QString needle =
            texts == Texts::Repeating ? QStringLiteral("型号3") : QStringLiteral("客户12");
        std::vector<int> wantText, wantNumber;
        for (int r = 0; r < rows; ++r) {
            const auto& t = cells.text[size_t(r)];
            if (t && t->contains(needle)) wantText.push_back(r);
            if (cells.integer[size_t(r)] == qint64(-997)) wantNumber.push_back(r);
        }
        ListFilter f;
        QCOMPARE(ListFilter::make(whole, kText, needle, &f), ListFilter::Outcome::Ready);
        QCOMPARE(f.select(whole, nullptr), wantText);
        QCOMPARE(ListFilter::make(whole, kInteger, QStringLiteral("-997"), &f),
                 ListFilter::Outcome::Ready);
        QCOMPARE(f.select(whole, nullptr), wantNumber);

        // Sorts, both ways.
        for (const bool ascending : {true, false}) {
            const Qt::SortOrder order = ascending ? Qt::AscendingOrder : Qt::DescendingOrder;
            QCOMPARE(sortedRows(whole, kText, order), expectedOrder(cells.text, rows, ascending));
            QCOMPARE(sortedRows(whole, kInteger, order),
                     expectedOrder(cells.integer, rows, ascending));
            QCOMPARE(sortedRows(whole, kReal, order), expectedOrder(cells.real, rows, ascending));
        }
    }

    // A copy taken while a load goes on keeps its rows however the original goes on, shares
    // the full chunks with it and has the last one to itself; so does a snapshot over it.
    void copiesShareFullChunks_data() {
        QTest::addColumn<int>("textsKind");
        QTest::addColumn<int>("rowsAtCopy");
        const int chunk = int(kChunkRows);
        QTest::newRow("plain, within the first chunk") << int(Texts::Customers) << 1000;
        QTest::newRow("plain, a full chunk") << int(Texts::Customers) << chunk;
        QTest::newRow("plain, past the first edge") << int(Texts::Customers) << chunk + 17;
        QTest::newRow("dictionary, past the first edge") << int(Texts::Repeating) << chunk + 17;
        QTest::newRow("dictionary that turns plain after the copy")
            << int(Texts::TurnsPlain) << chunk + 17;
    }

    void copiesShareFullChunks() {
        QFETCH(int, textsKind);
        QFETCH(int, rowsAtCopy);
        const Texts texts = Texts(textsKind);
        const int more = int(kChunkRows) + 9000;
        ListData original = loadInBatches(texts, {rowsAtCopy});
        auto copy = std::make_shared<const ListData>(original);
        const ListSnapshot snapshot(copy, {0, rowsAtCopy - 1});
        const int full = int(size_t(rowsAtCopy) / kChunkRows * kChunkRows);
        for (const int r : {0, full - 1}) {
            if (r < 0 || r >= full) continue;
            for (int c = 0; c < copy->columnCount(); ++c)
                QCOMPARE(placeOf(*copy, r, c), placeOf(original, r, c));
        }
        if (full < rowsAtCopy) {  // the last chunk is the copy's own
            for (int c = 0; c < copy->columnCount(); ++c)
                QVERIFY(placeOf(*copy, rowsAtCopy - 1, c) != placeOf(original, rowsAtCopy - 1, c));
        }

        // The original goes on: rows join it, and a row is begun and taken back.
        ListData batch = original.emptyCopy();
        for (int r = rowsAtCopy; r < rowsAtCopy + more; ++r) appendRow(batch, texts, r);
        original.appendRows(std::move(batch));
        for (int c = 0; c < original.columnCount(); ++c)
            original.append(c, cellsOf(texts).at(rowsAtCopy + more + 1, c));
        original.dropPendingRow();
        compareRows(original, texts, rowsAtCopy + more);
        compareRows(*copy, texts, rowsAtCopy);
        QCOMPARE(snapshot.rowCount(), 2);
        QCOMPARE(snapshot.value(1, kInteger), cellsOf(texts).at(rowsAtCopy - 1, kInteger));
        QCOMPARE(snapshot.value(0, kText), cellsOf(texts).at(0, kText));
        QCOMPARE(snapshot.dateTimeText(1, kDateTime), copy->text(rowsAtCopy - 1, kDateTime));
    }

    // A row begun and taken back at the edge of a chunk, on the list and on a copy that shares
    // its full chunk, leaves both as they were; the next row goes where it was.
    void pendingRowAtAnEdge() {
        const int chunk = int(kChunkRows);
        for (const Texts texts : {Texts::Customers, Texts::Repeating}) {
            ListData d = loadInBatches(texts, {chunk});
            ListData copy = d;
            for (ListData* list : {&d, &copy}) {
                for (int c = 0; c < list->columnCount(); ++c)
                    list->append(c, cellsOf(texts).at(chunk + 1, c));
                list->dropPendingRow();
                appendRow(*list, texts, chunk);
            }
            compareRows(d, texts, chunk + 1);
            compareRows(copy, texts, chunk + 1);
            QCOMPARE(placeOf(copy, chunk - 1, kReal), placeOf(d, chunk - 1, kReal));
        }
    }

    // The arrays on their own, against a vector, over the edges: pushed, taken back past an
    // edge (also into a chunk a copy shares), appended in runs, counted.
    void arraysMatchAVector_data() {
        QTest::addColumn<int>("pushed");
        QTest::addColumn<int>("popped");
        QTest::addColumn<int>("run");
        const int chunk = int(kChunkRows);
        QTest::newRow("below an edge") << chunk - 1 << 0 << 1000;
        QTest::newRow("words joined a bit past a word's start") << 65 << 0 << 64;
        QTest::newRow("words joined across an edge") << chunk - 1 << 0 << 64;
        QTest::newRow("at an edge") << chunk << 0 << chunk;
        QTest::newRow("back over an edge") << chunk + 3 << 70 << 63;
        QTest::newRow("a few bits short of an edge") << chunk - 3 << 0 << 64;
        QTest::newRow("two edges, runs across them") << 2 * chunk + 65 << 1 << 20001;
    }

    void arraysMatchAVector() {
        QFETCH(int, pushed);
        QFETCH(int, popped);
        QFETCH(int, run);
        const auto number = [](size_t i) { return qint64(i * 2654435761u % 1000003); };
        const auto bit = [](size_t i) { return i % 7 == 0 || i % 64 == 63; };
        ChunkedArray<qint64> numbers;
        ChunkedBits bits;
        std::vector<qint64> wantNumbers;
        std::vector<bool> wantBits;
        for (size_t i = 0; i < size_t(pushed); ++i) {
            numbers.push_back(number(i));
            bits.push_back(bit(i));
            wantNumbers.push_back(number(i));
            wantBits.push_back(bit(i));
        }
        ChunkedArray<qint64> numbersBefore = numbers;
        ChunkedBits bitsBefore = bits;
        for (int i = 0; i < popped; ++i) {
            numbers.pop_back();
            bits.pop_back();
            wantNumbers.pop_back();
            wantBits.pop_back();
        }
        // A few set bits one by one: into the word where the copy's bits end.
        for (size_t i = 0; i < 5; ++i) {
            numbers.push_back(number(i + 3));
            bits.push_back(true);
            wantNumbers.push_back(number(i + 3));
            wantBits.push_back(true);
        }
        // Runs appended, as a batch is joined.
        for (size_t first = 0; first < size_t(2 * run + 5); first += size_t(run)) {
            ChunkedArray<qint64> moreNumbers;
            ChunkedBits moreBits;
            for (size_t i = first; i < std::min(first + size_t(run), size_t(2 * run + 5)); ++i) {
                moreNumbers.push_back(number(i + 7));
                moreBits.push_back(bit(i + 7));
                wantNumbers.push_back(number(i + 7));
                wantBits.push_back(bit(i + 7));
            }
            numbers.appendRows(std::move(moreNumbers));
            bits.appendRows(std::move(moreBits));
            QVERIFY(moreNumbers.empty() && moreBits.empty());
        }
        QCOMPARE(numbers.size(), wantNumbers.size());
        QCOMPARE(bits.size(), wantBits.size());
        QVERIFY(std::equal(numbers.begin(), numbers.end(), wantNumbers.begin()));
        QVERIFY(std::equal(bits.begin(), bits.end(), wantBits.begin()));
        QCOMPARE(numbers.back(), wantNumbers.back());
        QCOMPARE(bits.back(), bool(wantBits.back()));
        for (const auto& [from, to] :
             std::vector<std::pair<size_t, size_t>>{{0, wantBits.size()},
                                                    {1, wantBits.size() - 1},
                                                    {63, 130},
                                                    {kChunkRows - 5, kChunkRows + 70}}) {
            if (to > wantBits.size() || from > to) continue;
            QCOMPARE(bits.count(from, to),
                     size_t(std::count(wantBits.begin() + ptrdiff_t(from),
                                       wantBits.begin() + ptrdiff_t(to), true)));
        }
        // The copy taken before is untouched by all of it, and goes on by itself.
        for (int i = 0; i < 5; ++i) {
            numbersBefore.push_back(-1);
            bitsBefore.push_back(false);
        }
        for (size_t i = size_t(pushed); i < size_t(pushed) + 5; ++i)
            QVERIFY(numbersBefore[i] == -1 && !bitsBefore[i]);
        QCOMPARE(numbersBefore.size(), size_t(pushed) + 5);
        QCOMPARE(bitsBefore.size(), size_t(pushed) + 5);
        for (size_t i = 0; i < size_t(pushed); ++i) {
            if (numbersBefore[i] != number(i) || bitsBefore[i] != bit(i))
                QFAIL(qPrintable(QStringLiteral("the copy's item %1 changed").arg(i)));
        }
        const ChunkedBits filled(size_t(pushed), true);
        QCOMPARE(filled.count(0, filled.size()), size_t(pushed));
    }
};

QTEST_GUILESS_MAIN(TestChunkedColumns)
#include "TestChunkedColumns.moc"

#include <QTest>
#include <algorithm>
#include <functional>
#include <numeric>

#include "lists/storage/ListData.h"
#include "lists/view/ListSort.h"

// A cell of row r: an empty QVariant is NULL.
using CellOf = std::function<QVariant(int r)>;
Q_DECLARE_METATYPE(CellOf)

// Large columns, so that the sort takes the ways it takes for a real list (several threads,
// values ranked once or split by their first units), checked against a plain stable sort of the
// same cells. Each case is built to hit the places those ways could go wrong.
namespace {

// More rows than one thread takes, and not a multiple of anything, so parts end inside runs.
constexpr int kRows = 3 * 65536 + 777;

const QString kNul(1, QChar(0));

// Texts that tie on their first eight units and differ after them, by U+0000 or by length.
const QString kTails[] = {QString(),
                          QStringLiteral("客户"),
                          QStringLiteral("客户名称客户名称"),
                          QStringLiteral("客户名称客户名称x"),
                          QStringLiteral("客户名称客户名称") + kNul,
                          QStringLiteral("客户名称客户名称") + kNul + kNul,
                          kNul,
                          QStringLiteral("\U00020000\U00020001"),
                          QStringLiteral("\uffff"),
                          QStringLiteral("\ud7ff\ue000")};

// A few thousand texts repeated all over the rows, as customers' names and IDs are: the
// longer ones share their first eight units with others and differ only after them. The
// first rows are all different, which makes the column a plain one as a large list's is.
QVariant repeatedText(int r) {
    if (r % 101 == 7) return QVariant();
    if (r < 2 * int(TextColumn::kJudgeAfterRows)) return QStringLiteral("王小明 1101%1").arg(r);
    const int k = int((quint64(r) * 2654435761u) % 3000);
    if (k % 29 == 0) return QString();
    const QString tail = kTails[size_t(k % 10)];
    if (k % 3 == 0) return QStringLiteral("王小明 110101") + tail;  // eight units, then the tail
    return QStringLiteral("张%1").arg(k / 10) + tail;
}

// Mostly distinct texts that all begin with the same character, so that the first unit splits
// nothing; among them long texts repeated many times, and texts that tie on eight units and
// differ after them.
QVariant distinctText(int r) {
    if (r % 97 == 5) return QVariant();
    if (r % 13 == 0) return QStringLiteral("2024010112") + kTails[size_t(r / 13 % 10)];
    if (r % 7 == 0) return QStringLiteral("2%1号客户名称客户名称").arg(r % 50);
    return QStringLiteral("2%1").arg((quint64(r) * 7919u) % 1000003u, 7, 10, QChar('0'));
}

// Digits after a shared beginning, as contract and phone numbers are, cut at lengths on both
// sides of where the packed keys end, many of them sharing their first thirty digits, some
// repeated so often that their ties go on past the keys, and some with a unit the other
// texts do not have (a letter, U+FFFF, a surrogate pair) at their end. One row holds a unit no
// other row has, where only the rows tied with it past the first keys show it.
QVariant digitText(int r) {
    if (r % 89 == 4) return QVariant();
    const auto digits = [](quint64 seed, int count) {
        QString d;
        for (int i = 0; i < count; ++i) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            d += QChar(u'0' + char16_t((seed >> 33) % 10));
        }
        return d;
    };
    if (r < 2 * int(TextColumn::kJudgeAfterRows) || r % 3 == 0)
        return QStringLiteral("20240") + digits(quint64(r) + 99999, 12);
    const auto repeated = [&](int k) {
        QString t = QStringLiteral("20240") + digits(quint64(k / 50), 30) + digits(quint64(k), 15);
        t.truncate(5 + k % 41);
        if (k % 11 == 0) t += QLatin1Char('X');
        if (k % 13 == 0) t += QChar(0xffff);
        if (k % 17 == 0) t += QStringLiteral("\U00020000");
        return t;
    };
    // A text that some twenty others tie with past the first keys, its last unit below theirs.
    if (r == 54322) return repeated(40).chopped(1) + QChar(1);
    return repeated(int((quint64(r) * 2654435761u) % 5000));
}

// The same with single rows that break the shared beginning or hold a unit of their own early
// on, so that the sort cannot take the column's units from some of its rows only.
QVariant digitTextRareUnits(int r) {
    if (r == 12345) return QStringLiteral("20239");
    if (r == 99999) return QStringLiteral("20240\u00e9");
    return digitText(r);
}

// The same one row on, so that a sample of every twelfth row meets the repeated texts rather
// than the rows of their own, and the texts are ranked: the distinct ones then go through the
// keys with their rare units.
QVariant digitTextRanked(int r) {
    return digitTextRareUnits(r + 1);
}

// Digits again, most of them once and some a few times, so that the rows are sorted by their
// keys and not by ranking their texts.
QVariant digitTextMostlyOnce(int r) {
    if (r % 8 == 0) return digitText(r);
    if (r % 89 == 4) return QVariant();
    return QStringLiteral("20240") +
           QStringLiteral("%1").arg((quint64(r) * 2654435761u) % 1000000000000ull, 12, 10,
                                    QChar('0'));
}

// Texts that repeat in the rows a sample every twelfth row reads and nowhere else, so that a
// sort that judges the column by a sample expects few distinct texts and meets many.
QVariant repeatedOnlyWhereSampled(int r) {
    if (r % 97 == 5) return QVariant();
    if (r % 12 == 0) return QStringLiteral("常客%1").arg(r / 12 % 100);
    return QStringLiteral("客户%1").arg(r);
}

QVariant distinctInteger(int r) {
    if (r % 89 == 3) return QVariant();
    if (r % 17 == 0) return qlonglong(r % 5) - 2;  // a few ties among distinct values
    return qlonglong((quint64(r) * 2654435761u) % 4000000007u) - 2000000000;
}

QVariant distinctReal(int r) {
    if (r % 89 == 3) return QVariant();
    if (r % 17 == 0) return r % 2 ? -0.0 : 0.0;  // equal, so they keep their order
    return double(qint64((quint64(r) * 2654435761u) % 4000000007u) - 2000000000) / 1000.0;
}

int compareCells(const QVariant& x, const QVariant& y, ColumnKind kind) {
    if (kind == ColumnKind::Text) return x.toString().compare(y.toString(), Qt::CaseSensitive);
    if (kind == ColumnKind::Real) {
        const double a = x.toDouble(), b = y.toDouble();
        return a < b ? -1 : (b < a ? 1 : 0);
    }
    const qlonglong a = x.toLongLong(), b = y.toLongLong();
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

class TestListSort : public QObject {
    Q_OBJECT

private slots:
    void largeColumnsSortLikeAStableSort_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<CellOf>("cellOf");
        QTest::addColumn<bool>("plain");
        QTest::addColumn<int>("order");
        const struct {
            const char* name;
            ColumnKind kind;
            CellOf cellOf;
            bool plain;
        } cases[] = {
            {"repeated texts", ColumnKind::Text, repeatedText, true},
            {"distinct texts, one beginning", ColumnKind::Text, distinctText, true},
            {"digits after a shared beginning", ColumnKind::Text, digitText, true},
            {"digits, rare units", ColumnKind::Text, digitTextRareUnits, true},
            {"digits, ranked", ColumnKind::Text, digitTextRanked, true},
            {"digits, most once", ColumnKind::Text, digitTextMostlyOnce, true},
            {"repeated only where sampled", ColumnKind::Text, repeatedOnlyWhereSampled, true},
            {"distinct integers", ColumnKind::Integer, distinctInteger, false},
            {"distinct reals", ColumnKind::Real, distinctReal, false},
        };
        for (const auto& c : cases) {
            for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                const QByteArray name =
                    QByteArray(c.name) + (order == Qt::AscendingOrder ? " asc" : " desc");
                QTest::newRow(name.constData()) << int(c.kind) << c.cellOf << c.plain << int(order);
            }
        }
    }

    void largeColumnsSortLikeAStableSort() {
        QFETCH(int, kind);
        QFETCH(CellOf, cellOf);
        QFETCH(bool, plain);
        QFETCH(int, order);
        const ColumnKind columnKind = ColumnKind(kind);
        ListData data;
        data.addColumn(QStringLiteral("值"), columnKind);
        std::vector<QVariant> cells;
        cells.reserve(kRows);
        for (int r = 0; r < kRows; ++r) {
            cells.push_back(cellOf(r));
            data.append(0, cells.back());
            data.endRow();
        }
        if (columnKind == ColumnKind::Text) QCOMPARE(!data.column(0).texts.isDictionary(), plain);

        std::vector<int> expected(kRows);
        std::iota(expected.begin(), expected.end(), 0);
        const bool asc = Qt::SortOrder(order) == Qt::AscendingOrder;
        std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
            const QVariant& x = cells[size_t(a)];
            const QVariant& y = cells[size_t(b)];
            if (x.isNull() != y.isNull()) return asc ? x.isNull() : y.isNull();
            if (x.isNull()) return false;
            const int c = compareCells(x, y, columnKind);
            return asc ? c < 0 : c > 0;
        });
        const std::vector<int> rows = sortedRows(data, 0, Qt::SortOrder(order));
        QCOMPARE(rows.size(), expected.size());
        const auto wrong = std::mismatch(rows.begin(), rows.end(), expected.begin());
        if (wrong.first != rows.end()) {
            const size_t at = size_t(wrong.first - rows.begin());
            QFAIL(qPrintable(QStringLiteral("place %1: row %2 (%3), expected row %4 (%5)")
                                 .arg(at)
                                 .arg(*wrong.first)
                                 .arg(cells[size_t(*wrong.first)].toString())
                                 .arg(*wrong.second)
                                 .arg(cells[size_t(*wrong.second)].toString())));
        }
    }
};

QTEST_GUILESS_MAIN(TestListSort)
#include "TestListSort.moc"

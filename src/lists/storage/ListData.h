#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

#include "data/ColumnKind.h"
#include "lists/storage/ChunkedArray.h"
#include "lists/storage/TextColumn.h"

// A loaded list, column by column: one typed array per column and a null mark per cell, so a
// million rows cost a few bytes a cell instead of a QVariant each. The arrays are kept in chunks
// that never move (ChunkedArray), so a long load grows without copying its rows. Filled by the
// loader, batch by batch while a load runs, then shared read-only (std::shared_ptr<const
// ListData>) by the model and by frozen snapshots, which may read it from another thread. A copy
// shares the full chunks of every column.
class ListData {
public:
    // Date-times are kept as the number yyyyMMddHHmmss: it orders like the date-time, turns into
    // the shown text without a time zone, and compares as an integer.
    static qint64 packDateTime(const QDateTime& dt);
    static QDateTime unpackDateTime(qint64 packed);

    struct Column {
        QString name;
        ColumnKind kind = ColumnKind::Other;
        TextColumn texts;               // Text (NULL stored as empty)
        ChunkedArray<qint64> integers;  // Integer, DateTime (packed)
        ChunkedArray<double> reals;     // Real
        ChunkedArray<QVariant> others;  // Other: whatever the driver gave
        ChunkedBits nulls;
    };

    ListData() = default;

    void addColumn(const QString& name, ColumnKind kind);
    // Appends one cell to `column`; the value is converted to the column's storage. A value that
    // does not convert (text in a number column) is kept as NULL.
    void append(int column, const QVariant& value);
    // The same for a cell the server sent as text (UTF-8, `size` bytes; null for NULL): numbers
    // and date-times are read here, without a QVariant or a QDateTime on the way.
    void appendText(int column, const char* utf8, int size);
    // The same for UTF-16 text; `text` need not outlive the call.
    void appendText(int column, QStringView text);
    // Cells that a reader already has in the column's own type, not NULL.
    void appendString(int column, const QString& text);
    void appendInteger(int column, qint64 value);
    void appendReal(int column, double value);
    void appendPackedDateTime(int column, qint64 packed);
    void reserve(int rows);

    int rowCount() const { return m_rowCount; }
    int columnCount() const { return int(m_columns.size()); }
    const Column& column(int c) const { return m_columns[size_t(c)]; }
    QString columnName(int c) const { return m_columns[size_t(c)].name; }
    ColumnKind columnKind(int c) const { return m_columns[size_t(c)].kind; }
    // The column of that name, ignoring case and blanks around it; -1 when there is none.
    int columnIndex(const QString& name) const;

    bool isNull(int row, int c) const { return m_columns[size_t(c)].nulls[size_t(row)]; }
    // NULL is an invalid QVariant; date-times QDateTime, numbers qlonglong or double.
    QVariant value(int row, int c) const;
    // The cell as the grid shows it: NULL empty, numbers in their shortest form, date-times as
    // "yyyy-MM-dd HH:mm:ss".
    QString text(int row, int c) const;
    // A text column's cell, empty for NULL; valid while the list is not changed.
    QStringView textView(int row, int c) const {
        return m_columns[size_t(c)].texts.at(size_t(row));
    }

    // Ends a row once every column has its cell.
    void endRow() { ++m_rowCount; }
    // Takes back the cells of the row that is not ended yet.
    void dropPendingRow();
    // Whether row `row` holds the same cells as `otherRow` of `other`, a list of the same
    // columns. `row` may be the row not ended yet.
    bool sameRow(int row, const ListData& other, int otherRow) const;
    // A hash of one cell, equal for equal cells.
    size_t cellHash(int row, int c) const;

    // The same columns without rows: where the next batch of a load is collected.
    ListData emptyCopy() const;
    // A batch of a load, before it is handed over: its text columns of mostly distinct values
    // turn plain (TextColumn::settleShape), and the next batch's do so from the start.
    void settleTextShapes();
    void startLike(const ListData& previousBatch);
    // Moves the rows of `batch` (same columns, as made by emptyCopy()) onto the end and empties
    // it. The rows already here stay where they are, unless a text column turns plain.
    void appendRows(ListData&& batch);
    // Whether appendRows(batch) keeps every row where it is: false when a text column would
    // turn plain, which writes its every text anew (worth doing on a copy, on a worker, for a
    // long list).
    bool fitsInPlace(const ListData& batch) const;

private:
    std::vector<Column> m_columns;
    int m_rowCount = 0;
};

// Writes the packed date-time as "yyyy-MM-dd HH:mm:ss" into out[0..18].
void formatPackedDateTime(qint64 packed, char out[19]);

#pragma once

#include <QString>
#include <QVariant>

#include "data/ColumnKind.h"
#include "data/Recordset.h"

// The rows a list shows, frozen in their current filter and order, safe to read from another
// thread while the list goes on changing (the spreadsheet export reads one).
class TableSnapshot {
public:
    virtual ~TableSnapshot() = default;
    virtual int rowCount() const = 0;
    virtual int columnCount() const = 0;
    virtual QString columnName(int column) const = 0;
    virtual ColumnKind columnKind(int column) const = 0;
    // NULL is an invalid QVariant; date-times are QDateTime, numbers double or qlonglong.
    virtual QVariant value(int row, int column) const = 0;

    // A date-time cell as "yyyy-MM-dd HH:mm:ss", empty for NULL. Storage that keeps date-times
    // as text or packed numbers answers without building a QDateTime (which costs a time-zone
    // lookup per cell).
    virtual QString dateTimeText(int row, int column) const;
};

inline QString TableSnapshot::dateTimeText(int row, int column) const {
    return displayText(value(row, column));
}

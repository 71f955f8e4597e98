#pragma once

#include <QString>
#include <vector>

#include "data/ColumnKind.h"

class ListData;

// The one filter a list applies to its loaded rows, by the kind of the chosen column:
// - text: the cell contains the value, ignoring case; the value is literal ("%", "_", "'" and
//   "[" match themselves); NULL cells never match, so an empty value hides exactly the NULLs;
// - integer and floating-point: the cell equals the typed number;
// - date-time: the shown text "yyyy-MM-dd HH:mm:ss" starts with the value, so "2026-12" finds
//   that month and "2026-12-24 18" that hour; any other text is read as a typed date
//   ("2026/12/24", "12-24 9:00") and matches that day or minute;
// - anything else cannot be filtered.
class ListFilter {
public:
    enum class Outcome {
        Ready,          // the filter is built
        NotFilterable,  // a column of a kind without a filter rule
        NeedsValue,     // empty or not a number where a number (or date-time) is needed
        NeedsDate,      // a date-time column's value that is neither a prefix nor a date
    };

    static Outcome make(const ListData& data, int column, const QString& value, ListFilter* out);

    // The rows of `candidates` (every row in order when null) that pass, in the same order.
    std::vector<int> select(const ListData& data, const std::vector<int>* candidates) const;

    // A typed date-time prefix as leading digits; digits < 0 when it can match no shown text.
    struct DatePrefix {
        int digits = -1;
        qint64 value = 0;
        qint64 divisor = 1;
    };

    int column() const { return m_column; }
    const QString& value() const { return m_value; }

private:
    int m_column = -1;
    ColumnKind m_kind = ColumnKind::Other;
    QString m_value;
    double m_number = 0;
    DatePrefix m_datePrefix;
};

#include "gui/util/GridColumns.h"

#include <QHeaderView>
#include <QTableView>

namespace {
constexpr int kRowsMeasured = 40;
}  // namespace

void fitColumnsToContents(QTableView* grid) {
    QHeaderView* header = grid->horizontalHeader();
    const int digit = grid->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // Room for an 18-digit ID number twice over; a wider column is the exception.
    const int widest = digit * 36;
    // A sample of rows is enough for a width, and measuring a thousand rows of every column
    // (Qt's default) held the window for the better part of a first batch.
    header->setResizeContentsPrecision(kRowsMeasured);
    for (int c = 0; c < header->count(); ++c) {
        grid->resizeColumnToContents(c);  // the wider of header and rows
        if (header->sectionSize(c) > widest) header->resizeSection(c, widest);
    }
}

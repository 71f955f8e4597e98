#include "ExportBenchmark.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchContext.h"
#include "ListBenchmarks.h"
#include "Measure.h"
#include "gui/browse/ListScreen.h"
#include "gui/util/SpreadsheetExport.h"
#include "lists/ListModel.h"
#include "lists/export/XlsxWriter.h"
#include "lists/storage/ListData.h"
#include "lists/storage/TableSnapshot.h"

namespace {

// The cells ready for libxlsxwriter: text as NUL-terminated UTF-8 in one buffer per column,
// numbers as doubles, date-times already in their "yyyy-MM-dd HH:mm:ss" text.
struct PlainColumn {
    std::string name;
    bool numeric = false;
    std::vector<double> numbers;
    std::string texts;
    std::vector<size_t> offsets;
    std::vector<char> nulls;
};

std::vector<PlainColumn> plainCells(const ListData& data) {
    std::vector<PlainColumn> columns(size_t(data.columnCount()));
    const int n = data.rowCount();
    for (int c = 0; c < data.columnCount(); ++c) {
        const ListData::Column& src = data.column(c);
        PlainColumn& out = columns[size_t(c)];
        out.name = src.name.toStdString();
        out.nulls.assign(src.nulls.begin(), src.nulls.end());
        out.numeric = src.kind == ColumnKind::Integer || src.kind == ColumnKind::Real;
        if (out.numeric) {
            out.numbers.resize(size_t(n));
            for (int r = 0; r < n; ++r)
                out.numbers[size_t(r)] = src.kind == ColumnKind::Real
                                             ? src.reals[size_t(r)]
                                             : double(src.integers[size_t(r)]);
            continue;
        }
        out.offsets.resize(size_t(n));
        for (int r = 0; r < n; ++r) {
            out.offsets[size_t(r)] = out.texts.size();
            if (!src.nulls[size_t(r)]) {
                if (src.kind == ColumnKind::DateTime) {
                    char buffer[19];
                    formatPackedDateTime(src.integers[size_t(r)], buffer);
                    out.texts.append(buffer, 19);
                } else {
                    out.texts += data.text(r, c).toStdString();
                }
            }
            out.texts.push_back('\0');
        }
    }
    return columns;
}

// The same work as ours: every row, a header row and up to 1,048,575 records a sheet, as many
// sheets as that takes, and every call's result looked at.
double plainLoopMs(const std::vector<PlainColumn>& columns, int rows, const QString& path) {
    const double start = bench::nowMs();
    const QByteArray file = QFile::encodeName(path);
    const QByteArray scratch = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(scratch.constData());
    lxw_workbook* book = workbook_new_opt(file.constData(), &options);
    bool ok = book != nullptr;
    lxw_worksheet* sheet = nullptr;
    lxw_row_t row = 0;
    for (int r = 0; ok && r < rows; ++r) {
        if (!sheet || row > lxw_row_t(kMaxRecordsPerSheet)) {
            sheet = workbook_add_worksheet(book, nullptr);
            ok = sheet != nullptr;
            for (size_t c = 0; ok && c < columns.size(); ++c)
                ok = worksheet_write_string(sheet, 0, lxw_col_t(c), columns[c].name.c_str(),
                                            nullptr) == LXW_NO_ERROR;
            row = 1;
        }
        for (size_t c = 0; ok && c < columns.size(); ++c) {
            const PlainColumn& col = columns[c];
            if (col.nulls[size_t(r)]) continue;
            ok = (col.numeric ? worksheet_write_number(sheet, row, lxw_col_t(c),
                                                       col.numbers[size_t(r)], nullptr)
                              : worksheet_write_string(sheet, row, lxw_col_t(c),
                                                       col.texts.data() + col.offsets[size_t(r)],
                                                       nullptr)) == LXW_NO_ERROR;
        }
        ++row;
    }
    if (book) ok = workbook_close(book) == LXW_NO_ERROR && ok;
    const double ms = bench::nowMs() - start;
    QFile::remove(path);
    return ok ? ms : -1;
}

}  // namespace

void runExportBenchmark(const BenchContext& ctx, const LoadedList& list) {
    if (!list.screen) {
        bench::printLine(QStringLiteral("export_xlsx"), -1, -1);
        return;
    }
    list.screen->model()->setListData(list.data);
    const std::vector<PlainColumn> cells = plainCells(*list.data);
    const QString oursPath = QDir(ctx.workDir).filePath(QStringLiteral("export-ours.xlsx"));
    const QString plainPath = QDir(ctx.workDir).filePath(QStringLiteral("export-plain.xlsx"));
    // Two files of a million rows per run take a while; three runs give a fair median.
    const int runs = std::min(ctx.runs, 3);
    bench::sideBySide(
        QStringLiteral("export_xlsx"), runs,
        [&] {
            QFile::remove(oursPath);
            const double start = bench::nowMs();
            const std::shared_ptr<const TableSnapshot> rows = list.screen->model()->snapshot();
            const Result<> written = writeXlsx(*rows, oursPath, [](int, int) { return true; });
            const double ms = bench::nowMs() - start;
            if (!written)
                std::fprintf(stderr, "export_xlsx: %s\n", qPrintable(written.failure().text));
            QFile::remove(oursPath);
            return written ? ms : -1;
        },
        [&] { return plainLoopMs(cells, list.data->rowCount(), plainPath); });
}

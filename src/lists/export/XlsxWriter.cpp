#include "lists/export/XlsxWriter.h"

#include <xlsxwriter.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "lists/storage/TableSnapshot.h"
#include "util/PrivateFile.h"

namespace {

constexpr int kProgressStep = 2000;

QByteArray nativeName(const QString& path) {
#ifdef Q_OS_WIN
    return path.toUtf8();  // libxlsxwriter widens UTF-8 names itself on Windows
#else
    return QFile::encodeName(path);
#endif
}

// Abandons a workbook before workbook_close(). lxw_workbook_free() leaves the sheets'
// constant-memory scratch files open, so they are closed here first.
void discardWorkbook(lxw_workbook* book, const std::vector<lxw_worksheet*>& sheets) {
    for (lxw_worksheet* sheet : sheets) {
        if (sheet->optimize_tmpfile) {
            std::fclose(sheet->optimize_tmpfile);
            sheet->optimize_tmpfile = nullptr;
            sheet->file = nullptr;
        }
    }
    lxw_workbook_free(book);
}

lxw_error writeText(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const QString& text) {
    // write_string never reads a formula into "=…": a clerk's text stays text.
    return worksheet_write_string(sheet, row, col, text.toUtf8().constData(), nullptr);
}

lxw_error writeCell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const QVariant& value) {
    if (!value.isValid() || value.isNull()) return LXW_NO_ERROR;  // NULL: the cell stays empty
    switch (value.metaType().id()) {
        case QMetaType::QDateTime: {
            const QDateTime at = value.toDateTime();
            if (!at.isValid()) return LXW_NO_ERROR;
            return writeText(sheet, row, col, at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        }
        case QMetaType::QDate: {
            const QDate day = value.toDate();
            if (!day.isValid()) return LXW_NO_ERROR;
            return writeText(
                sheet, row, col,
                day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"));
        }
        case QMetaType::Bool:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Float:
        case QMetaType::Double: {
            const double number = value.toDouble();
            // The format has no infinity or NaN; as numbers they would make the file unreadable.
            if (!std::isfinite(number)) return writeText(sheet, row, col, value.toString());
            return worksheet_write_number(sheet, row, col, number, nullptr);
        }
        default:
            return writeText(sheet, row, col, value.toString());
    }
}

lxw_error writeDateTimeText(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col,
                            const QString& text) {
    return text.isEmpty() ? LXW_NO_ERROR : writeText(sheet, row, col, text);
}

QString lxwText(lxw_error error) {
    return QString::fromUtf8(lxw_strerror(error));
}

}  // namespace

Result<> writeXlsx(const TableSnapshot& rows, const QString& path,
                   const std::function<bool(int done, int total)>& progress, int recordsPerSheet) {
    const auto fail = [](const QString& why) { return Result<>(Failure{why}); };
    const int columns = rows.columnCount();
    const int total = rows.rowCount();
    if (columns > LXW_COL_MAX)
        return fail(QStringLiteral("列数 %1 超过表格的上限 %2。").arg(columns).arg(LXW_COL_MAX));
    recordsPerSheet = std::clamp(recordsPerSheet, 1, kMaxRecordsPerSheet);

    const QFileInfo target(path);
    const QString where = QDir::toNativeSeparators(target.absoluteFilePath());
    if (target.exists() || target.isSymLink())
        return fail(QStringLiteral("文件 %1 已存在,不会覆盖。").arg(where));

    // Claim the temporary name first: a directory that cannot be written fails here, before a
    // single row is read, and the name cannot clash with a file already there.
    const Result<QString> reserved = privatefile::reserveBeside(path, QStringLiteral("export"));
    if (!reserved) {
        return fail(
            QStringLiteral("无法在 %1 中创建文件:%2")
                .arg(QDir::toNativeSeparators(target.absolutePath()), reserved.failure().text));
    }
    const QString partName = *reserved;
    const auto abandon = [&](const QString& why) {
        QFile::remove(partName);
        return fail(why);
    };

    const QByteArray fileName = nativeName(partName);
    const QByteArray scratchDir = nativeName(QDir::tempPath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(scratchDir.constData());
    lxw_workbook* book = workbook_new_opt(fileName.constData(), &options);
    if (!book) return abandon(lxwText(LXW_ERROR_MEMORY_MALLOC_FAILED));

    std::vector<QByteArray> header;
    header.reserve(columns);
    std::vector<bool> dateTimeColumn;
    for (int c = 0; c < columns; ++c) {
        header.push_back(rows.columnName(c).toUtf8());
        dateTimeColumn.push_back(rows.columnKind(c) == ColumnKind::DateTime);
    }

    std::vector<lxw_worksheet*> sheets;
    lxw_worksheet* sheet = nullptr;
    lxw_row_t row = 0;
    const auto writeFailed = [&](const QString& why) {
        discardWorkbook(book, sheets);
        return abandon(QStringLiteral("写入表格失败:%1").arg(why));
    };
    // Each sheet repeats the field names, so every sheet reads on its own.
    const auto addSheet = [&]() -> lxw_error {
        sheet = workbook_add_worksheet(book, nullptr);
        if (!sheet) return LXW_ERROR_CREATING_TMPFILE;  // the scratch file in the temp directory
        sheets.push_back(sheet);
        for (int c = 0; c < columns; ++c) {
            if (lxw_error e = worksheet_write_string(sheet, 0, c, header[c].constData(), nullptr))
                return e;
        }
        row = 1;
        return LXW_NO_ERROR;
    };

    if (lxw_error e = addSheet()) return writeFailed(lxwText(e));
    for (int record = 0; record < total; ++record) {
        if (row > lxw_row_t(recordsPerSheet)) {
            if (lxw_error e = addSheet()) return writeFailed(lxwText(e));
        }
        for (int c = 0; c < columns; ++c) {
            const lxw_error e =
                dateTimeColumn[size_t(c)]
                    ? writeDateTimeText(sheet, row, lxw_col_t(c), rows.dateTimeText(record, c))
                    : writeCell(sheet, row, lxw_col_t(c), rows.value(record, c));
            if (e) {
                return writeFailed(QStringLiteral("第 %1 行第 %2 列:%3")
                                       .arg(record + 1)
                                       .arg(c + 1)
                                       .arg(lxwText(e)));
            }
        }
        ++row;
        const int done = record + 1;
        if (progress && (done % kProgressStep == 0 || done == total) && !progress(done, total)) {
            discardWorkbook(book, sheets);
            return abandon(QStringLiteral("导出已取消。"));
        }
    }

    if (lxw_error e = workbook_close(book))  // frees the workbook whatever the outcome
        return abandon(QStringLiteral("保存表格失败:%1").arg(lxwText(e)));
    if (const Result<> moved = privatefile::moveInto(partName, path, privatefile::Existing::Keep);
        !moved)
        return abandon(QStringLiteral("无法保存为 %1:%2").arg(where, moved.failure().text));
    return {};
}

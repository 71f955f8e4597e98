#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "lists/export/XlsxWriter.h"

class QDateTime;
class QWidget;
class TableSnapshot;

// Where exports go: the downloads folder when it is there and writable, else a private folder
// of this run (made once, mode 0700). The empty text when none can be made.
QString exportDirectory();

// Where an export of `screenName` made at `when` goes in `directory`:
// "<screenName>-yyyyMMdd-HHmmss.xlsx", with -2, -3 … added while that name is taken on disk or
// by an export still running. Characters a file name cannot hold become "_".
QString exportFilePath(const QString& directory, const QString& screenName, const QDateTime& when);

// Writes the rows to a new spreadsheet file (see exportDirectory()) on a worker thread and opens it
// with the desktop's default program. Returns at once; a progress dialog with a cancel button
// appears when the export takes more than about half a second. Failures, cancelling and a file that
// cannot be opened are reported through ShowMsg. An empty snapshot does nothing.
void ExportToExcel(QWidget* parent, std::shared_ptr<const TableSnapshot> rows,
                   const QString& screenName);

// The print button of every list: asks "是否打印?" and exports unless the answer is No.
void askAndExport(QWidget* parent, std::shared_ptr<const TableSnapshot> rows,
                  const QString& screenName);

// Tells the clerk that no program opened the saved spreadsheet, with its path and a button
// that opens its folder.
void tellSpreadsheetNotOpened(const QString& path);

// Test seams; an empty value restores the real behaviour.
namespace ExportSeam {
// The desktop's opener command ("xdg-open"), given the file or folder as its one argument.
void setOpenCommand(const QString& program);
void setOutputDirectory(const QString& directory);
void setOpener(std::function<bool(const QString& path)> opener);
}  // namespace ExportSeam

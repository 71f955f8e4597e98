#pragma once

#include <QList>
#include <QString>
#include <functional>

#include "util/Result.h"

class Database;
class QPagedPaintDevice;
class QWidget;
struct ReturnRecord;

// A paper ready for the preview: what it is called and how it is painted or saved.
struct PaperJob {
    QString title;     // "出租合同 " or "还车结算单 " and the contract number
    QString fileName;  // offered when it is saved as PDF
    std::function<void(QPagedPaintDevice*)> render;
    std::function<Result<>(const QString& path)> savePdf;
};

// The contract numbered `contractNo` in a print preview, with `explanation` as the editor shows
// it (empty: priced again from the stored contract). A failure to load it is told to the clerk.
void printContract(QWidget* parent, Database& db, const QString& contractNo,
                   const QString& explanation = QString());

// The settlement receipt of contract `contractNo` in a print preview: as stored once returned,
// or with the return about to be confirmed (`pending`).
void printReceipt(QWidget* parent, Database& db, const QString& contractNo,
                  const ReturnRecord* pending = nullptr);

// The preview window's seam. While the dialog seam scripts the dialogs, no preview is shown:
// each job is recorded instead. A test may also put an opener of its own in place.
namespace PreviewSeam {

void setOpener(std::function<void(QWidget* parent, const PaperJob& job)> opener);
// Where "另存为PDF" writes, in place of the file dialog (`offered` is its proposal); an empty
// text saves nothing.
void setSavePathChooser(std::function<QString(QWidget* parent, const QString& offered)> chooser);
const QList<PaperJob>& opened();
void clear();

}  // namespace PreviewSeam

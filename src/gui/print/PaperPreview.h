#pragma once

#include <QByteArray>
#include <QList>
#include <QPageLayout>
#include <QString>
#include <functional>

#include "util/Result.h"

class Database;
class QPagedPaintDevice;
class QWidget;
struct ReportPaper;
struct ReturnRecord;

// A paper ready for the preview: what it is called and how it is painted, saved or printed, on
// the page the clerk chose.
struct PaperJob {
    QString title;     // the paper's name ("出租合同", "还车结算单" …) and the contract number
    QString fileName;  // offered when it is saved as PDF
    std::function<Result<>(QPagedPaintDevice*)> render;
    std::function<Result<QByteArray>(const QPageLayout&)> pdf;  // what a printer is sent
    std::function<Result<>(const QString& path, const QPageLayout&)> savePdf;
};

inline const QString kNoPrinterMessage = QStringLiteral(
    "未找到打印机:没有可用的打印机,或打印服务未运行,纸张无法直接打印。\n"
    "可以另存为PDF;在打印对话框中打印到文件也会告诉您文件保存在哪里。");
inline const QString kPrintedToFileMessage = QStringLiteral("纸张没有送到打印机,已保存为文件:\n%1");

// The contract numbered `contractNo` in a print preview, with `explanation` as the editor shows
// it (empty: priced again from the stored contract). A failure to load it is told to the clerk.
void printContract(QWidget* parent, Database& db, const QString& contractNo,
                   const QString& explanation = QString());

// The settlement receipt of contract `contractNo` in a print preview: as stored once returned,
// or with the return about to be confirmed (`pending`).
void printReceipt(QWidget* parent, Database& db, const QString& contractNo,
                  const ReturnRecord* pending = nullptr);

// The receipt of the released violation deposit of contract `contractId` in a print preview.
void printHoldRelease(QWidget* parent, Database& db, qint64 contractId);

// A report in a print preview, to print or save as PDF.
void printReport(QWidget* parent, const ReportPaper& paper);

// The preview window's seam. While the dialog seam scripts the dialogs, no preview is shown:
// each job is recorded instead. A test may also put an opener of its own in place.
namespace PreviewSeam {

void setOpener(std::function<void(QWidget* parent, const PaperJob& job)> opener);
// Where "另存为PDF" writes, in place of the file dialog (`offered` is its proposal: the paper's
// name in ~/Documents, or in the home folder without one); an empty text saves nothing.
void setSavePathChooser(std::function<QString(QWidget* parent, const QString& offered)> chooser);
const QList<PaperJob>& opened();
void clear();

}  // namespace PreviewSeam

#include "gui/print/PaperPreview.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QToolBar>

#include "gui/util/DbMessages.h"
#include "gui/util/Dialogs.h"
#include "print/PaperLayout.h"
#include "print/PaperLoader.h"
#include "shell/Session.h"

namespace {

struct Seam {
    std::function<void(QWidget*, const PaperJob&)> opener;
    std::function<QString(QWidget*, const QString&)> savePathChooser;
    QList<PaperJob> opened;
};

Seam& seam() {
    static Seam s;
    return s;
}

void saveAs(QWidget* parent, const PaperJob& job) {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty()) dir = QDir::homePath();
    const QString offered = QDir(dir).filePath(job.fileName);
    QString path = seam().savePathChooser
                       ? seam().savePathChooser(parent, offered)
                       : QFileDialog::getSaveFileName(parent, QStringLiteral("另存为PDF"), offered,
                                                      QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty()) return;
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) path += QStringLiteral(".pdf");
    if (const Result<> saved = job.savePdf(path); !saved) showError(saved);
}

void showPreview(QWidget* parent, const PaperJob& job) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(job.title);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(job.title);
    // The print dialog may send the paper to a PDF file rather than a printer: that file gets
    // what a "另存为PDF" file gets.
    QString pdfFile;
    QObject::connect(
        &dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&job, &pdfFile](QPrinter* p) {
            if (p->outputFormat() == QPrinter::PdfFormat && !p->outputFileName().isEmpty()) {
                pdfFile = p->outputFileName();
                if (const Result<> kept = keepPdfFilePrivate(pdfFile); !kept) {
                    showError(kept);
                    return;
                }
            }
            job.render(p);
        });
    if (auto* toolBar = dialog.findChild<QToolBar*>()) {
        toolBar->addSeparator();
        QAction* save = toolBar->addAction(QStringLiteral("另存为PDF"));
        save->setObjectName(QStringLiteral("actSavePdf"));
        QObject::connect(save, &QAction::triggered, &dialog,
                         [&dialog, &job] { saveAs(&dialog, job); });
    }
    dialog.exec();
    if (!pdfFile.isEmpty() && QFileInfo(pdfFile).size() > 0) {
        if (const Result<> finished = finishPrintedPdf(pdfFile); !finished) showError(finished);
    }
}

void open(QWidget* parent, const PaperJob& job) {
    if (seam().opener) {
        seam().opener(parent, job);
    } else if (DialogSeam::scripting()) {
        seam().opened.append(job);
    } else {
        showPreview(parent, job);
    }
}

template <typename Paper>
PaperJob jobOf(const QString& title, const Paper& paper) {
    PaperJob job;
    job.title = title + QLatin1Char(' ') + paper.contractNo;
    job.fileName = title + QLatin1Char('-') + paper.contractNo + QStringLiteral(".pdf");
    job.render = [paper](QPagedPaintDevice* device) { renderPaper(paper, device); };
    job.savePdf = [paper](const QString& path) { return writePdf(paper, path); };
    return job;
}

}  // namespace

void printContract(QWidget* parent, Database& db, const QString& contractNo,
                   const QString& explanation) {
    const Result<ContractPaper> paper =
        loadContractPaper(db, LoginActor(), contractNo, explanation);
    if (!paper) {
        showError(paper);
        return;
    }
    open(parent, jobOf(QStringLiteral("出租合同"), *paper));
}

void printReceipt(QWidget* parent, Database& db, const QString& contractNo,
                  const ReturnRecord* pending) {
    const Result<ReceiptPaper> paper = loadReceiptPaper(db, LoginActor(), contractNo, pending);
    if (!paper) {
        showError(paper);
        return;
    }
    open(parent, jobOf(QStringLiteral("还车结算单"), *paper));
}

namespace PreviewSeam {

void setOpener(std::function<void(QWidget*, const PaperJob&)> opener) {
    seam().opener = std::move(opener);
}

void setSavePathChooser(std::function<QString(QWidget*, const QString&)> chooser) {
    seam().savePathChooser = std::move(chooser);
}

const QList<PaperJob>& opened() {
    return seam().opened;
}

void clear() {
    seam().opened.clear();
}

}  // namespace PreviewSeam

#include "gui/print/PaperPreview.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QStandardPaths>
#include <QToolBar>

#include "gui/util/DbMessages.h"
#include "gui/util/Dialogs.h"
#include "print/PaperLayout.h"
#include "print/PaperLoader.h"
#include "print/PrinterQueue.h"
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

// Papers go where the clerk keeps documents, never to whatever folder a file dialog saw last
// (once the database's backups).
QString offeredPath(const PaperJob& job) {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty() || !QFileInfo(dir).isDir()) dir = QDir::homePath();
    return QDir(dir).filePath(job.fileName);
}

QString withPdfSuffix(QString path) {
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) path += QStringLiteral(".pdf");
    return path;
}

void saveAs(QWidget* parent, const PaperJob& job) {
    const QString offered = offeredPath(job);
    const QString path = seam().savePathChooser
                             ? seam().savePathChooser(parent, offered)
                             : QFileDialog::getSaveFileName(parent, QStringLiteral("另存为PDF"),
                                                            offered, QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty()) return;
    if (const Result<> saved = job.savePdf(withPdfSuffix(path), paperPageLayout()); !saved)
        showError(saved);
}

QAction* actionNamed(QWidget* dialog, const char* text) {
    const QString caption = QCoreApplication::translate("QPrintPreviewDialog", text);
    for (QAction* action : dialog->findChildren<QAction*>())
        if (action->text() == caption) return action;
    return nullptr;
}

// The print dialog's choice carried out with the paper's own PDF: a file gets what "另存为PDF"
// writes, and a printer the same document. Returns whether the paper went anywhere.
bool print(QWidget* preview, QPrinter* printer, const PaperJob& job) {
    if (availablePrinters().isEmpty()) {
        if (showMsgOffering(kNoPrinterMessage, QStringLiteral("另存为PDF")) == msgstyle::kYes) {
            saveAs(preview, job);
            return false;
        }
        if (printer->outputFileName().isEmpty()) printer->setOutputFileName(offeredPath(job));
    }
    QPrintDialog dialog(printer, preview);
    if (dialog.exec() != QDialog::Accepted) return false;
    const QPageLayout layout = printer->pageLayout();
    if (printer->outputFormat() == QPrinter::PdfFormat) {
        const QString path = withPdfSuffix(printer->outputFileName());
        if (const Result<> saved = job.savePdf(path, layout); !saved) return showError(saved);
        ShowMsg(kPrintedToFileMessage.arg(QDir::toNativeSeparators(path)));
        return true;
    }
    const Result<QByteArray> pdf = job.pdf(layout);
    if (!pdf) return showError(pdf);
    const PrintJob sent{printer->printerName(), job.title, printer->copyCount(), layout.pageSize()};
    if (const Result<> done = sendToPrinter(*pdf, sent); !done) return showError(done);
    return true;
}

void showPreview(QWidget* parent, const PaperJob& job) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(job.title);
    printer.setPageLayout(paperPageLayout());
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(job.title);
    // The paper was checked when it was loaded; a layout that fails all the same is told once.
    bool told = false;
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&job, &told](QPrinter* p) {
                         const Result<> painted = job.render(p);
                         if (painted || told) return;
                         told = true;
                         showError(painted);
                     });
    if (QAction* printAction = actionNamed(&dialog, "Print")) {
        QObject::disconnect(printAction, &QAction::triggered, nullptr, nullptr);
        QObject::connect(printAction, &QAction::triggered, &dialog, [&dialog, &printer, &job] {
            if (print(&dialog, &printer, job)) dialog.accept();
        });
    }
    if (auto* toolBar = dialog.findChild<QToolBar*>()) {
        toolBar->addSeparator();
        QAction* save = toolBar->addAction(QStringLiteral("另存为PDF"));
        save->setObjectName(QStringLiteral("actSavePdf"));
        QObject::connect(save, &QAction::triggered, &dialog,
                         [&dialog, &job] { saveAs(&dialog, job); });
    }
    // Readable at once: the whole work area, the page as wide as the window.
    if (QAction* fitWidth = actionNamed(&dialog, "Fit width"))
        fitWidth->trigger();
    else if (auto* widget = dialog.findChild<QPrintPreviewWidget*>())
        widget->setZoomMode(QPrintPreviewWidget::FitToWidth);
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen) dialog.resize(screen->availableGeometry().size());
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    dialog.exec();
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
PaperJob jobOf(const QString& title, const QString& fileName, const Paper& paper) {
    PaperJob job;
    job.title = title;
    job.fileName = fileName;
    job.render = [paper](QPagedPaintDevice* device) { return renderPaper(paper, device); };
    job.pdf = [paper](const QPageLayout& layout) { return paperPdf(paper, layout); };
    job.savePdf = [paper](const QString& path, const QPageLayout& layout) {
        return writePdf(paper, path, layout);
    };
    return job;
}

template <typename Paper>
PaperJob jobOf(const QString& title, const Paper& paper) {
    return jobOf(title + QLatin1Char(' ') + paper.contractNo,
                 title + QLatin1Char('-') + paper.contractNo + QStringLiteral(".pdf"), paper);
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

void printHoldRelease(QWidget* parent, Database& db, qint64 contractId) {
    const Result<HoldReleasePaper> paper = loadHoldReleasePaper(db, LoginActor(), contractId);
    if (!paper) {
        showError(paper);
        return;
    }
    open(parent, jobOf(QStringLiteral("违章押金退还单"), *paper));
}

void printReport(QWidget* parent, const ReportPaper& paper) {
    open(parent, jobOf(paper.title,
                       paper.title + QLatin1Char('-') +
                           paper.printedAt.toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                           QStringLiteral(".pdf"),
                       paper));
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

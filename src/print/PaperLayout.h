#pragma once

#include <QByteArray>
#include <QPageLayout>
#include <QString>

#include "print/Papers.h"
#include "util/Result.h"

class QPagedPaintDevice;

// The page a paper is laid out on unless the print dialog chose another: `size` (A4) upright,
// with the papers' margins.
QPageLayout paperPageLayout(const QPageSize& size = QPageSize(QPageSize::A4));

// Lays a paper out on the page `device` is set to (a QPdfWriter, or the printer a preview paints
// on) and paints it there. Long texts wrap; the type shrinks until the paper fits one page, and
// a paper that does not fit even at the smallest type goes on over further pages rather than
// lose a line. A text beyond what a paper carries is refused, and so is a paper that could not
// be laid out: nothing painted is never reported as done.
Result<> renderPaper(const ContractPaper& paper, QPagedPaintDevice* device);
Result<> renderPaper(const ReceiptPaper& paper, QPagedPaintDevice* device);
Result<> renderPaper(const HoldReleasePaper& paper, QPagedPaintDevice* device);
Result<> renderPaper(const ReportPaper& paper, QPagedPaintDevice* device);

// The paper as a PDF on `layout`, its text layer fixed (restoreIdeographs): the document that is
// saved, and the one a printer is sent.
Result<QByteArray> paperPdf(const ContractPaper& paper, const QPageLayout& layout);
Result<QByteArray> paperPdf(const ReceiptPaper& paper, const QPageLayout& layout);
Result<QByteArray> paperPdf(const HoldReleasePaper& paper, const QPageLayout& layout);
Result<QByteArray> paperPdf(const ReportPaper& paper, const QPageLayout& layout);

// The paper as a PDF file at `path`, readable by its owner only: it holds the customer's data.
// A new private file replaces whatever is at `path`, a link included (never what it points at).
Result<> writePdf(const ContractPaper& paper, const QString& path,
                  const QPageLayout& layout = paperPageLayout());
Result<> writePdf(const ReceiptPaper& paper, const QString& path,
                  const QPageLayout& layout = paperPageLayout());
Result<> writePdf(const HoldReleasePaper& paper, const QString& path,
                  const QPageLayout& layout = paperPageLayout());
Result<> writePdf(const ReportPaper& paper, const QString& path,
                  const QPageLayout& layout = paperPageLayout());

// The family the papers are set in: one that covers simplified Chinese.
QString paperFontFamily();

#pragma once

#include <QString>

#include "print/Papers.h"
#include "util/Result.h"

class QPagedPaintDevice;

// Lays a paper out on A4 and paints it on `device` (a QPdfWriter, or the printer a preview
// paints on). Long texts wrap; the type shrinks until the paper fits one page, and a paper that
// does not fit even at the smallest type goes on over further pages rather than lose a line.
void renderPaper(const ContractPaper& paper, QPagedPaintDevice* device);
void renderPaper(const ReceiptPaper& paper, QPagedPaintDevice* device);

// The paper as a PDF file at `path`, readable by its owner only: it holds the customer's data.
Result<> writePdf(const ContractPaper& paper, const QString& path);
Result<> writePdf(const ReceiptPaper& paper, const QString& path);

// A paper printed to a PDF file through Qt's print dialog. Before the printing: the file exists
// and is the owner's alone, so Qt writes into it with that mode. After: its text layer is fixed
// as writePdf() fixes its own files.
Result<> keepPdfFilePrivate(const QString& path);
Result<> finishPrintedPdf(const QString& path);

// The family the papers are set in: one that covers simplified Chinese.
QString paperFontFamily();

#pragma once

#include <QByteArray>
#include <QPageSize>
#include <QString>
#include <QStringList>

#include "util/Result.h"

// A paper goes to a printer as the PDF that "另存为PDF" writes, text layer fixed, so the printed
// job, a queue that keeps it and the saved file hold the same text. The print system is CUPS.
struct PrintJob {
    QString printer;  // a queue's name, as the print dialog chose it
    QString title;
    int copies = 1;  // below 1 is 1; above kMaxCopies the job is refused
    QPageSize page;  // the media asked for; the PDF is laid out on it
};

// The most copies of one job, as many as Qt's print dialog offers.
inline constexpr int kMaxCopies = 999;

// The names of the queues that can take a job now; empty without a print server or a queue.
QStringList availablePrinters();

// Hands `pdf` to the job's queue; the print system's reason when it refuses, and a job of more
// than kMaxCopies copies is refused before anything is sent.
Result<> sendToPrinter(const QByteArray& pdf, const PrintJob& job);

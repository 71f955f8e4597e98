#include "print/PrinterQueue.h"

#include <cups/cups.h>

namespace {

Failure refused(const PrintJob& job) {
    return Failure{QStringLiteral("无法发送到打印机 %1: %2")
                       .arg(job.printer, QString::fromUtf8(cupsLastErrorString()))};
}

}  // namespace

QStringList availablePrinters() {
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    QStringList names;
    for (int i = 0; i < count; ++i)
        if (!dests[i].instance) names << QString::fromUtf8(dests[i].name);
    cupsFreeDests(count, dests);
    return names;
}

Result<> sendToPrinter(const QByteArray& pdf, const PrintJob& job) {
    // In one arg(): a queue's name may hold a "%1" of its own.
    if (job.copies > kMaxCopies)
        return Failure{QStringLiteral("无法发送到打印机 %1: 打印份数 %2 超过每次最多的 %3 份。")
                           .arg(job.printer, QString::number(job.copies),
                                QString::number(kMaxCopies))};
    const QByteArray printer = job.printer.toUtf8();
    const QByteArray title = job.title.toUtf8();
    cups_option_t* options = nullptr;
    int optionCount = 0;
    optionCount = cupsAddOption("copies", QByteArray::number(qMax(1, job.copies)).constData(),
                                optionCount, &options);
    if (job.page.isValid())
        optionCount =
            cupsAddOption("media", job.page.key().toUtf8().constData(), optionCount, &options);
    const int id = cupsCreateJob(CUPS_HTTP_DEFAULT, printer.constData(), title.constData(),
                                 optionCount, options);
    cupsFreeOptions(optionCount, options);
    if (id == 0) return refused(job);
    const bool sent =
        cupsStartDocument(CUPS_HTTP_DEFAULT, printer.constData(), id, title.constData(),
                          CUPS_FORMAT_PDF, 1) == HTTP_STATUS_CONTINUE &&
        cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.constData(), size_t(pdf.size())) ==
            HTTP_STATUS_CONTINUE;
    // The document is finished either way, so the queue does not wait on a half-sent job.
    const bool finished =
        cupsFinishDocument(CUPS_HTTP_DEFAULT, printer.constData()) == IPP_STATUS_OK;
    if (!sent || !finished) {
        const Failure why = refused(job);
        cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.constData(), id, 0);
        return why;
    }
    return {};
}

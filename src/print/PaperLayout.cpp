#include "print/PaperLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontDatabase>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <QUrl>
#include <functional>

#include "print/PaperTexts.h"
#include "print/PdfTextFix.h"
#include "print/QrCode.h"
#include "rental/Money.h"
#include "rental/StoredAmount.h"
#include "util/NumberText.h"
#include "util/PrivateFile.h"

namespace {

constexpr double kLargestPoints = 11;
constexpr double kSmallestPoints = 5;
constexpr double kPointStep = 0.5;
// The QR code's side in the 96-per-inch pixels the layout measures images in (about 28 mm).
constexpr int kQrPixels = 106;
const QUrl kQrResource(QStringLiteral("paper://qr"));
const QString kBorderedTable = QStringLiteral(
    "<table width='100%' cellspacing='0' cellpadding='3' border='1' "
    "style='border-collapse:collapse; border-color:#444'>");

QString esc(const QString& text) {
    return papertexts::withoutDirectionControls(text).toHtmlEscaped();
}

// Line breaks kept; a text is never cut, so an empty one still holds its cell.
QString multiline(const QString& text) {
    return esc(text).replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
}

QString when(const QDateTime& t) {
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
}

QString yuan(Money amount) {
    return amount.fixedText() + QStringLiteral(" 元");
}

// A price per hour keeps the decimals the car has it with.
QString yuan(StoredAmount price) {
    return price.fixedText() + QStringLiteral(" 元");
}

// Label and value pairs, two pairs a row.
QString fieldTable(const QList<QPair<QString, QString>>& fields) {
    QString html = kBorderedTable;
    for (int i = 0; i < fields.size(); i += 2) {
        html += QStringLiteral("<tr>");
        for (int j = i; j < i + 2; ++j) {
            if (j < fields.size())
                html += QStringLiteral(
                            "<td width='14%' bgcolor='#eeeeee'>%1</td><td width='36%'>%2</td>")
                            .arg(esc(fields[j].first), esc(fields[j].second));
            else
                html += QStringLiteral("<td width='14%'></td><td width='36%'></td>");
        }
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

QString section(const QString& title) {
    return QStringLiteral("<p style='margin-top:8px; margin-bottom:3px'><b>%1</b></p>")
        .arg(esc(title));
}

// Label and value, one pair a row.
QString amountTable(const QList<QPair<QString, QString>>& rows) {
    QString html = kBorderedTable;
    for (const auto& [label, value] : rows)
        html += QStringLiteral("<tr><td width='28%' bgcolor='#eeeeee'>%1</td><td>%2</td></tr>")
                    .arg(esc(label), esc(value));
    return html + QStringLiteral("</table>");
}

QString header(const ShopInfo& shop, const QString& title, const QString& contractNo,
               const QDateTime& printedAt, double points) {
    QString contact;
    if (!shop.address.isEmpty()) contact += QStringLiteral("地址: ") + esc(shop.address);
    if (!shop.phone.isEmpty()) {
        if (!contact.isEmpty()) contact += QStringLiteral("&nbsp;&nbsp;&nbsp;");
        contact += QStringLiteral("电话: ") + esc(shop.phone);
    }
    return QStringLiteral(
               "<table width='100%' cellspacing='0' cellpadding='0'><tr>"
               "<td valign='middle'>"
               "<p style='font-size:%1pt'><b>%2</b></p>"
               "<p>%3</p>"
               "<p style='font-size:%4pt; margin-top:6px'><b>%5</b></p>"
               "<p>合同编号: %6</p>"
               "<p>打印时间: %7</p>"
               "</td>"
               "<td width='%8' align='right' valign='top'>"
               "<img src='%9' width='%8' height='%8'/></td>"
               "</tr></table>")
        // One call: a chained arg() would also fill a "%4" the shop typed into its name.
        .arg(QString::number(points * 1.6), esc(shop.name), contact, QString::number(points * 1.4),
             esc(title), esc(contractNo), when(printedAt), QString::number(kQrPixels),
             kQrResource.toString());
}

QString signatures(const QString& clerk) {
    return QStringLiteral(
               "<table width='100%' cellspacing='0' cellpadding='4' style='margin-top:18px'><tr>"
               "<td width='50%'>客户签字: ____________________</td>"
               "<td width='50%'>经办人: %1 &nbsp;签字: ______________</td></tr>"
               "<tr><td>日期: ____年____月____日</td><td>日期: ____年____月____日</td></tr>"
               "</table>")
        .arg(esc(clerk));
}

QString document(const QString& body, double points) {
    return QStringLiteral("<html><body style='font-size:%1pt'>%2</body></html>")
        .arg(QString::number(points), body);
}

QString contractHtml(const ContractPaper& p, double points) {
    QString body = header(p.shop, QStringLiteral("出租合同"), p.contractNo, p.printedAt, points);
    body += section(QStringLiteral("客户"));
    body += fieldTable({{QStringLiteral("客户名称"), p.customer.name},
                        {QStringLiteral("身份证号"), p.customer.idCard},
                        {QStringLiteral("电话"), p.customer.phone},
                        {QStringLiteral("会员类型"), p.customer.memberType},
                        {QStringLiteral("驾驶证号"), p.customer.licenceNumber},
                        {QStringLiteral("准驾车型"), p.customer.licenceClass},
                        {QStringLiteral("驾驶证有效期至"), p.customer.licenceEnd}});
    if (!p.secondDriver.name.isEmpty()) {
        body += section(QStringLiteral("第二驾驶人"));
        body += fieldTable({{QStringLiteral("姓名"), p.secondDriver.name},
                            {QStringLiteral("身份证号"), p.secondDriver.idCard},
                            {QStringLiteral("驾驶证号"), p.secondDriver.licenceNumber},
                            {QStringLiteral("准驾车型"), p.secondDriver.licenceClass},
                            {QStringLiteral("驾驶证有效期至"), p.secondDriver.licenceEnd}});
    }
    body += section(QStringLiteral("车辆"));
    body += fieldTable({{QStringLiteral("车牌号码"), p.car.plate},
                        {QStringLiteral("车辆类型"), p.car.type},
                        {QStringLiteral("车辆名称"), p.car.name},
                        {QStringLiteral("车辆颜色"), p.car.colour}});
    body += section(QStringLiteral("租赁"));
    body += fieldTable({{QStringLiteral("租赁模式"), p.mode},
                        {QStringLiteral("计划租期"),
                         when(p.pickUp) + QStringLiteral(" 至 ") + when(p.plannedReturn)},
                        {QStringLiteral("租车费用"), yuan(p.fee)},
                        {QStringLiteral("实收押金"), yuan(p.deposit)}});
    if (!p.feeLines.isEmpty()) {
        QStringList lines;
        for (const QString& line : p.feeLines) lines << esc(line);
        body += QStringLiteral("<p style='margin-top:4px'>费用说明: %1</p>")
                    .arg(lines.join(QStringLiteral("<br/>")));
    }
    body += section(QStringLiteral("出车车况"));
    body += fieldTable({{QStringLiteral("出车里程"), p.out.odometer},
                        {QStringLiteral("出车油量"), p.out.fuel},
                        {QStringLiteral("车况"), p.out.damage}});
    body += section(QStringLiteral("租赁条款"));
    body += QStringLiteral("<p>%1</p>").arg(multiline(p.terms));
    body += signatures(p.clerk);
    return document(body, points);
}

QString settlementText(const ReceiptPaper& p) {
    switch (p.outcome) {
        case ReceiptPaper::Outcome::Change:
            return QStringLiteral("应找零 ") + yuan(p.settlement);
        case ReceiptPaper::Outcome::TopUp:
            return QStringLiteral("应补齐差价 ") + yuan(p.settlement);
        case ReceiptPaper::Outcome::Even:
            break;
    }
    return QStringLiteral("押金与实际租车费用相等");
}

QString receiptHtml(const ReceiptPaper& p, double points) {
    QString body = header(p.shop, QStringLiteral("还车结算单"), p.contractNo, p.printedAt, points);
    body += section(QStringLiteral("客户与车辆"));
    body += fieldTable({{QStringLiteral("客户名称"), p.customer.name},
                        {QStringLiteral("身份证号"), p.customer.idCard},
                        {QStringLiteral("电话"), p.customer.phone},
                        {QStringLiteral("车牌号码"), p.car.plate},
                        {QStringLiteral("车辆类型"), p.car.type},
                        {QStringLiteral("车辆名称"), p.car.name},
                        {QStringLiteral("车辆颜色"), p.car.colour},
                        {QStringLiteral("租赁模式"), p.mode},
                        {QStringLiteral("实际租期"),
                         when(p.pickUp) + QStringLiteral(" 至 ") + when(p.actualReturn)}});
    body += section(QStringLiteral("费用"));
    const QString overtime = numberText(p.overtimeHours) + QStringLiteral(" 小时 × ") +
                             yuan(p.overtimePrice) + QStringLiteral(" = ") + yuan(p.overtime);
    const QList<QPair<QString, QString>> rows = {
        {QStringLiteral("租金"), yuan(p.rent)},
        {QStringLiteral("加油费"), yuan(p.fuel)},
        {QStringLiteral("罚单"), yuan(p.fine)},
        {QStringLiteral("维修费用"), yuan(p.repair)},
        {QStringLiteral("超时费用"), overtime},
        {QStringLiteral("其它费用"), yuan(p.other)},
        {QStringLiteral("实际租车费用"), yuan(p.actualCharge)},
        {QStringLiteral("实收押金"), yuan(p.deposit)},
        {QStringLiteral("结算"), settlementText(p)}};
    QList<QPair<QString, QString>> held;
    if (p.violationHold > Money())
        held = {{QStringLiteral("违章押金(留存)"),
                 yuan(p.violationHold) + QStringLiteral(",") +
                     p.holdDue.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 到期")},
                {QStringLiteral("实际退还"), yuan(p.settlement - p.violationHold)}};
    body += amountTable(rows + held);
    body += section(QStringLiteral("车况"));
    body += fieldTable({{QStringLiteral("出车里程"), p.out.odometer},
                        {QStringLiteral("还车里程"), p.back.odometer},
                        {QStringLiteral("行驶里程"), p.distance},
                        {QStringLiteral("出车油量"), p.out.fuel},
                        {QStringLiteral("还车油量"), p.back.fuel},
                        {QStringLiteral("油量变化"), p.fuelChange},
                        {QStringLiteral("出车车况"), p.out.damage},
                        {QStringLiteral("还车车况"), p.back.damage}});
    body += section(QStringLiteral("备注"));
    body += QStringLiteral("<p>%1</p>").arg(multiline(p.remark));
    body += signatures(p.clerk);
    return document(body, points);
}

QString holdReleaseHtml(const HoldReleasePaper& p, double points) {
    QString body =
        header(p.shop, QStringLiteral("违章押金退还单"), p.contractNo, p.printedAt, points);
    body += section(QStringLiteral("客户与车辆"));
    body += fieldTable({{QStringLiteral("客户名称"), p.customer.name},
                        {QStringLiteral("身份证号"), p.customer.idCard},
                        {QStringLiteral("电话"), p.customer.phone},
                        {QStringLiteral("车牌号码"), p.plate}});
    body += section(QStringLiteral("违章押金"));
    const QString settled = p.owed > Money()
                                ? QStringLiteral("客户应补 ") + yuan(p.owed)
                                : QStringLiteral("应退还 ") + yuan(p.refunded);
    body += amountTable({{QStringLiteral("违章押金(留存)"), yuan(p.held)},
                         {QStringLiteral("留存时间"), when(p.kept)},
                         {QStringLiteral("到期日期"), p.due.toString(QStringLiteral("yyyy-MM-dd"))},
                         {QStringLiteral("扣除违章罚款"), yuan(p.finesTaken)},
                         {QStringLiteral("结算"), settled},
                         {QStringLiteral("支付方式"), p.method},
                         {QStringLiteral("退还时间"), when(p.releasedAt)}});
    body += section(QStringLiteral("违章记录"));
    if (p.fines.isEmpty()) {
        body += QStringLiteral("<p>无</p>");
    } else {
        body += kBorderedTable + QStringLiteral(
            "<tr><td bgcolor='#eeeeee'>违章时间</td><td bgcolor='#eeeeee'>违章地点</td>"
            "<td bgcolor='#eeeeee'>违章行为</td><td bgcolor='#eeeeee'>罚款金额</td></tr>");
        for (const HoldReleasePaper::Fine& fine : p.fines)
            body += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td></tr>")
                        .arg(when(fine.at), esc(fine.place), esc(fine.act), yuan(fine.amount));
        body += QStringLiteral("</table>");
    }
    body += signatures(p.clerk);
    return document(body, points);
}

QString reportHtml(const ReportPaper& p, double points) {
    QString body = QStringLiteral(
                       "<p style='font-size:%1pt'><b>%2</b></p><p style='font-size:%3pt'><b>%4</b>"
                       "</p><p>%5&nbsp;&nbsp;&nbsp;打印时间: %6</p>")
                       .arg(QString::number(points * 1.6), esc(p.shop.name),
                            QString::number(points * 1.4), esc(p.title), esc(p.period),
                            when(p.printedAt));
    body += kBorderedTable + QStringLiteral("<tr>");
    for (const QString& h : p.headers)
        body += QStringLiteral("<td bgcolor='#eeeeee'><b>%1</b></td>").arg(esc(h));
    body += QStringLiteral("</tr>");
    for (const QStringList& row : p.rows) {
        body += QStringLiteral("<tr>");
        for (const QString& cell : row) body += QStringLiteral("<td>%1</td>").arg(esc(cell));
        body += QStringLiteral("</tr>");
    }
    body += QStringLiteral("</table>");
    for (const QString& note : p.notes) body += QStringLiteral("<p>%1</p>").arg(esc(note));
    return document(body, points);
}

QString documentTitle(const ContractPaper& p) {
    return p.contractNo;
}
QString documentTitle(const ReceiptPaper& p) {
    return p.contractNo;
}
QString documentTitle(const HoldReleasePaper& p) {
    return p.contractNo;
}
QString documentTitle(const ReportPaper& p) {
    return p.title;
}

// The document set at `points`.
void layOut(QTextDocument* doc, const std::function<QString(double)>& html, double points) {
    QFont font(paperFontFamily());
    font.setPointSizeF(points);
    // Shaping gives a plate's digits after its letter alternate glyphs that no code point
    // maps to, and a reader would lose them from the text; neither script needs shaping.
    font.setStyleStrategy(QFont::PreferNoShaping);
    doc->setDefaultFont(font);
    doc->setHtml(html(points));
}

Result<> paint(const std::function<QString(double)>& html, const QString& contractNo,
               QPagedPaintDevice* device) {
    const auto notLaidOut = [] {
        return Failure{QStringLiteral("纸张未能排版,没有打印任何内容。")};
    };
    QPainter painter;
    if (!painter.begin(device)) return notLaidOut();
    const QSizeF page(device->width(), device->height());
    if (page.isEmpty()) return notLaidOut();
    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(device);
    doc.setPageSize(page);
    doc.setDocumentMargin(0);
    QTextOption option = doc.defaultTextOption();
    // A name or remark without blanks still wraps inside its cell instead of running off.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc.setDefaultTextOption(option);
    doc.addResource(QTextDocument::ImageResource, kQrResource, qrCodeImage(contractNo));

    // The largest type that fits one page, found in a few layouts rather than one per size.
    const int steps = int((kLargestPoints - kSmallestPoints) / kPointStep);
    int low = 0;  // in steps above the smallest type; the smallest is taken when none fits
    int high = steps;
    while (low < high) {
        const int mid = (low + high + 1) / 2;
        layOut(&doc, html, kSmallestPoints + mid * kPointStep);
        if (doc.pageCount() <= 1)
            low = mid;
        else
            high = mid - 1;
    }
    layOut(&doc, html, kSmallestPoints + low * kPointStep);
    if (doc.isEmpty() || doc.pageCount() < 1) return notLaidOut();
    for (int i = 0; i < doc.pageCount(); ++i) {
        if (i > 0 && !device->newPage()) return notLaidOut();
        painter.save();
        painter.translate(0, -i * page.height());
        doc.drawContents(&painter, QRectF(QPointF(0, i * page.height()), page));
        painter.restore();
    }
    if (!painter.end()) return notLaidOut();
    return {};
}

template <typename Paper>
Result<QByteArray> pdfOf(const Paper& paper, const QPageLayout& layout) {
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(300);
        writer.setTitle(documentTitle(paper));
        if (!writer.setPageLayout(layout))
            return Failure{QStringLiteral("无法使用纸张尺寸 %1。").arg(layout.pageSize().name())};
        if (const Result<> painted = renderPaper(paper, &writer); !painted)
            return painted.failure();
    }
    restoreIdeographs(&pdf, paperFontFamily());
    return pdf;
}

template <typename Paper>
Result<> writePaperPdf(const Paper& paper, const QString& path, const QPageLayout& layout) {
    const Result<QByteArray> pdf = pdfOf(paper, layout);
    if (!pdf) return pdf.failure();
    if (const Result<> written = privatefile::writeReplacing(path, *pdf, QStringLiteral("paper"));
        !written)
        return Failure{QStringLiteral("无法写入文件 %1: %2").arg(path, written.failure().text)};
    return {};
}

}  // namespace

QString paperFontFamily() {
    static const QString family = [] {
        const QStringList families = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
        for (const char* preferred : {"Noto Sans CJK SC", "Noto Serif CJK SC"})
            if (families.contains(QString::fromLatin1(preferred)))
                return QString::fromLatin1(preferred);
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
}

QPageLayout paperPageLayout(const QPageSize& size) {
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(15, 12, 15, 12),
                       QPageLayout::Millimeter);
}

Result<> renderPaper(const ContractPaper& paper, QPagedPaintDevice* device) {
    if (const Result<> fits = papertexts::check(paper); !fits) return fits;
    return paint([&](double points) { return contractHtml(paper, points); }, paper.contractNo,
                 device);
}

Result<> renderPaper(const ReceiptPaper& paper, QPagedPaintDevice* device) {
    if (const Result<> fits = papertexts::check(paper); !fits) return fits;
    return paint([&](double points) { return receiptHtml(paper, points); }, paper.contractNo,
                 device);
}

Result<> renderPaper(const HoldReleasePaper& paper, QPagedPaintDevice* device) {
    if (const Result<> fits = papertexts::check(paper); !fits) return fits;
    return paint([&](double points) { return holdReleaseHtml(paper, points); }, paper.contractNo,
                 device);
}

Result<QByteArray> paperPdf(const HoldReleasePaper& paper, const QPageLayout& layout) {
    return pdfOf(paper, layout);
}

Result<> writePdf(const HoldReleasePaper& paper, const QString& path, const QPageLayout& layout) {
    return writePaperPdf(paper, path, layout);
}

Result<> renderPaper(const ReportPaper& paper, QPagedPaintDevice* device) {
    return paint([&](double points) { return reportHtml(paper, points); }, paper.title, device);
}

Result<QByteArray> paperPdf(const ReportPaper& paper, const QPageLayout& layout) {
    return pdfOf(paper, layout);
}

Result<> writePdf(const ReportPaper& paper, const QString& path, const QPageLayout& layout) {
    return writePaperPdf(paper, path, layout);
}

Result<QByteArray> paperPdf(const ContractPaper& paper, const QPageLayout& layout) {
    return pdfOf(paper, layout);
}

Result<QByteArray> paperPdf(const ReceiptPaper& paper, const QPageLayout& layout) {
    return pdfOf(paper, layout);
}

Result<> writePdf(const ContractPaper& paper, const QString& path, const QPageLayout& layout) {
    return writePaperPdf(paper, path, layout);
}

Result<> writePdf(const ReceiptPaper& paper, const QString& path, const QPageLayout& layout) {
    return writePaperPdf(paper, path, layout);
}

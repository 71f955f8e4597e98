#include "reports/ReportCatalogue.h"

#include "reports/CustomerRanking.h"
#include "reports/DepositReport.h"
#include "reports/OverdueReport.h"
#include "reports/RevenueReport.h"
#include "reports/UtilisationReport.h"

namespace {

using Kind = ReportTable::Kind;
using Request = ReportDefinition::Request;

constexpr int kIdlestCars = 10;

QString periodText(const ReportPeriod& p) {
    return p.first.toString(Qt::ISODate) + QStringLiteral(" 至 ") + p.last.toString(Qt::ISODate);
}

QString nowText(const QDateTime& now) {
    return QStringLiteral("截至 ") + now.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString when(const QDateTime& t) {
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

qlonglong cents(Money m) {
    return m.cents();
}

Result<ReportTable> revenue(Database& db, const Request& r) {
    using G = RevenueReport::Grouping;
    static const QList<QPair<G, QString>> keys = {{G::Day, QStringLiteral("日期")},
                                                  {G::Month, QStringLiteral("月份")},
                                                  {G::Year, QStringLiteral("年份")},
                                                  {G::Car, QStringLiteral("车牌号码")},
                                                  {G::MemberType, QStringLiteral("会员类型")},
                                                  {G::Clerk, QStringLiteral("经办人")}};
    const auto& [grouping, keyHeader] = keys.value(r.grouping, keys.first());
    Result<QList<RevenueReport::Line>> lines = RevenueReport::load(db, r.period, grouping);
    if (!lines) return lines.failure();
    ReportTable t;
    t.title = QStringLiteral("营业收入");
    t.period = periodText(r.period);
    t.columns = {{keyHeader, Kind::Text},
                 {QStringLiteral("合同数"), Kind::Count},
                 {QStringLiteral("租金"), Kind::Money},
                 {QStringLiteral("超时费"), Kind::Money},
                 {QStringLiteral("其他费用"), Kind::Money},
                 {QStringLiteral("违章罚款"), Kind::Money},
                 {QStringLiteral("合计"), Kind::Money}};
    for (const RevenueReport::Line& l : *lines)
        t.rows << QVariantList{l.key.isEmpty() ? QStringLiteral("(未记录)") : l.key,
                               l.contracts,
                               cents(l.rent),
                               cents(l.overtime),
                               cents(l.other),
                               cents(l.fines),
                               cents(l.revenue())};
    t.chartColumns = {2, 3, 4, 5};
    t.chart = grouping == G::Day || grouping == G::Month || grouping == G::Year
                  ? ReportTable::Chart::Lines
                  : ReportTable::Chart::Bars;
    t.valueAxis = QStringLiteral("金额(元)");
    const RevenueReport::Line sum = RevenueReport::sum(*lines);
    t.notes << QStringLiteral("合计 %1 份合同,租金 %2,超时费 %3,其他费用 %4,违章罚款 %5,共 %6 元")
                   .arg(sum.contracts)
                   .arg(sum.rent.fixedText(), sum.overtime.fixedText(), sum.other.fixedText(),
                        sum.fines.fixedText(), sum.revenue().fixedText());
    return t;
}

Result<ReportTable> utilisation(Database& db, const Request& r) {
    Result<QList<UtilisationReport::Line>> lines = UtilisationReport::load(db, r.period, r.now);
    if (!lines) return lines.failure();
    ReportTable t;
    t.title = QStringLiteral("车辆利用率");
    t.period = periodText(r.period);
    t.columns = {
        {QStringLiteral("车牌号码"), Kind::Text},  {QStringLiteral("车辆名称"), Kind::Text},
        {QStringLiteral("出租小时"), Kind::Hours}, {QStringLiteral("可租小时"), Kind::Hours},
        {QStringLiteral("维修天数"), Kind::Count}, {QStringLiteral("闲置小时"), Kind::Hours},
        {QStringLiteral("利用率"), Kind::Percent}};
    const QList<UtilisationReport::Line> shown =
        r.grouping == 1 ? UtilisationReport::idlest(*lines, kIdlestCars) : *lines;
    for (const UtilisationReport::Line& l : shown)
        t.rows << QVariantList{l.plate,      l.name,        l.rentedHours, l.availableHours,
                               l.repairDays, l.idleHours(), l.ratio()};
    t.chartColumns = {r.grouping == 1 ? 5 : 6};
    t.valueAxis = r.grouping == 1 ? QStringLiteral("小时") : QStringLiteral("利用率(%)");
    t.notes << QStringLiteral("车队平均利用率 %1%")
                   .arg(QString::number(UtilisationReport::fleetRatio(*lines) * 100, 'f', 2));
    return t;
}

Result<ReportTable> deposits(Database& db, const Request& r) {
    using K = DepositReport::Kind;
    Result<QList<DepositReport::Line>> lines = DepositReport::load(db);
    if (!lines) return lines.failure();
    ReportTable t;
    t.title = QStringLiteral("押金台账");
    t.period = nowText(r.now);
    // A violation deposit's times are when it was kept back and the day it falls due.
    t.columns = {{QStringLiteral("类别"), Kind::Text},
                 {QStringLiteral("合同编号"), Kind::Text},
                 {QStringLiteral("车牌号码"), Kind::Text},
                 {QStringLiteral("客户"), Kind::Text},
                 {QStringLiteral("租车/留存时间"), Kind::Text},
                 {QStringLiteral("应还/到期时间"), Kind::Text},
                 {QStringLiteral("押金"), Kind::Money}};
    qsizetype contracts = 0;
    for (const DepositReport::Line& l : *lines) {
        const bool hold = l.kind == K::ViolationHold;
        if (!hold) ++contracts;
        t.rows << QVariantList{
            hold ? QStringLiteral("违章押金") : QStringLiteral("合同押金"),
            l.contractNo,
            l.plate,
            l.customer,
            when(l.pickUp),
            hold ? l.plannedReturn.date().toString(Qt::ISODate) : when(l.plannedReturn),
            cents(l.deposit)};
    }
    t.labelColumn = 1;
    t.chartColumns = {6};
    t.valueAxis = QStringLiteral("押金(元)");
    t.notes << QStringLiteral("在押合同 %1 份,押金合计 %2 元")
                   .arg(contracts)
                   .arg(DepositReport::total(*lines, K::OpenContract).fixedText())
            << QStringLiteral("留存违章押金 %1 笔,合计 %2 元")
                   .arg(lines->size() - contracts)
                   .arg(DepositReport::total(*lines, K::ViolationHold).fixedText());
    return t;
}

Result<ReportTable> overdue(Database& db, const Request& r) {
    Result<OverdueReport::Figures> f = OverdueReport::load(db, r.now);
    if (!f) return f.failure();
    ReportTable t;
    t.title = QStringLiteral("逾期统计");
    t.period = nowText(r.now);
    if (r.grouping == 1) {
        t.columns = {
            {QStringLiteral("合同编号"), Kind::Text},  {QStringLiteral("车牌号码"), Kind::Text},
            {QStringLiteral("客户"), Kind::Text},      {QStringLiteral("应还时间"), Kind::Text},
            {QStringLiteral("逾期小时"), Kind::Count}, {QStringLiteral("逾期天数"), Kind::Count},
            {QStringLiteral("超时费用"), Kind::Money}};
        for (const DeskContract& c : f->contracts)
            t.rows << QVariantList{c.contractNo,
                                   c.plate,
                                   c.customer,
                                   when(c.plannedReturn),
                                   c.hoursLate,
                                   OverdueReport::daysLate(c.hoursLate),
                                   cents(c.overtime.value_or(Money()))};
        t.chartColumns = {6};
    } else {
        t.columns = {{QStringLiteral("逾期天数"), Kind::Count},
                     {QStringLiteral("合同数"), Kind::Count},
                     {QStringLiteral("超时费用"), Kind::Money}};
        for (const OverdueReport::Bucket& b : f->byDays)
            t.rows << QVariantList{b.daysLate, b.contracts, cents(b.overtime)};
        t.chartColumns = {2};
    }
    t.valueAxis = QStringLiteral("超时费用(元)");
    t.notes << QStringLiteral("逾期合同 %1 份,超时费用合计 %2 元")
                   .arg(f->contracts.size())
                   .arg(f->overtime.fixedText());
    return t;
}

Result<ReportTable> customers(Database& db, const Request& r) {
    const auto by = r.grouping == 1 ? CustomerRanking::By::Rentals : CustomerRanking::By::Revenue;
    Result<QList<CustomerRanking::Line>> lines =
        CustomerRanking::load(db, r.period, by, CustomerRanking::kShown);
    if (!lines) return lines.failure();
    ReportTable t;
    t.title = QStringLiteral("客户排行");
    t.period = periodText(r.period);
    t.columns = {{QStringLiteral("名次"), Kind::Count},
                 {QStringLiteral("客户"), Kind::Text},
                 {QStringLiteral("收入"), Kind::Money},
                 {QStringLiteral("租车次数"), Kind::Count}};
    for (const CustomerRanking::Line& l : *lines)
        t.rows << QVariantList{t.rows.size() + 1, l.customer, cents(l.revenue), l.rentals};
    t.labelColumn = 1;
    t.chartColumns = {by == CustomerRanking::By::Revenue ? 2 : 3};
    t.valueAxis = by == CustomerRanking::By::Revenue ? QStringLiteral("收入(元)")
                                                     : QStringLiteral("租车次数");
    return t;
}

}  // namespace

namespace reports {

const QList<ReportDefinition>& catalogue() {
    static const QList<ReportDefinition> all = {
        {QStringLiteral("frm营业收入"),
         QStringLiteral("营业收入"),
         {QStringLiteral("按日"), QStringLiteral("按月"), QStringLiteral("按年"),
          QStringLiteral("按车辆"), QStringLiteral("按会员类型"), QStringLiteral("按经办人")},
         true,
         revenue},
        {QStringLiteral("frm车辆利用率"),
         QStringLiteral("车辆利用率"),
         {QStringLiteral("全部车辆"), QStringLiteral("闲置最久")},
         true,
         utilisation},
        {QStringLiteral("frm押金台账"), QStringLiteral("押金台账"), {}, false, deposits},
        {QStringLiteral("frm逾期统计"),
         QStringLiteral("逾期统计"),
         {QStringLiteral("按逾期天数"), QStringLiteral("按合同")},
         false,
         overdue},
        {QStringLiteral("frm客户排行"),
         QStringLiteral("客户排行"),
         {QStringLiteral("按收入"), QStringLiteral("按租车次数")},
         true,
         customers},
    };
    return all;
}

}  // namespace reports

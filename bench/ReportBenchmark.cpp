#include "ReportBenchmark.h"

#include <cstdio>

#include "BenchContext.h"
#include "Measure.h"
#include "data/Database.h"
#include "reports/CustomerRanking.h"
#include "reports/DepositReport.h"
#include "reports/ReportCatalogue.h"
#include "reports/ReportSql.h"
#include "reports/RevenueReport.h"
#include "reports/UtilisationReport.h"

namespace {

double shellMs(const BenchContext& ctx, const ReportSql& q) {
    return bench::sqliteShellMs(ctx.sqliteShell, ctx.dbPath,
                                {bench::forShell(*ctx.db, q.sql(), q.values())});
}

}  // namespace

void runReportBenchmark(const BenchContext& ctx) {
    const ReportPeriod year{QDate(2024, 1, 1), QDate(2024, 12, 31)};
    const QDateTime now = benchNow();
    using G = RevenueReport::Grouping;
    struct Line {
        const char* name;
        const char* report;
        int grouping;
        ReportSql statement;
    };
    const QList<Line> lines = {
        {"report_revenue_day", "营业收入", 0, RevenueReport::statement(*ctx.db, year, G::Day)},
        {"report_revenue_month", "营业收入", 1, RevenueReport::statement(*ctx.db, year, G::Month)},
        {"report_revenue_car", "营业收入", 3, RevenueReport::statement(*ctx.db, year, G::Car)},
        {"report_revenue_member", "营业收入", 4,
         RevenueReport::statement(*ctx.db, year, G::MemberType)},
        {"report_revenue_clerk", "营业收入", 5, RevenueReport::statement(*ctx.db, year, G::Clerk)},
        {"report_utilisation", "车辆利用率", 0, UtilisationReport::statement(*ctx.db, year, now)},
        {"report_deposits", "押金台账", 0, DepositReport::statement(*ctx.db)},
        {"report_customers", "客户排行", 0,
         CustomerRanking::statement(*ctx.db, year, CustomerRanking::By::Revenue)},
    };
    for (const Line& line : lines) {
        const ReportDefinition* definition = nullptr;
        for (const ReportDefinition& d : reports::catalogue())
            if (d.title == QString::fromUtf8(line.report)) definition = &d;
        bench::sideBySide(
            QString::fromLatin1(line.name), ctx.runs,
            [&] {
                const double start = bench::nowMs();
                const Result<ReportTable> table =
                    definition->load(*ctx.db, {year, line.grouping, now});
                if (!table) {
                    std::fprintf(stderr, "%s: %s\n", line.name, qPrintable(table.failure().text));
                    return -1.0;
                }
                return bench::nowMs() - start;
            },
            [&] { return shellMs(ctx, line.statement); });
    }
}

#include "LedgerBenchmark.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "BenchContext.h"
#include "Measure.h"
#include "ServerData.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "data/SchemaUpgrade.h"
#include "rental/DailyClose.h"
#include "rental/Violations.h"

namespace {

// A violation to look up and the contract the data gives it (-1: the car was at the shop).
struct Lookup {
    QString line;
    QString plate;
    QDateTime at;
    qint64 contract = -1;
};

// The middle row of `sql` (which takes `values` and then an offset): a row of the data's bulk.
Result<Recordset> middleRow(Database& db, const QString& count, const QString& sql,
                            QVariantList values) {
    const FirstValue n = db.GetFirstValue(count, values);
    if (n.failed()) return n.failure();
    if (n.number().value_or(0) <= 0) return Failure{QStringLiteral("no such row: ") + count};
    values << qlonglong(*n.number() / 2);
    return db.OpenRecordset(sql + QStringLiteral(" limit 1 offset ?"), values);
}

// Three violations as the generated data holds them: in a rental that has ended, in one still
// open (an hour after its pick-up), and the shop's own, while the car stood between rentals.
Result<QList<Lookup>> lookups(Database& db, const QString& suffix) {
    QList<Lookup> out;
    const QString ofContract =
        QStringLiteral(" from {%1} v join {%2} r on r.{ID} = v.{合同ID} where r.{合同状态} = ?")
            .arg(schema::kViolations, schema::kContracts);
    const Result<Recordset> returned =
        middleRow(db, QStringLiteral("select count(*)") + ofContract,
                  QStringLiteral("select v.{车牌ID}, v.{违章时间}, v.{合同ID}") + ofContract +
                      QStringLiteral(" order by v.{ID}"),
                  {schema::kContractReturned});
    if (!returned) return returned.failure();
    out.append({QStringLiteral("violation_contract"), returned->value(0, 0).toString(),
                returned->value(0, 1).toDateTime(), returned->value(0, 2).toLongLong()});

    const QString open = QStringLiteral(" from {%1} where {合同状态} = ?").arg(schema::kContracts);
    const Result<Recordset> openOne =
        middleRow(db, QStringLiteral("select count(*)") + open,
                  QStringLiteral("select {车牌ID}, {租车时间}, {ID}") + open +
                      QStringLiteral(" order by {ID}"),
                  {schema::kContractOpen});
    if (!openOne) return openOne.failure();
    const QDateTime pickUp = openOne->value(0, 1).toDateTime();
    out.append({QStringLiteral("violation_contract_open"), openOne->value(0, 0).toString(),
                std::min(pickUp.addSecs(3600), benchNow()), openOne->value(0, 2).toLongLong()});

    const QString shops =
        QStringLiteral(" from {%1} where {合同ID} is null").arg(schema::kViolations);
    const Result<Recordset> own = middleRow(
        db, QStringLiteral("select count(*)") + shops,
        QStringLiteral("select {车牌ID}, {违章时间}") + shops + QStringLiteral(" order by {ID}"),
        {});
    if (!own) return own.failure();
    out.append({QStringLiteral("violation_no_rental"), own->value(0, 0).toString(),
                own->value(0, 1).toDateTime(), -1});
    for (Lookup& l : out) l.line += suffix;
    return out;
}

using Anchor = std::function<double(const QList<bench::ShellStatement>&)>;

void lookupLines(const BenchContext& ctx, Database& db, const QString& suffix,
                 const Anchor& anchor) {
    const Result<QList<Lookup>> cases = lookups(db, suffix);
    if (!cases) {
        std::fprintf(stderr, "violation%s: %s\n", qPrintable(suffix),
                     qPrintable(cases.failure().text));
        ctx.failed = true;
        return;
    }
    const ViolationService service(db);
    const QDateTime now = benchNow();
    for (const Lookup& l : *cases) {
        const ViolationService::Statement s = service.findRentalStatement(l.plate, l.at);
        const QList<bench::ShellStatement> script{bench::forShell(db, s.sql, s.values)};
        bool checked = false;
        bench::sideBySide(
            l.line, ctx.runs,
            [&] {
                const double start = bench::nowMs();
                const Result<std::optional<RentalMatch>> found =
                    service.findRental(l.plate, l.at, now);
                const double took = bench::nowMs() - start;
                if (!found) {
                    std::fprintf(stderr, "%s: %s\n", qPrintable(l.line),
                                 qPrintable(found.failure().text));
                    ctx.failed = true;
                    return -1.0;
                }
                const qint64 id = *found ? (*found)->contractId : -1;
                if (!checked) {
                    checked = true;
                    std::fprintf(stderr, "%s: %s at %s: contract %lld\n", qPrintable(l.line),
                                 qPrintable(l.plate),
                                 qPrintable(l.at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))),
                                 id);
                }
                if (id != l.contract) {
                    std::fprintf(stderr, "%s: found contract %lld, the data has %lld\n",
                                 qPrintable(l.line), id, l.contract);
                    ctx.failed = true;
                    return -1.0;
                }
                return took;
            },
            [&] { return anchor(script); });
    }
}

void closeLines(const BenchContext& ctx, Database& db, const QString& suffix,
                const Anchor& anchor) {
    // An ordinary weekday of the last year, with every kind of the ledger's rows.
    const QDate day(2024, 6, 12);
    for (const auto& [line, clerk] : {std::pair{"daily_close", QString()},
                                      std::pair{"daily_close_clerk", QStringLiteral("张丽")}}) {
        const QString name = QString::fromLatin1(line) + suffix;
        QList<bench::ShellStatement> script;
        for (const DailyCloseStatement& s : dailyCloseStatements(day, clerk))
            script << bench::forShell(db, s.sql, s.values);
        bool reported = false;
        bench::sideBySide(
            name, ctx.runs,
            [&, clerk = clerk] {
                const double start = bench::nowMs();
                const Result<DailyClose> close = dailyClose(db, day, clerk);
                const double took = bench::nowMs() - start;
                if (!close) {
                    std::fprintf(stderr, "%s: %s\n", qPrintable(name),
                                 qPrintable(close.failure().text));
                    ctx.failed = true;
                    return -1.0;
                }
                if (!reported) {
                    reported = true;
                    int rows = 0;
                    for (const DailyClose::Line& t : close->byType) rows += t.count;
                    std::fprintf(stderr, "%s: %d payments, %d rent-outs, %d returns, total %s\n",
                                 qPrintable(name), rows, close->rentOuts, close->returns,
                                 qPrintable(close->total.fixedText()));
                }
                return took;
            },
            [&] { return anchor(script); });
    }
}

// The steps the program runs at connection: data generated before an index step gets it.
bool upgraded(Database& db, const char* where) {
    const Result<SchemaStatus> ready = prepareSchema(db);
    if (!ready) std::fprintf(stderr, "ledger (%s): %s\n", where, qPrintable(ready.failure().text));
    return ready.ok();
}

}  // namespace

void runLedgerBenchmark(const BenchContext& ctx) {
    if (!upgraded(*ctx.db, "sqlite")) {
        ctx.failed = true;
        return;
    }
    const Anchor shell = [&](const QList<bench::ShellStatement>& script) {
        return bench::sqliteShellMs(ctx.sqliteShell, ctx.dbPath, script);
    };
    lookupLines(ctx, *ctx.db, QString(), shell);
    closeLines(ctx, *ctx.db, QString(), shell);
    if (!ctx.hasServer()) return;

    Database server(ctx.psql);
    if (const Result<> opened = server.open(); !opened || !upgraded(server, "psql")) {
        if (!opened) std::fprintf(stderr, "ledger_psql: %s\n", qPrintable(opened.failure().text));
        ctx.failed = true;
        return;
    }
    const Anchor psql = [&](const QList<bench::ShellStatement>& script) {
        return bench::psqlShellMs(ctx.psqlShell, ctx.psql, script);
    };
    lookupLines(ctx, server, QStringLiteral("_psql"), psql);
    closeLines(ctx, server, QStringLiteral("_psql"), psql);
}

#include "data/SchemaUpgrade.h"

#include <QFile>
#include <QRegularExpression>

#include "data/Database.h"
#include "data/Schema.h"
#include "data/SchemaCheck.h"

namespace {

const QString kPlateIndex = QStringLiteral("ux_车辆信息_车牌号码");
const QString kOpenContractIndex = QStringLiteral("ux_汽车租赁信息_出租车辆");
// Wide enough for an Argon2id hash (97 characters) and a longer one later.
constexpr int kPasswordWidth = 128;

QString listed(const QStringList& lines) {
    QStringList indented;
    for (const QString& line : lines) indented << QStringLiteral("  ") + line;
    return indented.join(QLatin1Char('\n'));
}

// Step 1: the shop's own database. The unique rules are set up only where no row breaks them;
// the rows that do are listed, and the rule waits until they are resolved.
Result<StepPlan> planLegacyDatabase(Database& db, const SchemaReport& report) {
    StepPlan plan;
    if (report.passwordLength == 0 || report.passwordLength >= kPasswordWidth)
        plan.skip << QStringLiteral("ALTER TABLE");

    if (report.hasPlateIndex) {
        plan.skip << kPlateIndex;
    } else {
        const Result<Recordset> twice = db.OpenRecordset(
            QStringLiteral("select {车牌号码}, count(*) from {%1} where {车牌号码} is not null "
                           "group by {车牌号码} having count(*) > 1 order by {车牌号码}")
                .arg(schema::kCars));
        if (!twice) return twice.failure();
        if (!twice->isEmpty()) {
            QStringList lines;
            for (int r = 0; r < twice->recordCount(); ++r) {
                lines << QStringLiteral("车牌号码 %1:%2 辆车")
                             .arg(twice->text(r, QStringLiteral("车牌号码")),
                                  twice->value(r, 1).toString());
            }
            plan.skip << kPlateIndex;
            plan.notices << QStringLiteral(
                                "以下车牌号码属于不止一辆车,车牌号码的唯一索引暂不建立:\n%1\n"
                                "请在“车辆信息”中改正后重新启动程序,索引将自动建立。")
                                .arg(listed(lines));
        }
    }

    if (report.hasOpenContractIndex) {
        plan.skip << kOpenContractIndex;
    } else {
        QStringList lines;
        const Result<Recordset> twice = db.OpenRecordset(
            QStringLiteral("select {车牌ID}, count(*) from {%1} where {合同状态} = ? "
                           "group by {车牌ID} having count(*) > 1 order by {车牌ID}")
                .arg(schema::kContracts),
            {schema::kContractOpen});
        if (!twice) return twice.failure();
        for (int r = 0; r < twice->recordCount(); ++r) {
            lines << QStringLiteral("车辆 %1:有 %2 份出租中的合同")
                         .arg(twice->text(r, QStringLiteral("车牌ID")),
                              twice->value(r, 1).toString());
        }
        const Result<Recordset> stale = db.OpenRecordset(
            QStringLiteral(
                "select r.{合同编号}, r.{车牌ID} from {%1} r join {%2} v "
                "on v.{车牌号码} = r.{车牌ID} where r.{合同状态} = ? and v.{汽车状态} = ? "
                "order by r.{车牌ID}, r.{合同编号}")
                .arg(schema::kContracts, schema::kCars),
            {schema::kContractOpen, schema::kCarAvailable});
        if (!stale) return stale.failure();
        for (int r = 0; r < stale->recordCount(); ++r) {
            lines << QStringLiteral("车辆 %1:状态为“%2”,但合同 %3 仍为“%4”")
                         .arg(stale->text(r, QStringLiteral("车牌ID")), schema::kCarAvailable,
                              stale->text(r, QStringLiteral("合同编号")), schema::kContractOpen);
        }
        if (!lines.isEmpty()) {
            plan.skip << kOpenContractIndex;
            plan.notices << QStringLiteral(
                                "以下车辆的出租记录互相矛盾,“每辆车只有一份出租中的合同”"
                                "的唯一索引暂不建立:\n%1\n"
                                "请在合同和车辆信息中改正后重新启动程序,索引将自动建立。")
                                .arg(listed(lines));
        }
    }
    return plan;
}

const QString kGistExtension = QStringLiteral("btree_gist");

// Whether the login may create the extension: a superuser may, and from PostgreSQL 13 on the
// owner of a database, or a login with its CREATE right, for a trusted extension.
Result<bool> mayCreateExtension(Database& db) {
    const FirstValue trusted = db.GetFirstValue(
        QStringLiteral("select count(*) from pg_available_extension_versions "
                       "where name = ? and (trusted or "
                       "(select rolsuper from pg_roles where rolname = current_user)) "
                       "and has_database_privilege(current_database(), 'CREATE')"),
        {kGistExtension});
    if (trusted.hasValue()) return trusted.value().toInt() > 0;
    // An older server lists no "trusted" column.
    const FirstValue super = db.GetFirstValue(
        QStringLiteral("select count(*) from pg_roles r join pg_available_extensions e "
                       "on e.name = ? where r.rolname = current_user and r.rolsuper"),
        {kGistExtension});
    if (!super.hasValue()) return super.failure();
    return super.value().toInt() > 0;
}

// Step 5: the bookings. On PostgreSQL the rule that keeps two open bookings of one car apart
// needs the btree_gist extension. Where the login may not create it, the extension and the rule
// are left out and the administrator is told; the program's own check in the booking's
// transaction still holds for its desks.
Result<StepPlan> planBookingTable(Database& db, const SchemaReport&) {
    StepPlan plan;
    if (db.dialect() != QLatin1String("postgresql")) return plan;
    const FirstValue ruled =
        db.GetFirstValue(QStringLiteral("select count(*) from pg_constraint where conname = ?"),
                         {schema::kBookingExclusion});
    if (!ruled.hasValue()) return ruled.failure();
    if (ruled.value().toInt() > 0) {
        plan.skip << schema::kBookingExclusion;
        return plan;
    }
    const FirstValue installed = db.GetFirstValue(
        QStringLiteral("select count(*) from pg_extension where extname = ?"), {kGistExtension});
    if (!installed.hasValue()) return installed.failure();
    if (installed.value().toInt() > 0) return plan;
    const Result<bool> may = mayCreateExtension(db);
    if (!may) return may.failure();
    if (*may) return plan;
    plan.skip << kGistExtension << schema::kBookingExclusion;
    plan.notices << QStringLiteral(
                        "数据库登录不能安装 btree_gist 扩展,“同一辆车的预订时段不重叠”的数据库规则"
                        "暂不建立;本程序登记预订时仍会检查。请数据库管理员安装该扩展并运行 %1 "
                        "中的 ALTER TABLE 语句。")
                        .arg(upgradeScriptName(5, db.dialect()));
    return plan;
}

// The script's quoted names, under the names the database has them.
QString mappedStatement(const Database& db, const QString& statement) {
    static const QRegularExpression doubleQuoted(QStringLiteral("\"((?:[^\"]|\"\")+)\""));
    static const QRegularExpression bracketed(QStringLiteral("\\[([^\\]]+)\\]"));
    const bool mssql = db.dialect() == QLatin1String("mssql");
    const QRegularExpression& quoted = mssql ? bracketed : doubleQuoted;
    QString out;
    qsizetype last = 0;
    for (auto it = quoted.globalMatch(statement); it.hasNext();) {
        const auto m = it.next();
        QString name = m.captured(1);
        if (!mssql) name.replace(QLatin1String("\"\""), QLatin1String("\""));
        out += QStringView(statement).mid(last, m.capturedStart() - last);
        out += db.quoteIdentifier(db.schemaNames().actual(name));
        last = m.capturedEnd();
    }
    out += QStringView(statement).mid(last);
    return out;
}

Result<> writeVersion(Database& db, int version) {
    const Result<> updated = db.ExeSql(QStringLiteral("update {%1} set {%2} = ?")
                                           .arg(schema::kVersionTable, schema::kVersionColumn),
                                       {version});
    if (!updated || updated.rowsAffected() > 0) return updated;
    return db.ExeSql(QStringLiteral("insert into {%1} ({%2}) values (?)")
                         .arg(schema::kVersionTable, schema::kVersionColumn),
                     {version});
}

// One step in one transaction. With `indexesOnly` only the step's unique indexes are set up
// again, for a rule that had to wait; the version stays.
Result<> applyStep(Database& db, const UpgradeStep& step, const SchemaReport& report,
                   QStringList& notices, bool indexesOnly) {
    const QString script = upgradeScriptText(step.version, db.dialect());
    if (script.isEmpty()) {
        return Failure{QStringLiteral("程序中缺少升级脚本 %1。")
                           .arg(upgradeScriptName(step.version, db.dialect())),
                       Failure::Kind::Other};
    }
    StepPlan plan;
    if (step.plan) {
        const Result<StepPlan> planned = step.plan(db, report);
        if (!planned) return planned.failure();
        plan = *planned;
    }
    notices << plan.notices;
    auto skipped = [&](const QString& statement) {
        if (indexesOnly &&
            !statement.contains(QLatin1String("CREATE UNIQUE INDEX"), Qt::CaseInsensitive))
            return true;
        for (const QString& marker : plan.skip)
            if (statement.contains(marker, Qt::CaseInsensitive)) return true;
        return false;
    };
    Transaction tx(db);
    if (!tx.isActive()) return tx.failure();
    for (const QString& statement : splitSqlScript(script)) {
        if (skipped(statement)) continue;
        if (const Result<> ran = db.ExeSql(mappedStatement(db, statement)); !ran) return ran;
    }
    if (!indexesOnly) {
        if (const Result<> written = writeVersion(db, step.version); !written) return written;
    }
    return tx.commit();
}

// Who may alter the tables: on PostgreSQL the owner of the program's tables, by name.
QString whoMayUpgrade(Database& db) {
    if (db.dialect() == QLatin1String("postgresql")) {
        const FirstValue owner = db.GetFirstValue(
            QStringLiteral("select tableowner from pg_tables where schemaname = current_schema() "
                           "and tablename = ?"),
            {db.schemaNames().actual(schema::kContracts)});
        if (!owner.text().isEmpty())
            return QStringLiteral("表的所有者 %1 或超级用户").arg(owner.text());
    }
    return QStringLiteral("有权修改表结构的登录(数据库的所有者)");
}

// A database whose steps did not run is not worked on: the program's statements name columns
// and tables the missing steps add.
QString stepNotDoneMessage(Database& db, int version, const QString& why) {
    const QString dialect = db.dialect();
    QStringList scripts;
    for (const UpgradeStep& step : upgradeSteps())
        if (step.version > version) scripts << upgradeScriptName(step.version, dialect);
    return QStringLiteral(
               "数据库结构是版本 %1,本程序需要版本 %2。%3不能完成升级,"
               "数据库保持版本 %1,程序不能在这个数据库上工作:\n%4\n\n"
               "请由%5依次运行随程序提供的脚本 %6(每个脚本开头写明了运行它的命令),"
               "或用这样的登录启动一次本程序,升级会自动完成。")
        .arg(version)
        .arg(schema::kSchemaVersion)
        .arg(db.settings().user.isEmpty()
                 ? QStringLiteral("当前的连接")
                 : QStringLiteral("当前的登录 %1 ").arg(db.settings().user),
             why,
             whoMayUpgrade(db), scripts.join(QStringLiteral("、")));
}

}  // namespace

const QList<UpgradeStep>& upgradeSteps() {
    static const QList<UpgradeStep> steps = {
        {1, planLegacyDatabase}, {2, {}}, {3, {}}, {4, {}}, {5, planBookingTable}, {6, {}}, {7, {}}, {8, {}}, {9, {}}, {10, {}},
    };
    return steps;
}

QString upgradeScriptName(int version, const QString& dialect) {
    return QStringLiteral("schema/upgrade-%1-%2.sql").arg(version).arg(dialect);
}

QString upgradeScriptText(int version, const QString& dialect) {
    embeddedSqliteSchema();  // makes sure the schema resource is registered
    QFile file(QStringLiteral(":/") + upgradeScriptName(version, dialect));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

Result<SchemaStatus> prepareSchema(Database& db,
                                   const std::function<void(const QString&)>& progress, int upTo) {
    const QString dialect = db.dialect();
    Result<SchemaReport> report = inspectSchema(db);
    if (!report)
        return Failure{QStringLiteral("不能读取数据库的结构:\n%1").arg(report.failure().text),
                       report.failure().kind};
    if (!report->missing.isEmpty())
        return Failure{missingObjectsMessage(*report, dialect), Failure::Kind::Other};
    if (report->version > schema::kSchemaVersion) {
        return Failure{QStringLiteral("数据库的结构是版本 %1,比本程序的版本 %2 新。"
                                      "请使用与数据库相配的新版程序。")
                           .arg(report->version)
                           .arg(schema::kSchemaVersion),
                       Failure::Kind::Other};
    }

    SchemaStatus status{report->version, report->notices};
    bool upgraded = false;
    for (const UpgradeStep& step : upgradeSteps()) {
        if (step.version <= status.version) continue;
        if (step.version > upTo) break;
        if (progress) {
            progress(QStringLiteral("正在升级数据库结构:第 %1 步,版本 %2 → %1…")
                         .arg(step.version)
                         .arg(status.version));
        }
        const Result<> ran = applyStep(db, step, *report, status.notices, false);
        if (!ran)
            return Failure{stepNotDoneMessage(db, status.version, ran.failure().text),
                           Failure::Kind::Other};
        status.version = step.version;
        upgraded = true;
        report = inspectSchema(db);
        if (!report) return report.failure();
    }
    // A unique rule that had to wait for the shop's rows is set up once they are right.
    if (!upgraded && status.version >= 1 &&
        (!report->hasPlateIndex || !report->hasOpenContractIndex)) {
        QStringList notices;
        const Result<> ran = applyStep(db, upgradeSteps().first(), *report, notices, true);
        status.notices << notices;
        if (!ran) {
            status.notices << QStringLiteral(
                                  "未能建立唯一索引,请数据库管理员运行 %1 中的索引语句。\n%2")
                                  .arg(upgradeScriptName(1, dialect), ran.failure().text);
        }
    }
    return status;
}

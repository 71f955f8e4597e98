#include "booking/BookingSchema.h"

#include "data/Database.h"

namespace {

const QString kExtension = QStringLiteral("btree_gist");
const QString kExclusion = QStringLiteral("ex_预订信息_车辆时段");

// Whether the login may create the extension: a superuser may, and from PostgreSQL 13 on the
// owner of a database, or a login with its CREATE right, for a trusted extension.
Result<bool> mayCreateExtension(Database& db) {
    const FirstValue trusted = db.GetFirstValue(
        QStringLiteral("select count(*) from pg_available_extension_versions "
                       "where name = ? and (trusted or "
                       "(select rolsuper from pg_roles where rolname = current_user)) "
                       "and has_database_privilege(current_database(), 'CREATE')"),
        {kExtension});
    if (trusted.hasValue()) return trusted.value().toInt() > 0;
    // An older server lists no "trusted" column.
    const FirstValue super = db.GetFirstValue(
        QStringLiteral("select count(*) from pg_roles r join pg_available_extensions e "
                       "on e.name = ? where r.rolname = current_user and r.rolsuper"),
        {kExtension});
    if (!super.hasValue()) return super.failure();
    return super.value().toInt() > 0;
}

}  // namespace

Result<StepPlan> planBookingTable(Database& db, const SchemaReport&) {
    StepPlan plan;
    if (db.dialect() != QLatin1String("postgresql")) return plan;
    const FirstValue ruled = db.GetFirstValue(
        QStringLiteral("select count(*) from pg_constraint where conname = ?"), {kExclusion});
    if (!ruled.hasValue()) return ruled.failure();
    if (ruled.value().toInt() > 0) {
        plan.skip << kExclusion;
        return plan;
    }
    const FirstValue installed = db.GetFirstValue(
        QStringLiteral("select count(*) from pg_extension where extname = ?"), {kExtension});
    if (!installed.hasValue()) return installed.failure();
    if (installed.value().toInt() > 0) return plan;
    const Result<bool> may = mayCreateExtension(db);
    if (!may) return may.failure();
    if (*may) return plan;
    plan.skip << kExtension << kExclusion;
    plan.notices << QStringLiteral(
        "数据库登录不能安装 btree_gist 扩展,“同一辆车的预订时段不重叠”的数据库规则暂不建立;"
        "本程序登记预订时仍会检查。请数据库管理员安装该扩展并运行 schema/upgrade-5-postgresql.sql "
        "中的 ALTER TABLE 语句。");
    return plan;
}

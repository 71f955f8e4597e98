#include "data/CustomerMatch.h"

#include "data/Database.h"
#include "data/Schema.h"

namespace customers {

namespace {

QString viewAlias(const QString& alias) {
    return alias + QStringLiteral("_v");
}

}  // namespace

QString ownText(const QString& dialect, const QString& alias) {
    if (dialect == QLatin1String("mssql"))
        return QStringLiteral("(%1.{客户名称} + N' ' + %1.{身份证号})").arg(alias);
    return QStringLiteral("(%1.{客户名称} || ' ' || %1.{身份证号})").arg(alias);
}

QString source(const Database& db, const QString& alias) {
    if (db.schemaNames().customerTextIsOwn())
        return QStringLiteral("{%1} %2").arg(schema::kCustomers, alias);
    return QStringLiteral("({%1} %2 join {%3} %4 on %4.{ID} = %2.{ID})")
        .arg(schema::kCustomers, alias, schema::kCustomerView, viewAlias(alias));
}

QString text(const Database& db, const QString& alias) {
    if (db.schemaNames().customerTextIsOwn()) return ownText(db.dialect(), alias);
    return QStringLiteral("%1.{客户信息}").arg(viewAlias(alias));
}

QString match(const Database& db, const QString& kept, const QString& alias) {
    // SQLite uses the expression index only when the other side carries no column affinity:
    // the unary plus drops it.
    const bool sqlite = db.dialect() == QLatin1String("sqlite");
    return text(db, alias) + (sqlite ? QStringLiteral(" = +") : QStringLiteral(" = ")) + kept;
}

}  // namespace customers

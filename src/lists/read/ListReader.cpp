#include "lists/read/ListReader.h"

#include "lists/read/OdbcListReader.h"
#include "lists/read/PgListReader.h"
#include "lists/read/QtSqlListReader.h"
#include "lists/read/SqliteListReader.h"
#include "lists/storage/ListData.h"

std::unique_ptr<ListReader> ListReader::readerFor(Database& db, const QString& statement,
                                                  const QVariantList& values,
                                                  const std::atomic<bool>* cancel) {
    if (PgListReader::canRead(db)) return std::make_unique<PgListReader>(db, values, cancel);
    if (OdbcListReader::canRead(db))
        return std::make_unique<OdbcListReader>(db, statement, values, cancel);
    if (SqliteListReader::canRead(db))
        return std::make_unique<SqliteListReader>(db, values, cancel);
    return std::make_unique<QtSqlListReader>(db, values, cancel);
}

QString ListReader::asSubquery(const QString& statement) {
    QString body = statement.trimmed();
    while (body.endsWith(QLatin1Char(';'))) body.chop(1);
    return QStringLiteral("(\n") + body + QStringLiteral("\n)");
}

ColumnKind ListReader::addColumn(ListData& columns, const QString& name, QMetaType::Type reported) {
    const ColumnKind kind = columnKind(name, reported);
    columns.addColumn(name, kind);
    return kind;
}

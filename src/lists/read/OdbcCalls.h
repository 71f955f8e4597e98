#pragma once

#include <sql.h>
#include <sqlext.h>

#include <QString>
#include <QVariantList>
#include <string>
#include <vector>

#include "util/Result.h"

class Database;

// The ODBC calls of the psqlODBC list reader: a statement handle that frees itself, values bound
// for the length of a statement, and the driver's own texts for a failure.
namespace odbccalls {

// The QODBC connection's own handle; null for another backend or a closed connection.
SQLHDBC connectionOf(const Database& db);

// The driver's diagnostics of a handle, or a general text when it has none.
QString diagnostics(SQLSMALLINT type, SQLHANDLE handle);

struct Statement {
    SQLHSTMT handle = nullptr;
    ~Statement() {
        if (handle) {
            SQLCloseCursor(handle);
            SQLFreeHandle(SQL_HANDLE_STMT, handle);
        }
    }
};

// A bound value kept alive until the statement has run.
struct Parameter {
    std::u16string text;
    SQL_TIMESTAMP_STRUCT timestamp{};
    qint64 integer = 0;
    double real = 0;
    unsigned char bit = 0;
    SQLLEN indicator = 0;
};

// Binds every value in order; `parameters` holds them until the statement has run.
bool bindValues(SQLHSTMT stmt, const Database& db, const QVariantList& values,
                std::vector<Parameter>& parameters);

// Runs a statement of the reader's own that binds `values` (on `stmt`'s handle, allocated here
// when it has none); the failure is the driver's text.
Result<> execute(SQLHDBC dbc, Database& db, Statement& stmt, const QString& sql,
                 const QVariantList& values);

// The first column of the first row as text; empty when there is no row or it failed.
QString firstText(SQLHDBC dbc, Database& db, const QString& sql, const QVariantList& values);
QString firstText(SQLHDBC dbc, Database& db, Statement& stmt, const QString& sql,
                  const QVariantList& values);
// The same of a statement that has run.
QString firstColumnText(SQLHSTMT stmt);

void closeCursor(SQLHDBC dbc, const QString& cursor);

}  // namespace odbccalls

#pragma once

#include <QString>
#include <QStringList>

#include "data/SchemaNames.h"
#include "util/Result.h"

class Database;

// What the catalogue of a database says about the objects the program uses.
struct SchemaReport {
    // Tables, views and columns the program needs and the database lacks, one line each.
    QStringList missing;
    // Worth telling the administrator; the program works without them.
    QStringList notices;
    SchemaNames names;
    bool hasVersionTable = false;
    bool hasRoleColumn = false;  // 管理员信息 has 角色 (required from version 6 on)
    int version = 0;  // 0: a database without the version table (the shop's old installation)
    // Declared length of the password column; 0 when unlimited or not declared.
    int passwordLength = 0;
    bool hasPlateIndex = false;         // unique index on the plate
    bool hasOpenContractIndex = false;  // unique partial index on the open contracts per car
};

// Reads the catalogue of `db` (SQLite, PostgreSQL or SQL Server) and resolves every name the
// program uses, an unquoted PostgreSQL name in lower case included; when nothing is missing, `db`
// and the further connections to its database use those names from then on. Fails only when the
// catalogue itself cannot be read.
Result<SchemaReport> inspectSchema(Database& db);

// The one message for missing objects: what is missing and the script that creates it.
QString missingObjectsMessage(const SchemaReport& report, const QString& dialect);

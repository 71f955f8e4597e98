#include "ServerData.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <cstdio>

#include "Measure.h"
#include "data/Database.h"

namespace {

QString databaseName(const DataGenerator::Sizes& sizes, quint64 seed) {
    return QStringLiteral("bench_%1_%2_%3_%4_%5_v%6")
        .arg(sizes.cars)
        .arg(sizes.customers)
        .arg(sizes.contracts)
        .arg(seed)
        .arg(sizes.wideNames ? QStringLiteral("wide") : QStringLiteral("narrow"))
        .arg(DataGenerator::kDataVersion);
}

QString literal(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QStringLiteral("null");
    const int type = v.metaType().id();
    if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Double)
        return v.toString();
    QString text = v.toString();
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

// The statement with each "?" outside quotes replaced by its value's literal.
QString withLiterals(const QString& statement, const QVariantList& values) {
    QString out;
    int next = 0;
    QChar quote;
    for (const QChar c : statement) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('?') && next < values.size()) {
            out += literal(values[next++]);
            continue;
        }
        out += c;
    }
    return out;
}

QStringList psqlArguments(const ConnectionSettings& server, const QString& sql) {
    QStringList args{QStringLiteral("-X"), QStringLiteral("-A"), QStringLiteral("-h"),
                     server.host()};
    if (server.port()) args << QStringLiteral("-p") << QString::number(server.port());
    args << QStringLiteral("-U") << server.user << QStringLiteral("-d") << server.database
         << QStringLiteral("-v") << QStringLiteral("ON_ERROR_STOP=1") << QStringLiteral("-c")
         << sql;
    return args;
}

}  // namespace

QString prepareServerData(const ConnectionSettings& server, const DataGenerator::Sizes& sizes,
                          quint64 seed, const QString& schemaFile) {
    const QString name = databaseName(sizes, seed);
    ConnectionSettings admin = server;
    admin.backend = ConnectionSettings::Backend::Postgres;
    admin.database = QStringLiteral("postgres");
    Database adminDb(admin);
    if (const Result<> opened = adminDb.open(); !opened) {
        std::fprintf(stderr, "server: %s\n", qPrintable(opened.failure().text));
        return {};
    }
    const FirstValue exists = adminDb.GetFirstValue(
        QStringLiteral("select count(*) from {pg_database} where {datname} = ?"), {name});
    if (exists.failed()) {
        std::fprintf(stderr, "server: %s\n", qPrintable(exists.failure().text));
        return {};
    }
    if (exists.number().value_or(0) > 0) return name;

    std::fprintf(stderr, "generating %s on the server (%d contracts)\n", qPrintable(name),
                 sizes.contracts);
    const QString building = name + QStringLiteral("_building");
    // Identifiers of our own making (digits, letters, "_"); the server gets them quoted.
    Result<> created = adminDb.ExeSql(QStringLiteral("drop database if exists {%1}").arg(building));
    if (created) {
        created =
            adminDb.ExeSql(QStringLiteral("create database {%1} encoding 'UTF8' template template0")
                               .arg(building));
    }
    if (!created) {
        std::fprintf(stderr, "server: %s\n", qPrintable(created.failure().text));
        return {};
    }
    {
        ConnectionSettings target = admin;
        target.database = building;
        Database db(target);
        QFile schema(schemaFile);
        if (!schema.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "server: %s: %s\n", qPrintable(schemaFile),
                         qPrintable(schema.errorString()));
            return {};
        }
        DataGenerator generator(sizes, seed);
        Result<> filled = db.open();
        if (filled) filled = db.executeScript(QString::fromUtf8(schema.readAll()));
        if (filled && !generator.fill(db)) filled = Failure{generator.lastError()};
        if (filled) filled = db.ExeSql(QStringLiteral("vacuum analyze"));
        if (!filled) {
            std::fprintf(stderr, "server: %s\n", qPrintable(filled.failure().text));
            return {};
        }
    }
    if (const Result<> renamed = adminDb.ExeSql(
            QStringLiteral("alter database {%1} rename to {%2}").arg(building, name));
        !renamed) {
        std::fprintf(stderr, "server: %s\n", qPrintable(renamed.failure().text));
        return {};
    }
    return name;
}

namespace bench {

double psqlShellMs(const QString& shell, const ConnectionSettings& server, const QString& statement,
                   const QVariantList& values) {
    if (shell.isEmpty()) return -1;
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    const QStringList args = psqlArguments(server, withLiterals(statement, values));
    const double start = nowMs();
    process.start(shell, args);
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::fprintf(stderr, "psql: %s\n", process.readAllStandardError().constData());
        return -1;
    }
    return nowMs() - start;
}

double psqlShellMs(const QString& shell, const ConnectionSettings& server,
                   const QList<ShellStatement>& statements) {
    QStringList sql;
    QVariantList values;
    for (const ShellStatement& s : statements) {
        sql << s.sql;
        values << s.values;
    }
    return psqlShellMs(shell, server, sql.join(QStringLiteral(";\n")), values);
}

int psqlShellRows(const QString& shell, const ConnectionSettings& server, const QString& statement,
                  const QVariantList& values) {
    if (shell.isEmpty()) return -1;
    // Only the footer is kept: the rows themselves go through tail, not into this process.
    QProcess process, tail;
    process.setStandardOutputProcess(&tail);
    tail.start(QStringLiteral("tail"), {QStringLiteral("-n"), QStringLiteral("1")});
    process.start(shell, psqlArguments(server, withLiterals(statement, values)));
    if (!process.waitForFinished(-1) || process.exitCode() != 0 || !tail.waitForFinished(-1)) {
        std::fprintf(stderr, "psql: %s\n", process.readAllStandardError().constData());
        return -1;
    }
    static const QRegularExpression footer(QStringLiteral("^\\((\\d+) rows?\\)"));
    const auto m = footer.match(QString::fromUtf8(tail.readAllStandardOutput()).trimmed());
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

}  // namespace bench

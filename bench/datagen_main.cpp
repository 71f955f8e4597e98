// carrental_datagen: fills a new car-rental database with generated shop data.
//
//   carrental_datagen --db FILE [--replace] [--cars N] [--customers N] [--member-types N]
//                     [--contracts N] [--seed S] [--narrow-names]
//   carrental_datagen --psql-server HOST[:PORT] --psql-database NAME --psql-user USER
//                     [--schema FILE] ...   (password from PGPASSWORD)
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <cstdio>

#include "DataGenerator.h"
#include "data/Database.h"

namespace {

void say(const QString& line) {
    std::fprintf(stderr, "%s\n", qPrintable(line));
}

int fail(const QString& what) {
    say(QStringLiteral("carrental_datagen: ") + what);
    return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    cli.setApplicationDescription(
        QStringLiteral("Fills a car-rental database with generated data."));
    cli.addHelpOption();
    const QCommandLineOption dbOpt(QStringLiteral("db"), QStringLiteral("SQLite file to create."),
                                   QStringLiteral("file"));
    const QCommandLineOption replaceOpt(QStringLiteral("replace"),
                                        QStringLiteral("Delete an existing SQLite file first."));
    const QCommandLineOption serverOpt(QStringLiteral("psql-server"),
                                       QStringLiteral("PostgreSQL host[:port]."),
                                       QStringLiteral("host"));
    const QCommandLineOption databaseOpt(QStringLiteral("psql-database"),
                                         QStringLiteral("PostgreSQL database."),
                                         QStringLiteral("name"));
    const QCommandLineOption userOpt(QStringLiteral("psql-user"),
                                     QStringLiteral("PostgreSQL user."), QStringLiteral("user"));
    const QCommandLineOption schemaOpt(
        QStringLiteral("schema"),
        QStringLiteral("Schema script to run on an empty server database."),
        QStringLiteral("file"));
    const QCommandLineOption carsOpt(QStringLiteral("cars"), QStringLiteral("Cars (1000)."),
                                     QStringLiteral("n"), QStringLiteral("1000"));
    const QCommandLineOption customersOpt(QStringLiteral("customers"),
                                          QStringLiteral("Customers (250000)."),
                                          QStringLiteral("n"), QStringLiteral("250000"));
    const QCommandLineOption membersOpt(QStringLiteral("member-types"),
                                        QStringLiteral("Member types (6)."), QStringLiteral("n"),
                                        QStringLiteral("6"));
    const QCommandLineOption contractsOpt(QStringLiteral("contracts"),
                                          QStringLiteral("Contracts (1000000)."),
                                          QStringLiteral("n"), QStringLiteral("1000000"));
    const QCommandLineOption seedOpt(QStringLiteral("seed"), QStringLiteral("Random seed (2024)."),
                                     QStringLiteral("n"), QStringLiteral("2024"));
    const QCommandLineOption narrowOpt(
        QStringLiteral("narrow-names"),
        QStringLiteral("Given names from a few dozen common ones instead of a wide variety."));
    cli.addOptions({dbOpt, replaceOpt, serverOpt, databaseOpt, userOpt, schemaOpt, carsOpt,
                    customersOpt, membersOpt, contractsOpt, seedOpt, narrowOpt});
    cli.process(app);

    DataGenerator::Sizes sizes;
    sizes.cars = cli.value(carsOpt).toInt();
    sizes.customers = cli.value(customersOpt).toInt();
    sizes.memberTypes = cli.value(membersOpt).toInt();
    sizes.contracts = cli.value(contractsOpt).toInt();
    sizes.wideNames = !cli.isSet(narrowOpt);
    if (sizes.cars < 1 || sizes.customers < 1 || sizes.contracts < 0)
        return fail(QStringLiteral("need at least one car and one customer"));

    ConnectionSettings settings;
    if (cli.isSet(dbOpt)) {
        settings.backend = ConnectionSettings::Backend::Sqlite;
        settings.database = cli.value(dbOpt);
        if (QFile::exists(settings.database)) {
            if (!cli.isSet(replaceOpt))
                return fail(settings.database + QStringLiteral(" exists (use --replace)"));
            for (const char* suffix : {"", "-wal", "-shm"})
                QFile::remove(settings.database + QLatin1String(suffix));
        }
    } else if (cli.isSet(serverOpt)) {
        settings.backend = ConnectionSettings::Backend::Postgres;
        settings.server = cli.value(serverOpt);
        settings.database = cli.value(databaseOpt);
        settings.user = cli.value(userOpt);
        settings.password = qEnvironmentVariable("PGPASSWORD");
    } else {
        cli.showHelp(2);
    }

    Database db(settings);
    if (const Result<> opened = db.open(); !opened) return fail(opened.failure().text);
    if (settings.isServer() && db.hasNoTables()) {
        if (!cli.isSet(schemaOpt))
            return fail(QStringLiteral("the server database has no tables (give --schema)"));
        QFile script(cli.value(schemaOpt));
        if (!script.open(QIODevice::ReadOnly)) return fail(script.errorString());
        if (const Result<> ran = db.executeScript(QString::fromUtf8(script.readAll())); !ran)
            return fail(ran.failure().text);
    }
    if (const Result<> created = db.createSqliteSchemaIfEmpty(); !created)
        return fail(created.failure().text);

    QElapsedTimer clock;
    clock.start();
    DataGenerator generator(sizes, cli.value(seedOpt).toULongLong());
    generator.setProgress([&](const QString& line) {
        say(QStringLiteral("%1 (%2 s)").arg(line).arg(clock.elapsed() / 1000.0, 0, 'f', 1));
    });
    if (!generator.fill(db)) return fail(generator.lastError());
    if (!settings.isServer()) {
        const Result<> folded = db.ExeSql(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        if (!folded) say(QStringLiteral("checkpoint: %1").arg(folded.failure().text));
    }
    say(QStringLiteral("%1 open contracts; done in %2 s")
            .arg(generator.openContracts())
            .arg(clock.elapsed() / 1000.0, 0, 'f', 1));
    return 0;
}

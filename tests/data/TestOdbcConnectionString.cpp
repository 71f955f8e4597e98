// The ODBC connection string is composed by the program, values and all: a value must come out
// of the driver's parser exactly as it went in, and never end the string early or add a key.
#include <QMap>
#include <QTest>

#include "data/Database.h"
#include "support/TdsLoginStandIn.h"

#include "data/ConnectionSettings.h"

namespace {

using Attributes = QMap<QString, QString>;

// The ODBC rules: key=value pairs split at ";", a value in braces may hold anything, "}}" being
// one "}". Keys are case-insensitive. A key given twice or a broken brace is a failure.
bool parseOdbc(const QString& s, Attributes* out, QString* why) {
    qsizetype i = 0;
    while (i < s.size()) {
        if (s[i] == QLatin1Char(';')) {
            ++i;
            continue;
        }
        const qsizetype eq = s.indexOf(QLatin1Char('='), i);
        if (eq < 0) {
            *why = QStringLiteral("key without value at %1").arg(i);
            return false;
        }
        const QString key = s.mid(i, eq - i).trimmed().toUpper();
        QString value;
        i = eq + 1;
        if (i < s.size() && s[i] == QLatin1Char('{')) {
            ++i;
            for (;;) {
                if (i >= s.size()) {
                    *why = QStringLiteral("unclosed brace in %1").arg(key);
                    return false;
                }
                if (s[i] == QLatin1Char('}')) {
                    if (i + 1 < s.size() && s[i + 1] == QLatin1Char('}')) {
                        value += QLatin1Char('}');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += s[i++];
            }
            if (i < s.size() && s[i] != QLatin1Char(';')) {
                *why = QStringLiteral("text after the closing brace of %1").arg(key);
                return false;
            }
        } else {
            const qsizetype end = s.indexOf(QLatin1Char(';'), i);
            value = s.mid(i, end < 0 ? -1 : end - i);
            i = end < 0 ? s.size() : end;
        }
        if (out->contains(key)) {
            *why = QStringLiteral("%1 given twice").arg(key);
            return false;
        }
        out->insert(key, value);
    }
    return true;
}

// libpq's connection options, as psqlODBC's pqopt hands them on: key='value', \ escapes.
bool parseLibpq(const QString& s, Attributes* out, QString* why) {
    qsizetype i = 0;
    while (i < s.size()) {
        if (s[i].isSpace()) {
            ++i;
            continue;
        }
        const qsizetype eq = s.indexOf(QLatin1Char('='), i);
        if (eq < 0 || eq + 1 >= s.size() || s[eq + 1] != QLatin1Char('\'')) {
            *why = QStringLiteral("unquoted libpq value at %1").arg(i);
            return false;
        }
        const QString key = s.mid(i, eq - i);
        QString value;
        for (i = eq + 2;; ++i) {
            if (i >= s.size()) {
                *why = QStringLiteral("unclosed quote in %1").arg(key);
                return false;
            }
            if (s[i] == QLatin1Char('\\') && i + 1 < s.size()) {
                value += s[++i];
                continue;
            }
            if (s[i] == QLatin1Char('\'')) break;
            value += s[i];
        }
        ++i;
        if (out->contains(key)) {
            *why = QStringLiteral("%1 given twice").arg(key);
            return false;
        }
        out->insert(key, value);
    }
    return true;
}

ConnectionSettings settingsFor(const QString& driver, const QString& server,
                               const QString& database, const QString& user,
                               const QString& password) {
    ConnectionSettings s;
    s.backend = ConnectionSettings::Backend::Odbc;
    s.odbcDriver = driver;
    s.server = server;
    s.database = database;
    s.user = user;
    s.password = password;
    return s;
}

}  // namespace

class TestOdbcConnectionString : public QObject {
    Q_OBJECT

private slots:
    void valuesSurviveTheParser_data();
    void valuesSurviveTheParser();
    void driverSpecificKeys();
    void freeTdsSendsTheValuesAsTyped_data();
    void freeTdsSendsTheValuesAsTyped();
};

void TestOdbcConnectionString::valuesSurviveTheParser_data() {
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    const QStringList drivers{QStringLiteral("FreeTDS"),
                              QStringLiteral("ODBC Driver 18 for SQL Server"),
                              QStringLiteral("PostgreSQL Unicode")};
    struct Case {
        const char* name;
        const char* database;
        const char* user;
        const char* password;
    };
    const Case cases[] = {
        {"semicolons", "租;车", "sa;x", "pa;ss;"},
        {"closing braces", "db}", "u}}", "}p}w}"},
        {"opening braces", "{db", "{u}", "{}"},
        {"equals signs", "a=b", "u=1", "=p=w="},
        {"spaces", "汽车 租赁", " desk 1 ", " p w "},
        {"Chinese", "汽车租赁", "管理员", "密码汉字"},
        {"quotes and backslashes", "d'b", "u\\'", "p\\\"'w'"},
        {"extension attempt", "x};UID={sa", "a};PWD={", "x};UID={sa};Trusted_Connection={yes"},
        {"empty password", "汽车租赁", "sa", ""},
    };
    for (const QString& driver : drivers)
        for (const Case& c : cases)
            QTest::addRow("%s, %s", qPrintable(driver), c.name)
                << driver << QString::fromUtf8(c.database) << QString::fromUtf8(c.user)
                << QString::fromUtf8(c.password);
}

void TestOdbcConnectionString::valuesSurviveTheParser() {
    QFETCH(QString, driver);
    QFETCH(QString, database);
    QFETCH(QString, user);
    QFETCH(QString, password);
    const ConnectionSettings s =
        settingsFor(driver, QStringLiteral("db.shop.cn,1433"), database, user, password);
    if (driver == QLatin1String("FreeTDS") &&
        (database + user + password).contains(QLatin1Char('}'))) {
        QVERIFY(!freeTdsRefusal(s).isEmpty());  // see freeTdsSendsTheValuesAsTyped
        return;
    }
    QVERIFY(freeTdsRefusal(s).isEmpty());
    const QString composed = composeOdbcConnectionString(s);
    Attributes a;
    QString why;
    QVERIFY2(parseOdbc(composed, &a, &why), qPrintable(why + QStringLiteral(": ") + composed));
    QCOMPARE(a.value(QStringLiteral("DRIVER")), driver);
    QCOMPARE(a.value(QStringLiteral("PWD")), password);
    if (driver.startsWith(QLatin1String("PostgreSQL"))) {
        // psqlODBC takes braces off the password only; the rest travels in libpq's own form.
        QCOMPARE(QStringList(a.keys()),
                 (QStringList{QStringLiteral("DRIVER"), QStringLiteral("PQOPT"),
                              QStringLiteral("PWD")}));
        Attributes pq;
        QVERIFY2(parseLibpq(a.value(QStringLiteral("PQOPT")), &pq, &why), qPrintable(why));
        QCOMPARE(pq.value(QStringLiteral("dbname")), database);
        QCOMPARE(pq.value(QStringLiteral("user")), user);
        QCOMPARE(pq.value(QStringLiteral("host")), QStringLiteral("db.shop.cn"));
        QCOMPARE(pq.value(QStringLiteral("port")), QStringLiteral("1433"));
        QCOMPARE(pq.size(), 4);
        return;
    }
    QCOMPARE(a.value(QStringLiteral("DATABASE")), database);
    QCOMPARE(a.value(QStringLiteral("UID")), user);
    QVERIFY(!a.contains(QStringLiteral("TRUSTED_CONNECTION")));
}

void TestOdbcConnectionString::driverSpecificKeys() {
    Attributes a;
    QString why;
    // FreeTDS: the port apart, and what Chinese text needs: a TDS 7.x protocol, UTF-8 client side.
    QVERIFY(parseOdbc(composeOdbcConnectionString(settingsFor(
                          QStringLiteral("FreeTDS"), QStringLiteral("10.0.0.5"),
                          QStringLiteral("汽车租赁"), QStringLiteral("sa"), QStringLiteral("x"))),
                      &a, &why));
    QCOMPARE(a.value(QStringLiteral("SERVER")), QStringLiteral("10.0.0.5"));
    QCOMPARE(a.value(QStringLiteral("PORT")), QStringLiteral("1433"));
    QVERIFY(a.value(QStringLiteral("TDS_VERSION")).startsWith(QLatin1String("7.")));
    QCOMPARE(a.value(QStringLiteral("CLIENTCHARSET")), QStringLiteral("UTF-8"));

    // The vendor's driver: the port belongs in the server text, "host,port".
    a.clear();
    QVERIFY(parseOdbc(
        composeOdbcConnectionString(settingsFor(
            QStringLiteral("ODBC Driver 18 for SQL Server"), QStringLiteral("10.0.0.5:14330"),
            QStringLiteral("db"), QStringLiteral("sa"), QStringLiteral("x"))),
        &a, &why));
    QCOMPARE(a.value(QStringLiteral("SERVER")), QStringLiteral("10.0.0.5,14330"));
    QVERIFY(!a.contains(QStringLiteral("PORT")));

    // No driver named: FreeTDS, the one Debian packages.
    a.clear();
    QVERIFY(parseOdbc(
        composeOdbcConnectionString(settingsFor(QString(), QStringLiteral("h"), QStringLiteral("d"),
                                                QStringLiteral("u"), QStringLiteral("p"))),
        &a, &why));
    QCOMPARE(a.value(QStringLiteral("DRIVER")), QStringLiteral("FreeTDS"));
}

void TestOdbcConnectionString::freeTdsSendsTheValuesAsTyped_data() {
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("carried");
    QTest::newRow("plain") << "shop"
                           << "sa"
                           << "pw" << true;
    QTest::newRow("semicolons") << "租;车"
                                << "sa;x"
                                << "pa;ss;" << true;
    QTest::newRow("opening braces") << "{db"
                                    << "{u"
                                    << "{p{" << true;
    QTest::newRow("equals signs") << "a=b"
                                  << "u=1"
                                  << "=p=w=" << true;
    QTest::newRow("spaces") << "汽车 租赁"
                            << " desk 1 "
                            << " p w " << true;
    QTest::newRow("Chinese") << "汽车租赁"
                             << "管理员"
                             << "密码汉字" << true;
    QTest::newRow("empty password") << "汽车租赁"
                                    << "sa"
                                    << "" << true;
    QTest::newRow("closing brace") << "db"
                                   << "sa"
                                   << "p}w" << false;
    QTest::newRow("port through a brace") << "db"
                                          << "sa"
                                          << "x};PORT={14330" << false;
    QTest::newRow("brace in the user") << "db"
                                       << "u}"
                                       << "pw" << false;
    QTest::newRow("brace in the database") << "d}b"
                                           << "sa"
                                           << "pw" << false;
}

// FreeTDS reads "}" as the end of a braced value whatever follows: what it sends to the server
// is decoded by a stand-in on the loopback, and a value it cannot carry is refused before any
// connection is made.
void TestOdbcConnectionString::freeTdsSendsTheValuesAsTyped() {
    QFETCH(QString, database);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, carried);
    TdsLoginStandIn server;
    ConnectionSettings s =
        settingsFor(QStringLiteral("FreeTDS"), QStringLiteral("127.0.0.1,%1").arg(server.port()),
                    database, user, password);
    Database db(s);
    const Result<> opened = db.open();
    QVERIFY(!opened);  // the stand-in hangs up after the login
    const auto login = server.takeLogin(carried ? 15000 : 500);
    if (!carried) {
        QVERIFY(!login);
        QVERIFY2(opened.failure().text.startsWith(kFreeTdsRefusal.left(8)),
                 qPrintable(opened.failure().text));
        QCOMPARE(freeTdsRefusal(s), opened.failure().text);
        return;
    }
    QVERIFY2(login, qPrintable(opened.failure().text));
    QCOMPARE(login->user, user);
    QCOMPARE(login->password, password);
    QCOMPARE(login->database, database);
    QCOMPARE(login->port, server.port());
}

QTEST_GUILESS_MAIN(TestOdbcConnectionString)
#include "TestOdbcConnectionString.moc"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include "data/ColumnKind.h"

namespace {

struct Column {
    QString table;
    QString name;
    QString type;  // as declared, lower case, with its constraints
};

// Every column of every CREATE TABLE in a schema script: `"name" type ...` or `[name] type ...`.
QList<Column> scriptColumns(const QString& file) {
    QFile f(QStringLiteral(CARRENTAL_SOURCE_DIR "/schema/") + file);
    if (!f.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(f.fileName()));
    const QString script = QString::fromUtf8(f.readAll());
    static const QRegularExpression table(
        QStringLiteral(R"(CREATE TABLE ["\[]([^"\]]+)["\]] \((.*?)\n\)[^;]*;)"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression column(QStringLiteral(R"(^\s*["\[]([^"\]]+)["\]]\s+(.*)$)"),
                                           QRegularExpression::MultilineOption);
    QList<Column> out;
    for (auto t = table.globalMatch(script); t.hasNext();) {
        const auto tm = t.next();
        for (auto c = column.globalMatch(tm.captured(2)); c.hasNext();) {
            const auto cm = c.next();
            out.append({tm.captured(1), cm.captured(1), cm.captured(2).toLower()});
        }
    }
    return out;
}

// The kind a column's declared type stands for. SQLite keeps date-times as text checked to one
// form, so its date-time columns are the text columns with that check.
ColumnKind declaredKind(const QString& type) {
    if (type.startsWith(QLatin1String("int"))) return ColumnKind::Integer;
    if (type.startsWith(QLatin1String("real")) || type.startsWith(QLatin1String("double")) ||
        type.startsWith(QLatin1String("float")))
        return ColumnKind::Real;
    if (type.startsWith(QLatin1String("timestamp")) || type.startsWith(QLatin1String("datetime")))
        return ColumnKind::DateTime;
    if (type.startsWith(QLatin1String("text")) && type.contains(QLatin1String("glob")))
        return ColumnKind::DateTime;
    if (type.startsWith(QLatin1String("text")) || type.startsWith(QLatin1String("nvarchar")) ||
        type.startsWith(QLatin1String("varchar")))
        return ColumnKind::Text;
    return ColumnKind::Other;
}

}  // namespace

class TestColumnKind : public QObject {
    Q_OBJECT

private slots:
    void listKindsAgreeWithEverySchemaColumn_data() {
        QTest::addColumn<QString>("script");
        QTest::newRow("sqlite") << "sqlite.sql";
        QTest::newRow("postgresql") << "postgresql.sql";
        QTest::newRow("mssql") << "mssql.sql";
    }
    void listKindsAgreeWithEverySchemaColumn() {
        QFETCH(QString, script);
        const QList<Column> columns = scriptColumns(script);
        QVERIFY(columns.size() > 40);
        for (const Column& c : columns) {
            const QString where =
                c.table + QLatin1Char('.') + c.name + QStringLiteral(": ") + c.type;
            const ColumnKind declared = declaredKind(c.type);
            QVERIFY2(declared != ColumnKind::Other, qPrintable(where));
            // The driver's report must not matter for a schema column: pass one that is wrong.
            QVERIFY2(columnKind(c.name, QMetaType::QByteArray) == declared, qPrintable(where));
        }
    }
};

QTEST_GUILESS_MAIN(TestColumnKind)
#include "TestColumnKind.moc"

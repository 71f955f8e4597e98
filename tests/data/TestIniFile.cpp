#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "data/IniFile.h"

class TestIniFile : public QObject {
    Q_OBJECT

private:
    QString writeFile(const QByteArray& content) {
        const QString path = QDir(m_dir.path()).filePath(QStringLiteral("UserDefault.ini"));
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(content);
        return path;
    }
    QTemporaryDir m_dir;

private slots:
    void missingFileReadsEmpty() {
        IniFile ini(QDir(m_dir.path()).filePath(QStringLiteral("none.ini")));
        QVERIFY(!ini.exists());
        QCOMPARE(ini.read(QStringLiteral("UserDefault"), QStringLiteral("SqlUser")), QString());
    }

    void readsWithProfileSemantics_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("expected");
        QTest::newRow("trimmed") << QByteArray("SqlUser =   sa  ") << QStringLiteral("sa");
        QTest::newRow("semicolon is part of the value")
            << QByteArray("SqlUser=a;b;c") << QStringLiteral("a;b;c");
        QTest::newRow("quotes kept")
            << QByteArray("SqlUser=\"o'brien\"") << QStringLiteral("\"o'brien\"");
        QTest::newRow("equals after the first")
            << QByteArray("SqlUser=a=b") << QStringLiteral("a=b");
        QTest::newRow("key case-insensitive") << QByteArray("sqluser=x") << QStringLiteral("x");
        QTest::newRow("no escapes") << QByteArray("SqlUser=a\\nb") << QStringLiteral("a\\nb");
        QTest::newRow("chinese") << QByteArray("SqlUser=汽车租赁") << QStringLiteral("汽车租赁");
        QTest::newRow("cut at 254")
            << QByteArray("SqlUser=") + QByteArray(300, 'x') << QString(254, QLatin1Char('x'));
    }
    void readsWithProfileSemantics() {
        QFETCH(QByteArray, line);
        QFETCH(QString, expected);
        IniFile ini(writeFile("[Other]\r\nSqlUser=wrong\r\n[userdefault]\r\n" + line + "\r\n"));
        QCOMPARE(ini.read(QStringLiteral("UserDefault"), QStringLiteral("SqlUser")), expected);
    }

    void writeKeepsOtherLinesAndIsPrivate() {
        const QString path = writeFile(
            "; a "
            "comment\r\n[UserDefault]\r\nSqlUser=old\r\nSqlServer=host\r\n\r\n[Other]\r\nK=V\r\n");
        IniFile ini(path);
        QVERIFY(ini.write(QStringLiteral("UserDefault"), QStringLiteral("SqlUser"),
                          QStringLiteral("new;1")));
        QVERIFY(ini.write(QStringLiteral("UserDefault"), QStringLiteral("SqlDataBase"),
                          QStringLiteral("db")));
        QVERIFY(ini.write(QStringLiteral("Third"), QStringLiteral("A"), QStringLiteral("B")));
        QCOMPARE(ini.read(QStringLiteral("UserDefault"), QStringLiteral("SqlUser")),
                 QStringLiteral("new;1"));
        QCOMPARE(ini.read(QStringLiteral("UserDefault"), QStringLiteral("SqlServer")),
                 QStringLiteral("host"));
        QCOMPARE(ini.read(QStringLiteral("UserDefault"), QStringLiteral("SqlDataBase")),
                 QStringLiteral("db"));
        QCOMPARE(ini.read(QStringLiteral("Other"), QStringLiteral("K")), QStringLiteral("V"));
        QCOMPARE(ini.read(QStringLiteral("Third"), QStringLiteral("A")), QStringLiteral("B"));
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        const QByteArray text = f.readAll();
        QVERIFY(text.startsWith("; a comment\r\n"));
        QVERIFY(text.indexOf("SqlDataBase=db") < text.indexOf("[Other]"));
        QCOMPARE(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                             QFileDevice::WriteGroup | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
    }

    void writeCreatesTheFile() {
        IniFile ini(QDir(m_dir.path()).filePath(QStringLiteral("new.ini")));
        QVERIFY(ini.write(QStringLiteral("UserDefault"), QStringLiteral("SqlUser"),
                          QStringLiteral("sa")));
        QCOMPARE(ini.read(QStringLiteral("UserDefault"), QStringLiteral("SqlUser")),
                 QStringLiteral("sa"));
    }

    void unwritableFileReportsFailure() {
        // Nobody, root included, can create files below /proc.
        const QString path = QStringLiteral("/proc/carrental/UserDefault.ini");
        IniFile ini(path);
        const Result<> written = ini.write(QStringLiteral("UserDefault"), QStringLiteral("SqlUser"),
                                           QStringLiteral("sa"));
        QVERIFY(!written);
        QVERIFY2(written.failure().text.contains(path), qPrintable(written.failure().text));
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "TestIniFile.moc"

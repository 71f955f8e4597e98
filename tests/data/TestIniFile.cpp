#include <fcntl.h>
#include <sys/stat.h>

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
        QTest::newRow("NUL ends the value")
            << QByteArray("SqlUser=ab\0cd", 14) << QStringLiteral("ab");
        QTest::newRow("lone CR ends the line")
            << QByteArray("SqlUser=a\rSqlServer=b") << QStringLiteral("a");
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
    // What the old installation wrote in the desktop's code page is read, and written back in
    // it, so the next write does not turn it into replacement characters.
    void ansiFileIsReadAndWrittenBackInGb18030() {
        const QByteArray shop("\xC6\xFB\xB3\xB5\xD7\xE2\xC1\xDE");  // 汽车租赁
        const QByteArray clerk("\xD5\xC5\xC8\xFD");                 // 张三
        const QString path =
            writeFile("[UserDefault]\r\nSqlDataBase=" + shop + "\r\nSqlUser=" + clerk + "\r\n");
        IniFile ini(path);
        QCOMPARE(ini.read(QStringLiteral("UserDefault"), QStringLiteral("SqlDataBase")),
                 QStringLiteral("汽车租赁"));
        QCOMPARE(ini.encoding(), IniFile::Encoding::Gb18030);
        QVERIFY(ini.write(QStringLiteral("UserDefault"), QStringLiteral("SqlServer"),
                          QStringLiteral("服务器")));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), "[UserDefault]\r\nSqlDataBase=" + shop + "\r\nSqlUser=" + clerk +
                                  "\r\nSqlServer=\xB7\xFE\xCE\xF1\xC6\xF7\r\n");
        QCOMPARE(IniFile(path).read(QStringLiteral("UserDefault"), QStringLiteral("SqlUser")),
                 QStringLiteral("张三"));
    }

    // A file that is there but cannot be read is an error naming it, never an empty file that a
    // write would then replace.
    void unreadableFileFailsAndIsKept_data() {
        QTest::addColumn<bool>("directory");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("a folder") << true << QByteArray();
        QTest::newRow("not text") << false << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\x01", 17);
    }
    void unreadableFileFailsAndIsKept() {
        QFETCH(bool, directory);
        QFETCH(QByteArray, content);
        const QString path = QDir(m_dir.path()).filePath(QStringLiteral("bad.ini"));
        if (directory)
            QVERIFY(QDir().mkpath(path));
        else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        IniFile ini(path);
        const Result<> loaded = ini.load();
        QVERIFY(!loaded);
        QVERIFY2(loaded.failure().text.contains(path), qPrintable(loaded.failure().text));
        QVERIFY(!ini.write(QStringLiteral("UserDefault"), QStringLiteral("SqlUser"),
                           QStringLiteral("sa")));
        if (!directory) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), content);
        }
        QDir(path).removeRecursively();
        QFile::remove(path);
    }

    // Every key of a start comes from one reading; the file is read again once it changes.
    void unchangedFileIsReadOnce() {
        const QString path = writeFile("[UserDefault]\r\nSqlUser=aaaa\r\n");
        IniFile ini(path);
        QCOMPARE(ini.read(QStringLiteral("UserDefault"), QStringLiteral("SqlUser")),
                 QStringLiteral("aaaa"));
        struct stat before {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.write("[UserDefault]\r\nSqlUser=bbbb\r\n");
        }
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        QCOMPARE(ini.read(QStringLiteral("UserDefault"), QStringLiteral("SqlUser")),
                 QStringLiteral("aaaa"));
        writeFile("[UserDefault]\r\nSqlUser=changed\r\n");
        QCOMPARE(ini.read(QStringLiteral("UserDefault"), QStringLiteral("SqlUser")),
                 QStringLiteral("changed"));
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "TestIniFile.moc"

// SQLite failures as the clerk reads them: in Chinese, naming the file and what to do, with the
// driver's own text on a second line; a wait for another program's lock that can be given up.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "data/Database.h"
#include "data/Recordset.h"
#include "data/SqliteErrors.h"
#include "support/VerifyResult.h"

namespace {

// Gives up at once, or after a number of calls, and keeps what it was told.
class ScriptedWait : public BusyWaitObserver {
public:
    int calls = 0;
    int ended = 0;
    int giveUpAfter = 0;
    // Runs while the window would be served during the wait, as a timer of another window does.
    std::function<void()> meanwhile;
    bool keepWaiting(int) override {
        if (meanwhile) meanwhile();
        return ++calls <= giveUpAfter;
    }
    void waitEnded() override { ++ended; }
};

ConnectionSettings sqliteFile(const QString& path) {
    ConnectionSettings s;
    s.database = path;
    return s;
}

}  // namespace

class TestSqliteErrors : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void cleanup() { setBusyWaitObserver(nullptr); }

    void failureTexts_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("saying");  // empty: the driver's text stays as it is
        QTest::newRow("cannot open") << 14 << QStringLiteral("文件夹不存在");
        QTest::newRow("not a database") << 26 << QStringLiteral("不是本程序的数据库文件");
        QTest::newRow("read-only") << 8 << QStringLiteral("是只读的");
        QTest::newRow("read-only, extended code") << (8 | (1 << 8)) << QStringLiteral("是只读的");
        QTest::newRow("disk full") << 13 << QStringLiteral("磁盘已满");
        QTest::newRow("busy") << 5 << QStringLiteral("正被另一个程序锁定");
        QTest::newRow("locked table") << 6 << QStringLiteral("正被另一个程序锁定");
        QTest::newRow("unique violation") << 2067 << QString();
        QTest::newRow("plain error") << 1 << QString();
    }

    void failureTexts() {
        QFETCH(int, code);
        QFETCH(QString, saying);
        const QString file = QStringLiteral("/srv/店/carrental.sqlite");
        const QString text = sqliteFailureText(code, file, QStringLiteral("driver words"));
        if (saying.isEmpty()) {
            QCOMPARE(text, QString());
            return;
        }
        const QStringList lines = text.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].contains(saying) && lines[0].contains(QDir::toNativeSeparators(file)),
                 qPrintable(text));
        QCOMPARE(lines[1], QStringLiteral("driver words"));
    }

    void openingFailsWithTheFileNamed_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("content");  // written to the file first, unless empty
        QTest::addColumn<QString>("saying");
        QTest::newRow("missing folder") << QStringLiteral("no-such-folder/shop.sqlite")
                                        << QByteArray() << QStringLiteral("文件夹不存在");
        QTest::newRow("not a database") << QStringLiteral("notes.sqlite") << QByteArray(4096, 'x')
                                        << QStringLiteral("不是本程序的数据库文件");
    }

    void openingFailsWithTheFileNamed() {
        QFETCH(QString, path);
        QFETCH(QByteArray, content);
        QFETCH(QString, saying);
        const QString file = m_dir.filePath(path);
        if (!content.isEmpty()) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        Database db(sqliteFile(file));
        const Result<> opened = db.open();
        QVERIFY(!opened);
        const QStringList lines = opened.failure().text.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].contains(saying) && lines[0].contains(QDir::toNativeSeparators(file)),
                 qPrintable(opened.failure().text));
        QVERIFY(!lines[1].isEmpty());
    }

    // Another desk holds the write lock: the wait is shown, the clerk gives up, and the failure
    // is a busy one that names the file.
    void lockWaitCanBeGivenUp_data() {
        QTest::addColumn<int>("giveUpAfter");
        QTest::newRow("at once") << 0;
        QTest::newRow("after a few looks") << 5;
    }

    void lockWaitCanBeGivenUp() {
        QFETCH(int, giveUpAfter);
        const QString file = m_dir.filePath(QStringLiteral("locked-%1.sqlite").arg(giveUpAfter));
        Database holder(sqliteFile(file));
        QVERIFY_RESULT(holder.open());
        QVERIFY_RESULT(holder.createSqliteSchemaIfEmpty());
        QVERIFY_RESULT(holder.beginTransaction());

        ScriptedWait wait;
        wait.giveUpAfter = giveUpAfter;
        setBusyWaitObserver(&wait);
        Database desk(sqliteFile(file));
        QVERIFY_RESULT(desk.open());
        const Result<> begun = desk.beginTransaction();
        QVERIFY(!begun);
        QCOMPARE(begun.failure().kind, Failure::Kind::Busy);
        QVERIFY2(begun.failure().text.contains(QStringLiteral("正被另一个程序锁定")) &&
                     begun.failure().text.contains(QDir::toNativeSeparators(file)),
                 qPrintable(begun.failure().text));
        QCOMPARE(wait.calls, giveUpAfter + 1);
        QCOMPARE(wait.ended, 1);

        // Once the lock is gone the next write goes through without a wait.
        QVERIFY_RESULT(holder.rollback());
        QVERIFY_RESULT(desk.beginTransaction());
        QVERIFY_RESULT(desk.rollback());
        QCOMPARE(wait.calls, giveUpAfter + 1);
        QCOMPARE(wait.ended, 1);
    }

    // A refresh that fires while a write waits must not run on the waiting connection (SQLite
    // forbids it) nor end the wait it is nested in.
    void statementDuringTheWaitFailsAsBusy() {
        const QString file = m_dir.filePath(QStringLiteral("nested.sqlite"));
        Database holder(sqliteFile(file));
        QVERIFY_RESULT(holder.open());
        QVERIFY_RESULT(holder.createSqliteSchemaIfEmpty());
        QVERIFY_RESULT(holder.beginTransaction());

        Database desk(sqliteFile(file));
        QVERIFY_RESULT(desk.open());
        ScriptedWait wait;
        wait.giveUpAfter = 3;
        QList<Failure::Kind> nested;
        wait.meanwhile = [&] {
            const Result<Recordset> rs =
                desk.OpenRecordset(QStringLiteral("select {ID} from {车辆信息}"));
            nested << (rs ? Failure::Kind::Other : rs.failure().kind);
            if (wait.calls == 2) QVERIFY_RESULT(holder.rollback());  // the other desk is done
        };
        setBusyWaitObserver(&wait);
        QVERIFY_RESULT(desk.beginTransaction());
        setBusyWaitObserver(nullptr);
        QCOMPARE(nested, QList<Failure::Kind>(nested.size(), Failure::Kind::Busy));
        QVERIFY(nested.size() >= 3);
        QCOMPARE(wait.ended, 1);
        QVERIFY_RESULT(desk.OpenRecordset(QStringLiteral("select {ID} from {车辆信息}")));
        QVERIFY_RESULT(desk.rollback());
    }
};

QTEST_GUILESS_MAIN(TestSqliteErrors)
#include "TestSqliteErrors.moc"

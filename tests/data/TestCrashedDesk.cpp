// A desk's process killed (SIGKILL) in the middle of its rent-outs and returns must leave the
// database as consistent as a desk that finished: every car's status matching its open
// contracts, every reported rent-out and return stored, and on SQLite an intact file.
//
// The desk is this test executable started again with "--desk": it rents out and takes back
// until it is killed, and announces each step on its output before it starts it.
#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>
#include <cstdio>

#include "DeskWorkload.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"
#include "support/VerifyResult.h"

namespace {

constexpr int kRounds = 20;
constexpr int kCars = 3;

// The child side: argv = --desk backend server database user odbc-driver seed.
int runDesk(const QStringList& args) {
    if (args.size() != 8) {
        std::fprintf(stderr, "usage: --desk backend server database user odbc-driver seed\n");
        return 2;
    }
    ConnectionSettings s;
    s.backend = ConnectionSettings::Backend(args[2].toInt());
    s.server = args[3];
    s.database = args[4];
    s.user = args[5];
    s.odbcDriver = args[6];
    Database db(s);
    if (const Result<> opened = db.open(); !opened) {
        std::fprintf(stderr, "desk cannot connect: %s\n", qPrintable(opened.failure().text));
        return 3;
    }
    const QString customer =
        db.GetFirstValue(QStringLiteral("select {客户信息} from {viw客户信息}")).text();
    DeskWorkload desk(db, platesOf(db), customer, 9, args[7].toUInt());
    // Stops by itself should the test be gone: its output then goes nowhere.
    for (int i = 0; i < 100000; ++i) {
        std::fputs("B\n", stdout);
        if (std::fflush(stdout) != 0) return 4;
        const DeskStep step = desk.step();
        // "E kind outcome id contract-number message", tab-separated, read back by the test.
        std::printf("E\t%d\t%d\t%lld\t%s\t%s\n", int(step.kind), int(step.outcome), step.id,
                    qPrintable(step.contractNo), qPrintable(step.message));
        if (std::fflush(stdout) != 0) return 4;
    }
    return 0;
}

struct CrashFigures {
    int kills = 0;
    int killedDuringStep = 0;
    DeskTally reported;
    int inconsistencies = 0;
};

}  // namespace

class TestCrashedDesk : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::initEnvironment(); }
    void killedDeskLeavesTheDatabaseConsistent();

private:
    // Starts a desk, kills it once it has announced step `killAt`, and adds what it reported.
    bool runAndKill(const TestDatabase& tdb, int killAt, unsigned long delayMicros, quint32 seed,
                    CrashFigures* f);
};

bool TestCrashedDesk::runAndKill(const TestDatabase& tdb, int killAt, unsigned long delayMicros,
                                 quint32 seed, CrashFigures* f) {
    const ConnectionSettings& s = tdb.settings();
    QProcess desk;
    desk.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    desk.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--desk"), QString::number(int(s.backend)), s.server, s.database,
                s.user, s.odbcDriver, QString::number(seed)});
    if (!desk.waitForStarted()) {
        qWarning("desk did not start: %s", qPrintable(desk.errorString()));
        return false;
    }
    int begun = 0;
    bool inStep = false;
    QByteArray pending;
    auto readLines = [&] {
        pending += desk.readAll();
        qsizetype nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(nl);
            pending.remove(0, nl + 1);
            if (line == "B") {
                ++begun;
                inStep = true;
            } else if (line.startsWith("E\t")) {
                inStep = false;
                const QList<QByteArray> p = line.split('\t');
                DeskStep step;
                step.kind = DeskStep::Kind(p.value(1).toInt());
                step.outcome = RentalService::Outcome(p.value(2).toInt());
                step.id = p.value(3).toLongLong();
                step.contractNo = QString::fromUtf8(p.value(4));
                step.message = QString::fromUtf8(p.value(5));
                f->reported.add(step);
            }
            if (begun >= killAt) return;
        }
    };
    while (begun < killAt) {
        if (!desk.waitForReadyRead(30000)) {
            qWarning("desk stopped talking after %d steps", begun);
            desk.kill();
            desk.waitForFinished();
            return false;
        }
        readLines();
    }
    // Somewhere inside the step just begun, or shortly after it: the lookup, the writes, the
    // commit. What the desk reported meanwhile still counts.
    QThread::usleep(delayMicros);
    desk.waitForReadyRead(0);
    readLines();
    desk.kill();
    desk.waitForFinished();
    ++f->kills;
    f->killedDuringStep += inStep;
    return true;
}

void TestCrashedDesk::killedDeskLeavesTheDatabaseConsistent() {
    TestDatabase tdb;
    for (int i = 1; i <= kCars; ++i)
        tdb.addCar(QStringLiteral("京C%1").arg(i, 4, 10, QLatin1Char('0')));
    tdb.addMemberType(QStringLiteral("金卡"), 0.9);
    tdb.addCustomer(QStringLiteral("张三"), QStringLiteral("110101199001011234"),
                    QStringLiteral("金卡"));

    CrashFigures f;
    QRandomGenerator random(4711);
    QStringList problems;
    QString integrity = QStringLiteral("n/a");
    for (int round = 0; round < kRounds; ++round) {
        QVERIFY(runAndKill(tdb, 2 + int(random.bounded(40)), random.bounded(500), 100 + round, &f));
        // A fresh connection, as the next desk to start would open.
        Database check(tdb.settings());
        QVERIFY_RESULT(check.open());
        problems += rentalInconsistencies(check, &f.reported);
        if (tdb.settings().backend == ConnectionSettings::Backend::Sqlite) {
            integrity = check.GetFirstValue(QStringLiteral("PRAGMA integrity_check")).text();
            if (integrity != QLatin1String("ok"))
                problems << QStringLiteral("integrity_check: ") + integrity;
        }
    }
    problems.removeDuplicates();  // a fault left behind is found again after every later round
    f.inconsistencies = int(problems.size());
    const DeskTally& r = f.reported;
    qInfo(
        "crash on %s: %d kills (%d while a step was under way), %d attempts reported, %d successes "
        "(%d rent-outs, %d returns), %d inconsistencies; integrity_check: %s",
        qPrintable(TestDatabase::backendName()), f.kills, f.killedDuringStep, r.attempts(),
        r.successes(), r.rentDone, r.returnDone, f.inconsistencies, qPrintable(integrity));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    QVERIFY2(r.otherOutcomes.isEmpty(), qPrintable(r.otherOutcomes.join(QLatin1Char('\n'))));
    QCOMPARE(f.kills, kRounds);
}

int main(int argc, char** argv) {
    if (argc > 1 && qstrcmp(argv[1], "--desk") == 0) {
        QCoreApplication app(argc, argv);
        return runDesk(app.arguments());
    }
    QCoreApplication app(argc, argv);
    TestCrashedDesk test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "TestCrashedDesk.moc"

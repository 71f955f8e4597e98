#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <memory>

#include "data/SecretStore.h"
#include "support/SecretServiceStandIn.h"
#include "support/TestSupport.h"

// The keychain on a private D-Bus session, through a Secret Service that answers each unlock
// late, as a clerk answering the desktop's unlock dialog does.
class TestSecretStore : public QObject {
    Q_OBJECT

    static constexpr int kAnswerAfterMs = 1500;
    std::unique_ptr<SecretServiceStandIn> m_service;

    // Waits as the program's window does, until the answer comes.
    static bool waitForIt(const std::function<bool()>& answered, int* calls) {
        ++*calls;
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (answered()) loop.quit();
        });
        poll.start(20);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        return answered();
    }

private slots:
    void initTestCase() {
        testsupport::initEnvironment();
        m_service = std::make_unique<SecretServiceStandIn>(kAnswerAfterMs);
        QVERIFY2(m_service->isRunning(), qPrintable(m_service->whyNot()));
        secrets::setAnswerDeadline(200);
    }

    void cleanupTestCase() { m_service.reset(); }

    // Nobody waits: the call gives up at its deadline, and the answer that comes afterwards
    // lands nowhere harmful. A write still takes effect.
    void aLateAnswerIsHarmless_data() {
        QTest::addColumn<QString>("operation");
        QTest::newRow("write") << "write";
        QTest::newRow("read") << "read";
        QTest::newRow("remove") << "remove";
    }
    void aLateAnswerIsHarmless() {
        QFETCH(QString, operation);
        const QString account = QStringLiteral("late@host/db");
        int calls = 0;
        const auto waiter = [&calls](const std::function<bool()>& answered) {
            return waitForIt(answered, &calls);
        };
        if (operation != QLatin1String("write"))
            QVERIFY(secrets::writePassword(account, QStringLiteral("p}w;汉字"), waiter));
        m_service->lock();
        QTest::qWait(100);
        if (operation == QLatin1String("write"))
            QVERIFY(!secrets::writePassword(account, QStringLiteral("p}w;汉字")));
        else if (operation == QLatin1String("read"))
            QVERIFY(!secrets::readPassword(account));
        else
            QVERIFY(!secrets::removePassword(account));
        QTest::qWait(kAnswerAfterMs + 1000);  // the late answer arrives here

        // A removal given up on removed nothing; it is done when waited for.
        QCOMPARE(secrets::readPassword(account, waiter).value_or(QStringLiteral("(none)")),
                 QStringLiteral("p}w;汉字"));
        m_service->lock();
        QTest::qWait(100);
        QVERIFY(secrets::removePassword(account, waiter));
        QVERIFY(!secrets::readPassword(account, waiter));
    }

    // While the keyring asks to be unlocked the program waits for it instead of racing it.
    void unlockingIsWaitedFor() {
        const QString account = QStringLiteral("sa@127.0.0.1,1433/汽车租赁");
        int calls = 0;
        const auto waiter = [&calls](const std::function<bool()>& answered) {
            return waitForIt(answered, &calls);
        };
        m_service->lock();
        QTest::qWait(100);
        QVERIFY(secrets::writePassword(account, QStringLiteral("secret"), waiter));
        QCOMPARE(calls, 1);
        m_service->lock();
        QTest::qWait(100);
        QCOMPARE(secrets::readPassword(account, waiter).value_or(QString()),
                 QStringLiteral("secret"));
        QCOMPARE(calls, 2);
        QVERIFY(secrets::removePassword(account, waiter));
        QVERIFY(!secrets::readPassword(account, waiter));

        // Cancelled: nothing, at once; the late answer is harmless.
        m_service->lock();
        QTest::qWait(100);
        QVERIFY(!secrets::writePassword(account, QStringLiteral("x"),
                                        [](const std::function<bool()>&) { return false; }));
        QTest::qWait(kAnswerAfterMs + 1000);
    }
};

QTEST_GUILESS_MAIN(TestSecretStore)
#include "TestSecretStore.moc"

// A write that waits for another desk's lock on the SQLite file: busy cursor at once, after a
// second the line "数据库正忙,正在等待…" with a button that gives the wait up.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "data/Database.h"
#include "gui/support/GuiTestSupport.h"
#include "gui/util/BusyWaitIndicator.h"
#include "support/VerifyResult.h"

namespace {

QDialog* panel() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmBusyWait")) return qobject_cast<QDialog*>(w);
    return nullptr;
}

bool busyCursor() {
    const QCursor* cursor = QApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

}  // namespace

class TestBusyWaitIndicator : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    ConnectionSettings file(const QString& name) {
        ConnectionSettings s;
        s.database = m_dir.filePath(name);
        return s;
    }

private slots:
    void initTestCase() { testsupport::initGuiEnvironment(); }

    void lineShowsOnlyAfterASecond() {
        BusyWaitIndicator indicator;
        QVERIFY(indicator.keepWaiting(0));
        QVERIFY(busyCursor());
        QVERIFY(indicator.keepWaiting(BusyWaitIndicator::kShowAfterMs - 20));
        QVERIFY(!panel());
        QVERIFY(indicator.keepWaiting(BusyWaitIndicator::kShowAfterMs));
        QVERIFY(panel() && panel()->isVisible());
        QCOMPARE(panel()->findChild<QLabel*>(QStringLiteral("lblBusyWait"))->text(),
                 QStringLiteral("数据库正忙,正在等待…"));
        indicator.waitEnded();
        QVERIFY(!panel());
        QVERIFY(!QApplication::overrideCursor());
    }

    // Escape on the line, or the lock going away, while a real write waits.
    void writeWaitsForTheLock_data() {
        QTest::addColumn<bool>("giveUp");
        QTest::newRow("clerk gives up") << true;
        QTest::newRow("other desk finishes") << false;
    }

    void writeWaitsForTheLock() {
        QFETCH(bool, giveUp);
        const ConnectionSettings s = file(QStringLiteral("shop-%1.sqlite").arg(giveUp));
        Database holder(s);
        QVERIFY_RESULT(holder.open());
        QVERIFY_RESULT(holder.createSqliteSchemaIfEmpty());
        QVERIFY_RESULT(holder.beginTransaction());

        BusyWaitIndicator indicator;
        Database desk(s);
        QVERIFY_RESULT(desk.open());
        bool seen = false;
        QTimer::singleShot(BusyWaitIndicator::kShowAfterMs + 200, [&] {
            QDialog* line = panel();
            seen = line && line->isVisible() && busyCursor();
            if (giveUp && line)
                QTest::keyClick(line->findChild<QPushButton*>(QStringLiteral("cmdCancelWait")),
                                Qt::Key_Escape);
            else
                static_cast<void>(holder.rollback());
        });
        const Result<> written =
            desk.ExeSql(QStringLiteral("insert into {租赁模式} ({租赁模式}) values (?)"),
                        {QStringLiteral("时租")});
        QVERIFY(seen);
        QCOMPARE(written.ok(), !giveUp);
        if (giveUp) QCOMPARE(written.failure().kind, Failure::Kind::Busy);
        QVERIFY(!panel());
        QVERIFY(!QApplication::overrideCursor());
        if (giveUp) QVERIFY_RESULT(holder.rollback());
    }
};

QTEST_MAIN(TestBusyWaitIndicator)
#include "TestBusyWaitIndicator.moc"

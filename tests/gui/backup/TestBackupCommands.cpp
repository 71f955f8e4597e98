#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMdiArea>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeView>

#include "backup/BackupFolder.h"
#include "backup/DatabaseBackup.h"
#include "data/ConnectionSettings.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "gui/backup/BackgroundBackup.h"
#include "gui/backup/BackupCommands.h"
#include "gui/backup/BackupPaths.h"
#include "gui/shell/MainWindow.h"
#include "gui/support/GuiTestSupport.h"
#include "gui/util/Dialogs.h"
#include "gui/util/ScreenRegistry.h"
#include "master/MasterTable.h"
#include "shell/Session.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"
#include "support/VerifyResult.h"

namespace {

qint64 cars() {
    return CurrentDb()
        .GetFirstValue(QStringLiteral("select count(*) from {车辆信息}"))
        .number()
        .value_or(-1);
}

}  // namespace

class TestBackupCommands : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<MainWindow> m_window;
    QList<BackupPaths::Pick> m_picks;
    QString m_picked;

    void trigger(const char* action) {
        m_window->findChild<QAction*>(QString::fromUtf8(action))->trigger();
    }
    QString backupFolder() const { return DatabaseBackup(m_db->settings().database).folderPath(); }

private slots:
    void initTestCase() {
        testsupport::initGuiEnvironment();
        ScreenRegistry::registerList(QStringLiteral("frm汽车Manage"), [] { return new QWidget; });
        BackupPaths::setChooser([this](BackupPaths::Pick pick, const QString&) {
            m_picks << pick;
            return m_picked;
        });
    }
    void init() {
        DialogSeam::clear();
        m_picks.clear();
        m_picked.clear();
        m_db = std::make_unique<TestDatabase>();
        m_db->addCar(QStringLiteral("京A1"));
        setLoginActor(Actor{QStringLiteral("admin"), Role::Manager});
        m_window = std::make_unique<MainWindow>();
    }
    void cleanup() {
        BackgroundBackup::stopAndWait();
        m_window.reset();
        m_db.reset();
    }
    void addBallast() {
        // Where a backup may carry it: the audit trail.
        QVERIFY(m_db->exec(QStringLiteral(
            "insert into \"操作日志\" (\"变更内容\") select hex(randomblob(2048)) from "
            "(with recursive n(i) as (select 1 union all select i + 1 from n where i < 4000) "
            "select i from n)")));
    }

    // The copy runs while the clerk works: its progress and 取消 are in the status bar, no
    // window waits for it.
    void backupGoesToThePickedFolder() {
        QTemporaryDir stick;
        m_picked = stick.path();
        trigger("mnuBackup");
        QCOMPARE(m_picks, QList<BackupPaths::Pick>{BackupPaths::Pick::BackupFolder});
        auto* line = m_window->statusBar()->findChild<QWidget*>(QStringLiteral("backupProgress"));
        QVERIFY(line);
        QVERIFY(line->findChild<QPushButton*>(QStringLiteral("cmdCancelBackup")));
        QVERIFY(!QApplication::activeModalWidget());
        QTRY_COMPARE(DialogSeam::shown().size(), 1);
        QVERIFY(!m_window->statusBar()->findChild<QWidget*>(QStringLiteral("backupProgress")));
        const QStringList files = QDir(stick.path()).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY(BackupFolder::timeOf(files.first()).has_value());
        QCOMPARE(DialogSeam::shown().size(), 1);
        QVERIFY(DialogSeam::shownTexts().first().startsWith(QStringLiteral("数据库已备份到")));
    }

    // A large database takes seconds to copy and check: the window goes on answering behind the
    // wait line, and the command chosen again meanwhile starts nothing.
    void commandsRunBehindAWaitLine_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("backup") << QStringLiteral("mnuBackup");
        QTest::newRow("restore") << QStringLiteral("mnuRestore");
    }
    void commandsRunBehindAWaitLine() {
        QFETCH(QString, action);
        addBallast();
        const bool restoring = action == QLatin1String("mnuRestore");
        QTemporaryDir stick;
        if (restoring) {
            const Result<QString> copy = DatabaseBackup(m_db->settings().database).backupNow();
            QVERIFY_RESULT(copy);
            m_picked = *copy;
            DialogSeam::queueAnswer(msgstyle::kYes);
        } else {
            m_picked = stick.path();
        }

        int ticks = 0;
        bool heldBack = false;
        bool modal = false;
        QTimer clock;
        connect(&clock, &QTimer::timeout, this, [&] {
            const auto* line = m_window->findChild<QWidget*>(QStringLiteral("backupProgress"));
            if (!line || !line->isVisible()) return;
            if (++ticks == 1) trigger(qPrintable(action));
            modal = modal || QApplication::activeModalWidget();
            // Nothing opens the file that is being replaced.
            if (CurrentDb().isRefused()) {
                const FirstValue v = CurrentDb().GetFirstValue(QStringLiteral("select 1"));
                heldBack = v.failed() && v.failure().kind == Failure::Kind::Busy;
            }
        });
        m_window->show();
        clock.start(1);
        trigger(qPrintable(action));
        QTRY_COMPARE_WITH_TIMEOUT(DialogSeam::shown().size(), restoring ? 2 : 1, 30000);
        clock.stop();

        QVERIFY(ticks > 0);
        QCOMPARE(m_picks.size(), 1);
        const QStringList told = DialogSeam::shownTexts();
        QVERIFY2(told.last().startsWith(restoring ? QStringLiteral("数据库已恢复")
                                                  : QStringLiteral("数据库已备份到")),
                 qPrintable(told.last()));
        // The restore replaces the database: its wait line is modal; the backup's is not.
        QCOMPARE(modal, restoring);
        if (restoring) {
            QVERIFY(heldBack);
            QVERIFY(CurrentDb().isOpen());
            QCOMPARE(cars(), 1);
        } else {
            QCOMPARE(QDir(stick.path()).entryList(QDir::Files).size(), 1);
        }
    }

    // A backup into a folder stops at 取消 in the status bar, and when the program is closed
    // meanwhile; either way nothing of it stays in the folder.
    void backupToFolderStopsCleanly_data() {
        QTest::addColumn<bool>("byClosing");
        QTest::newRow("取消") << false;
        QTest::newRow("closing the window") << true;
    }
    void backupToFolderStopsCleanly() {
        QFETCH(bool, byClosing);
        addBallast();
        QTemporaryDir stick;
        m_picked = stick.path();
        m_window->show();
        trigger("mnuBackup");
        QVERIFY(BackgroundBackup::running());
        if (byClosing) {
            QVERIFY(m_window->close());
            QVERIFY(!BackgroundBackup::running());
            QVERIFY(DialogSeam::shownTexts().isEmpty());
        } else {
            m_window->statusBar()
                ->findChild<QPushButton*>(QStringLiteral("cmdCancelBackup"))
                ->click();
            QTRY_VERIFY(!BackgroundBackup::running());
            QCOMPARE(DialogSeam::shownTexts(), QStringList{"备份已取消,没有留下文件。"});
        }
        QCOMPARE(QDir(stick.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
    }

    void restoreShowsTheBackupAsksAndReconnects() {
        const Result<QString> copy = DatabaseBackup(m_db->settings().database).backupNow();
        QVERIFY_RESULT(copy);
        m_db->addCar(QStringLiteral("京A2"));
        m_window->showList(QStringLiteral("frm汽车Manage"));
        m_picked = *copy;

        DialogSeam::queueAnswer(msgstyle::kNo);
        trigger("mnuRestore");
        QCOMPARE(cars(), 2);
        QCOMPARE(m_window->mdiArea()->subWindowList().size(), 1);

        DialogSeam::clear();
        DialogSeam::queueAnswer(msgstyle::kYes);
        trigger("mnuRestore");
        const QList<DialogSeam::Shown> shown = DialogSeam::shown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].style, msgstyle::kQuestion | msgstyle::kDefaultNo);
        QVERIFY2(shown[0].text.contains(QStringLiteral("车辆 1 辆,客户 0 位,租赁合同 0 份")),
                 qPrintable(shown[0].text));
        QVERIFY(shown[0].text.contains(
            DatabaseBackup::madeAt(*copy).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
        QVERIFY(shown[1].text.startsWith(QStringLiteral("数据库已恢复")));
        QVERIFY(CurrentDb().isOpen());
        QCOMPARE(cars(), 1);
        QTRY_COMPARE(m_window->mdiArea()->subWindowList().size(), 0);
        QCOMPARE(QDir(backupFolder()).entryList({QStringLiteral("*before-restore.sqlite")}).size(),
                 1);
    }

    // A copy made by an earlier version is brought up to date when the program reconnects, so
    // the next write finds every table it needs.
    void restoreOfAnOlderBackupIsUpgraded() {
        const Result<QString> copy = DatabaseBackup(m_db->settings().database).backupNow();
        QVERIFY_RESULT(copy);
        {
            ConnectionSettings old = m_db->settings();
            old.database = *copy;
            Database backup(old);
            QVERIFY_RESULT(backup.open());
            // As the version before the papers' step left it.
            const QString removed = testsupport::removePapersStep(backup);
            QVERIFY2(removed.isEmpty(), qPrintable(removed));
            QVERIFY_RESULT(backup.ExeSql(QStringLiteral("update {数据库版本} set {版本} = 6")));
            backup.close();
        }
        m_picked = *copy;
        DialogSeam::queueAnswer(msgstyle::kYes);
        trigger("mnuRestore");
        const QStringList told = DialogSeam::shownTexts();
        QCOMPARE(told.size(), 2);
        QVERIFY2(told[1].startsWith(QStringLiteral("数据库已恢复")) &&
                     !told[1].contains(QStringLiteral("未能记入操作日志")),
                 qPrintable(told[1]));
        QCOMPARE(
            CurrentDb().GetFirstValue(QStringLiteral("select {版本} from {数据库版本}")).text(),
            QString::number(schema::kSchemaVersion));
        QVERIFY(
            !CurrentDb().GetFirstValue(QStringLiteral("select count(*) from {预订信息}")).failed());
        QCOMPARE(CurrentDb()
                     .GetFirstValue(QStringLiteral("select count(*) from {操作日志}"))
                     .number()
                     .value_or(-1),
                 1.0);
    }

    // The check and the restore each stop at 取消 or when their wait line is closed; the
    // database stays as it was, and nothing is left behind.
    void restoreCancelledWhileItWaits_data() {
        QTest::addColumn<QString>("phase");
        QTest::addColumn<bool>("byClosing");
        QTest::newRow("check, 取消") << QStringLiteral("正在检查备份文件…") << false;
        QTest::newRow("check, closed") << QStringLiteral("正在检查备份文件…") << true;
        QTest::newRow("restore, 取消") << QStringLiteral("正在恢复数据库…") << false;
        QTest::newRow("restore, closed") << QStringLiteral("正在恢复数据库…") << true;
    }
    void restoreCancelledWhileItWaits() {
        QFETCH(QString, phase);
        QFETCH(bool, byClosing);
        addBallast();  // enough pages that each step takes a while
        QTemporaryDir stick;
        const Result<QString> copy =
            DatabaseBackup(m_db->settings().database).backupTo(stick.path());
        QVERIFY_RESULT(copy);
        m_db->addCar(QStringLiteral("京A2"));
        m_picked = *copy;
        DialogSeam::queueAnswer(msgstyle::kYes);

        bool asked = false;
        QTimer clock;
        connect(&clock, &QTimer::timeout, this, [&] {
            auto* line = m_window->findChild<QProgressDialog*>(QStringLiteral("backupProgress"));
            if (asked || !line || !line->isVisible() || line->labelText() != phase) return;
            asked = true;
            if (byClosing) {
                line->close();
            } else {
                QPushButton* cancel = line->findChild<QPushButton*>();
                QVERIFY(cancel && cancel->text() == QStringLiteral("取消"));
                cancel->click();
            }
        });
        clock.start(1);
        trigger("mnuRestore");
        clock.stop();

        QVERIFY2(asked, qPrintable(DialogSeam::shownTexts().join(QStringLiteral(" | "))));
        QCOMPARE(DialogSeam::shownTexts().last(), QStringLiteral("恢复已取消,数据库没有改变。"));
        QVERIFY(CurrentDb().isOpen());
        QCOMPARE(cars(), 2);
        QCOMPARE(QDir(backupFolder())
                     .entryList({QStringLiteral("restore-*"), QStringLiteral("*before-restore*")},
                                QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // The first login of a start removes what a restore killed in the middle left, also when
    // no copy is due.
    void loginRemovesWhatAKilledRestoreLeft() {
        QVERIFY_RESULT(DatabaseBackup(m_db->settings().database).backupNow());
        const QString left = QDir(backupFolder()).filePath(QStringLiteral("restore-k1LLed"));
        QVERIFY(QDir().mkpath(left));
        QFile copy(QDir(left).filePath(QStringLiteral("backup.sqlite")));
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write(QByteArray(4096, 'x'));
        copy.close();
        QVERIFY(!BackupCommands::backupAtLogin());
        QVERIFY(!QFileInfo::exists(left));
    }

    void restoreRefusesDamagedFileAndStrangers() {
        QTemporaryDir stick;
        m_picked = QDir(stick.path()).filePath(QStringLiteral("carrental-20260301-080000.sqlite"));
        QFile file(m_picked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a database");
        file.close();
        trigger("mnuRestore");
        QCOMPARE(DialogSeam::shownTexts(),
                 QStringList{QStringLiteral("所选文件不是本系统的数据库备份。")});
        QCOMPARE(cars(), 1);

        DialogSeam::clear();
        m_picks.clear();
        setLoginActor(Actor{QString(), Role::Manager});
        trigger("mnuRestore");
        QVERIFY(m_picks.isEmpty());
        QCOMPARE(DialogSeam::shownTexts(),
                 QStringList{QStringLiteral("只有登录的管理员才能恢复数据库!")});
    }

    // The file dialog shows each column of a backup whole: its size, its type, its date.
    void fileDialogColumnsFitTheirContents_data() {
        QTest::addColumn<int>("pick");
        QTest::newRow("backup to restore") << int(BackupPaths::Pick::BackupFile);
        QTest::newRow("folder to back up to") << int(BackupPaths::Pick::BackupFolder);
    }
    void fileDialogColumnsFitTheirContents() {
        QFETCH(int, pick);
        QTemporaryDir stick;
        const Result<QString> copy =
            DatabaseBackup(m_db->settings().database).backupTo(stick.path());
        QVERIFY_RESULT(copy);
        QVERIFY(QDir(stick.path()).mkdir(QStringLiteral("carrental-archive-2026")));
        BackupPaths::setChooser({});
        QStringList cut;
        bool seen = false;
        testsupport::whenModalShown([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            auto* view = modal->findChild<QTreeView*>(QStringLiteral("treeView"));
            if (dialog && view) {
                const QString row = pick == int(BackupPaths::Pick::BackupFile)
                                        ? QFileInfo(*copy).fileName()
                                        : QStringLiteral("carrental-archive-2026");
                QAbstractItemModel* model = view->model();
                auto rowOf = [&]() -> int {
                    for (int r = 0; r < model->rowCount(view->rootIndex()); ++r)
                        if (model->index(r, 0, view->rootIndex()).data().toString() == row)
                            return r;
                    return -1;
                };
                seen = QTest::qWaitFor([&] { return rowOf() >= 0; });
                QTest::qWait(50);
                QHeaderView* header = view->header();
                QStyleOptionViewItem option;
                option.initFrom(view);
                option.features |= QStyleOptionViewItem::HasDisplay;
                for (int c = 0; seen && c < header->count(); ++c) {
                    if (header->isSectionHidden(c)) continue;
                    const QModelIndex cell = model->index(rowOf(), c, view->rootIndex());
                    const int needed = view->itemDelegate()->sizeHint(option, cell).width();
                    if (header->sectionSize(c) < needed)
                        cut << QStringLiteral("%1 “%2”: %3 < %4")
                                   .arg(model->headerData(c, Qt::Horizontal).toString(),
                                        cell.data().toString())
                                   .arg(header->sectionSize(c))
                                   .arg(needed);
                }
                if (header->length() > view->viewport()->width())
                    cut << QStringLiteral("columns %1 wide in a view %2 wide")
                               .arg(header->length())
                               .arg(view->viewport()->width());
            }
            if (dialog) dialog->reject();
        });
        const QString chosen =
            BackupPaths::choose(m_window.get(), BackupPaths::Pick(pick), stick.path());
        BackupPaths::setChooser([this](BackupPaths::Pick p, const QString&) {
            m_picks << p;
            return m_picked;
        });
        QVERIFY(chosen.isEmpty());
        QVERIFY(seen);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    }

    void serverBackendShowsTheServersOwnCommands() {
        ConnectionSettings server;
        server.backend = ConnectionSettings::Backend::Postgres;
        server.server = QStringLiteral("db.shop");
        server.database = QStringLiteral("carrental");
        setCurrentDb(std::make_unique<Database>(server));
        for (const char* action : {"mnuBackup", "mnuRestore"}) {
            DialogSeam::clear();
            trigger(action);
            QCOMPARE(DialogSeam::shown().size(), 1);
            QVERIFY(DialogSeam::shownTexts().first().contains(
                QStringLiteral("pg_dump -h \"db.shop\"")));
        }
        QVERIFY(m_picks.isEmpty());
    }

    void automaticBackupOncePerDayAndAfterChanges() {
        QThread* worker = BackupCommands::backupAtLogin();
        QVERIFY(worker);
        BackupCommands::waitForBackgroundBackup();
        QVERIFY(!BackupCommands::backupAtLogin());  // today's copy is there
        BackupCommands::backupAtExit();             // and nothing changed since
        QCOMPARE(BackupFolder(m_db->settings().database).copies().size(), 1);
        QVERIFY(DialogSeam::shown().isEmpty());

        // Closing the main window after a change takes the day's last copy.
        QVERIFY_RESULT(MasterTable(CurrentDb(), QStringLiteral("车辆信息"))
                           .insert(testsupport::kManager, {QStringLiteral("车牌号码")},
                                   {QStringLiteral("京A2")}));
        m_window->show();
        QVERIFY(m_window->close());
        const QList<QDateTime> copies = BackupFolder(m_db->settings().database).copies();
        QCOMPARE(copies.size(), 1);
        const Result<sqlitecopy::Contents> last =
            sqlitecopy::inspect(BackupFolder(m_db->settings().database).filePath(copies.last()));
        QVERIFY_RESULT(last);
        QCOMPARE(last->cars, 2);

        // A folder that cannot be made: one message, and work goes on.
        QVERIFY(QDir(backupFolder()).removeRecursively());
        QFile blocker(backupFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        m_db->addCar(QStringLiteral("京A3"));
        BackupCommands::backupAtExit();
        QCOMPARE(DialogSeam::shown().size(), 1);
        QVERIFY(DialogSeam::shownTexts().first().startsWith(QStringLiteral("自动备份未能完成")));
        QCOMPARE(cars(), 3);

        // The login's copy fails on its worker: the clerk hears it once, on the window's thread.
        DialogSeam::clear();
        QVERIFY(BackupCommands::backupAtLogin());
        BackupCommands::waitForBackgroundBackup();
        QCOMPARE(DialogSeam::shown().size(), 1);
        QVERIFY(DialogSeam::shownTexts().first().startsWith(QStringLiteral("自动备份未能完成")));
    }
};

QTEST_MAIN(TestBackupCommands)
#include "TestBackupCommands.moc"

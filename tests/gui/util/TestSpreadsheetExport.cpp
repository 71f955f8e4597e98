#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <memory>
#include <thread>

#include "lists/storage/TableSnapshot.h"
#include "lists/export/XlsxWriter.h"
#include "gui/support/GuiTestSupport.h"
#include "gui/util/Dialogs.h"
#include "gui/util/SpreadsheetExport.h"
#include "support/WorkbookReader.h"

using namespace workbook;

class TestSpreadsheetExport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::initGuiEnvironment(); }

    void init() {
        DialogSeam::clear();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_opened.clear();
        m_openSucceeds = true;
        ExportSeam::setOutputDirectory(m_dir->path());
        ExportSeam::setOpener([this](const QString& path) {
            m_opened << path;
            return m_openSucceeds;
        });
        m_list = std::make_unique<QWidget>();
        m_list->show();
    }

    void cleanup() {
        m_list.reset();
        ExportSeam::setOutputDirectory(QString());
        ExportSeam::setOpener({});
        ExportSeam::setOpenCommand(QString());
    }

    void exportFilePathIsFresh_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("expected");
        QTest::newRow("free") << "frm车辆Manage" << QStringList{}
                              << "frm车辆Manage-20080506-134507.xlsx";
        QTest::newRow("taken once")
            << "frm车辆Manage" << QStringList{"frm车辆Manage-20080506-134507.xlsx"}
            << "frm车辆Manage-20080506-134507-2.xlsx";
        QTest::newRow("taken twice") << "frm车辆Manage"
                                     << QStringList{"frm车辆Manage-20080506-134507.xlsx",
                                                    "frm车辆Manage-20080506-134507-2.xlsx"}
                                     << "frm车辆Manage-20080506-134507-3.xlsx";
        QTest::newRow("unsafe characters")
            << " a/b:c*? " << QStringList{} << "a_b_c__-20080506-134507.xlsx";
        QTest::newRow("no name") << "" << QStringList{} << "导出-20080506-134507.xlsx";
    }

    void exportFilePathIsFresh() {
        QFETCH(QString, screen);
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        for (const QString& name : existing) {
            QFile file(m_dir->filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QDateTime when(QDate(2008, 5, 6), QTime(13, 45, 7));
        QCOMPARE(exportFilePath(m_dir->path(), screen, when), m_dir->filePath(expected));
    }

    void answeringNoStartsNothing() {
        DialogSeam::queueAnswer(msgstyle::kNo);
        askAndExport(m_list.get(), std::make_shared<CountingSnapshot>(3), "frm车辆Manage");
        QCOMPARE(DialogSeam::shown().size(), 1);
        QCOMPARE(DialogSeam::shown().at(0).text, QString("是否打印?"));
        QCOMPARE(DialogSeam::shown().at(0).style, msgstyle::kQuestion);
        QVERIFY(!m_list->findChild<QProgressDialog*>());
        QVERIFY(entries(m_dir->path()).isEmpty());
        QVERIFY(m_opened.isEmpty());
    }

    void answeringYesWritesAndOpensNewFile() {
        DialogSeam::queueAnswer(msgstyle::kYes);
        askAndExport(m_list.get(), std::make_shared<CountingSnapshot>(3), "frm车辆Manage");
        QVERIFY(QTest::qWaitFor([this] { return !m_opened.isEmpty(); }, 60000));
        QCOMPARE(m_opened.size(), 1);
        const QFileInfo file(m_opened.at(0));
        QCOMPARE(file.absolutePath(), QDir(m_dir->path()).absolutePath());
        QVERIFY2(QRegularExpression("^frm车辆Manage-\\d{8}-\\d{6}\\.xlsx$")
                     .match(file.fileName())
                     .hasMatch(),
                 qPrintable(file.fileName()));
        QCOMPARE(entries(m_dir->path()), QStringList{file.fileName()});
        QCOMPARE(readBack(file.filePath()).at(0).toObject()["count"].toInt(), 4);
        QCOMPARE(DialogSeam::shownTexts(), QStringList{"是否打印?"});
    }

    void emptyListDoesNothing() {
        ExportToExcel(m_list.get(), std::make_shared<CountingSnapshot>(0), "frm车辆Manage");
        ExportToExcel(m_list.get(), nullptr, "frm车辆Manage");
        QVERIFY(DialogSeam::shown().isEmpty());
        QVERIFY(!m_list->findChild<QProgressDialog*>());
        QVERIFY(entries(m_dir->path()).isEmpty());
        QVERIFY(m_opened.isEmpty());
    }

    // The export is held mid-way until the progress dialog shows, then cancelled from it.
    void cancelLeavesNoFile() {
        auto rows = std::make_shared<CountingSnapshot>(20000, 10);
        const auto release = qScopeGuard([rows] { rows->openGate(); });
        ExportToExcel(m_list.get(), rows, "frm车辆Manage");

        QProgressDialog* dialog = nullptr;
        QVERIFY(QTest::qWaitFor(
            [&] {
                dialog = m_list->findChild<QProgressDialog*>("prgExport");
                return dialog && dialog->isVisible();
            },
            10000));
        QPushButton* cancel = dialog->findChild<QPushButton*>();
        QVERIFY(cancel);
        cancel->click();
        rows->openGate();

        QVERIFY(QTest::qWaitFor([] { return !DialogSeam::shown().isEmpty(); }, 60000));
        QCOMPARE(DialogSeam::shownTexts(), QStringList{"导出已取消,没有保存文件。"});
        QVERIFY(QTest::qWaitFor([this] { return !m_list->findChild<QProgressDialog*>(); }));
        QVERIFY(entries(m_dir->path()).isEmpty());
        QVERIFY(m_opened.isEmpty());
    }

    void unwritableDirectoryReportsWhy() {
        QFile blocker(m_dir->filePath("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        ExportSeam::setOutputDirectory(blocker.fileName());

        ExportToExcel(m_list.get(), std::make_shared<CountingSnapshot>(3), "frm车辆Manage");
        QVERIFY(QTest::qWaitFor([] { return !DialogSeam::shown().isEmpty(); }, 60000));
        const QString message = DialogSeam::shownTexts().join('\n');
        QVERIFY2(message.startsWith("导出失败,没有保存文件"), qPrintable(message));
        QVERIFY2(message.contains(QDir::toNativeSeparators(blocker.fileName())),
                 qPrintable(message));
        QCOMPARE(entries(m_dir->path()), QStringList{"blocker"});
        QVERIFY(m_opened.isEmpty());
    }

    void openerFailureTellsWhereTheFileIs() {
        m_openSucceeds = false;
        ExportToExcel(m_list.get(), std::make_shared<CountingSnapshot>(3), "frm车辆Manage");
        QVERIFY(QTest::qWaitFor([] { return !DialogSeam::shown().isEmpty(); }, 60000));
        QCOMPARE(m_opened.size(), 1);
        const QString message = DialogSeam::shownTexts().join('\n');
        QVERIFY2(message.contains(QDir::toNativeSeparators(m_opened.at(0))), qPrintable(message));
        QVERIFY(QFileInfo::exists(m_opened.at(0)));
    }

    // The desktop's opener is a command whose exit status alone says whether a program took the
    // file: a stand-in logs what it is given and ends as told.
    void desktopOpenerIsJudgedByItsExitStatus_data() {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("opened");  // files and folders given to the command
        QTest::newRow("opened") << 0 << int(msgstyle::kOk) << 1;
        QTest::newRow("no program, message only") << 3 << int(msgstyle::kOk) << 1;
        QTest::newRow("no program, folder opened") << 3 << int(msgstyle::kYes) << 2;
    }

    void desktopOpenerIsJudgedByItsExitStatus() {
        QFETCH(int, exitCode);
        QFETCH(int, answer);
        QFETCH(int, opened);
        const QString log = m_dir->filePath(QStringLiteral("opened.log"));
        const QString command = m_dir->filePath(QStringLiteral("opener.sh"));
        QFile script(command);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\nexit %2\n")
                         .arg(log)
                         .arg(exitCode)
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ExportSeam::setOpener({});
        ExportSeam::setOpenCommand(command);
        DialogSeam::queueAnswer(answer);

        ExportToExcel(m_list.get(), std::make_shared<CountingSnapshot>(3), "frm车辆Manage");
        auto logged = [&] {
            QFile f(log);
            if (!f.open(QIODevice::ReadOnly)) return QStringList();
            return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        };
        QTRY_COMPARE_WITH_TIMEOUT(logged().size(), opened, 60000);
        const QString file = logged().at(0);
        QVERIFY(file.endsWith(QStringLiteral(".xlsx")) && QFileInfo::exists(file));
        if (exitCode == 0) {
            QTest::qWait(200);
            QCOMPARE(DialogSeam::shownTexts(), QStringList{});
            return;
        }
        QTRY_COMPARE(DialogSeam::shown().size(), 1);
        const DialogSeam::Shown told = DialogSeam::shown().at(0);
        QCOMPARE(told.text, QStringLiteral("表格已保存,但无法用默认程序打开。文件位置:\n") +
                                QDir::toNativeSeparators(file));
        QCOMPARE(told.offered, QStringLiteral("打开所在文件夹(&O)"));
        if (opened == 2) QCOMPARE(logged().at(1), QFileInfo(file).absolutePath());
    }

    // Without a downloads folder the file goes to a folder of this run that only its owner may
    // enter, never straight into the shared temporary directory.
    void withoutDownloadsTheExportIsPrivate() {
        ExportSeam::setOutputDirectory(QString());
        QVERIFY(!QFileInfo::exists(QDir::home().filePath("Downloads")));
        ExportToExcel(m_list.get(), std::make_shared<CountingSnapshot>(3), "frm车辆Manage");
        QVERIFY(QTest::qWaitFor([this] { return !m_opened.isEmpty(); }, 60000));
        const QFileInfo file(m_opened.at(0));
        QVERIFY(file.absolutePath() != QDir(QDir::tempPath()).absolutePath());
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(file.absolutePath()).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), 0700);
        QCOMPARE(st.st_uid, ::geteuid());
        QCOMPARE(file.absolutePath(), QFileInfo(exportDirectory()).absoluteFilePath());
        // The run's folder goes with its file: the temporary directory keeps nothing of a test.
        QVERIFY(QFile::remove(file.filePath()));
        QVERIFY(QDir().rmdir(file.absolutePath()));
    }

    // A link planted at the name, even one that points nowhere yet, is never written through:
    // the next free name is taken, and a write aimed at the link itself fails.
    void plantedLinkIsNeitherFollowedNorReplaced() {
        const QDateTime when(QDate(2008, 5, 6), QTime(13, 45, 7));
        const QString first = exportFilePath(m_dir->path(), "frm车辆Manage", when);
        const QString victim = m_dir->filePath("elsewhere/victim.xlsx");
        QVERIFY(QFile::link(victim, first));
        QCOMPARE(exportFilePath(m_dir->path(), "frm车辆Manage", when),
                 m_dir->filePath("frm车辆Manage-20080506-134507-2.xlsx"));

        QVERIFY(QDir().mkpath(m_dir->filePath("elsewhere")));
        const Result<> refused = writeXlsx(CountingSnapshot(3), first, {});
        QVERIFY(!refused);
        const QString error = refused.failure().text;
        QVERIFY2(error.contains(QDir::toNativeSeparators(first)), qPrintable(error));
        QVERIFY(!QFileInfo::exists(victim));
        QVERIFY(QFileInfo(first).isSymLink());
        QCOMPARE(entries(m_dir->path()).size(), 2);  // the link and the folder: no part left

        // Planted while the export is being written: the finished file does not replace it.
        const QString second = m_dir->filePath("frm车辆Manage-20080506-134507-2.xlsx");
        CountingSnapshot rows(3, 1);
        Result<> written;
        std::thread writer([&] { written = writeXlsx(rows, second, {}); });
        QVERIFY(QTest::qWaitFor([this] { return entries(m_dir->path()).size() == 3; }, 10000));
        QVERIFY(QFile::link(victim, second));
        rows.openGate();
        writer.join();
        QVERIFY(!written);
        QVERIFY2(written.failure().text.contains(QDir::toNativeSeparators(second)),
                 qPrintable(written.failure().text));
        QVERIFY(!QFileInfo::exists(victim));
        QVERIFY(QFileInfo(second).isSymLink());
        QCOMPARE(entries(m_dir->path()).size(), 3);
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QWidget> m_list;
    QStringList m_opened;
    bool m_openSucceeds = true;
};

QTEST_MAIN(TestSpreadsheetExport)
#include "TestSpreadsheetExport.moc"

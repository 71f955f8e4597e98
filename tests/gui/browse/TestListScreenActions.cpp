#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "ListScreenFixture.h"
#include "lists/ListModel.h"
#include "data/Database.h"
#include "gui/browse/BrowseScreens.h"
#include "gui/browse/ListScreen.h"
#include "gui/support/GuiTestSupport.h"
#include "gui/util/Dialogs.h"
#include "gui/util/RecordCondition.h"
#include "gui/util/ScreenRegistry.h"
#include "gui/util/SpreadsheetExport.h"
#include "gui/util/WindowHelpers.h"
#include "support/TestDatabase.h"

using namespace listtest;

class TestListScreenActions : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    qint64 m_car2 = 0;

    static std::unique_ptr<ListScreen> open(const QString& name) { return openList(name); }

private slots:
    void initTestCase() {
        testsupport::initGuiEnvironment();
        registerBrowseScreens();
    }

    void init() {
        DialogSeam::clear();
        m_db = std::make_unique<TestDatabase>();
        m_car2 = seedLists(*m_db);
    }

    void cleanup() {
        ExportSeam::setOutputDirectory({});
        ExportSeam::setOpener({});
        m_db.reset();
    }

    void doubleClickOpensTheEditorAndReloads() {
        auto probe = std::make_shared<EditorProbe>();
        registerProbe(QStringLiteral("frm汽车Edit"), probe);
        auto s = open(QStringLiteral("frm汽车Manage"));
        auto* chooser = child<QComboBox>(*s, "Combo1");
        chooser->setEditText(QStringLiteral("汽车状态"));
        child<QLineEdit>(*s, "Text1")->setText(QStringLiteral("维修"));
        child<QPushButton>(*s, "cmdFilter")->click();
        QCOMPARE(s->model()->rowCount(), 1);

        probe->whileOpen = [this] {
            m_db->exec(QStringLiteral("update {车辆信息} set {汽车状态} = ? where {ID} = ?"),
                       {QStringLiteral("正常"), m_car2});
        };
        doubleClickCell(s->grid(), 0, 3);
        QCOMPARE(probe->opened, 1);
        QVERIFY(probe->wasModal);
        QCOMPARE(probe->id, std::optional<qint64>(m_car2));
        QCOMPARE(probe->tag, QStringLiteral(" ID=%1").arg(m_car2));
        QCOMPARE(probe->title, QStringLiteral("当前编辑记录  ID=%1").arg(m_car2));
        // Reloaded: the whole table, unfiltered, with the editor's change.
        QVERIFY(waitLoaded(*s));
        QCOMPARE(s->model()->rowCount(), 3);
        QCOMPARE(columnTexts(*s, QStringLiteral("汽车状态")),
                 QStringList(3, QStringLiteral("正常")));

        // After a sort the row's own key is handed over; an editor that deletes itself is fine.
        probe->whileOpen = nullptr;
        probe->deleteOnClose = true;
        clickHeader(s->grid(), 0);
        clickHeader(s->grid(), 0);  // descending: the last car first
        const qint64 last =
            m_db->scalar(QStringLiteral("select max({ID}) from {车辆信息}")).toLongLong();
        doubleClickCell(s->grid(), 0, 1);
        QCOMPARE(probe->opened, 2);
        QCOMPARE(probe->id, std::optional<qint64>(last));
        QVERIFY(waitLoaded(*s));
        QCOMPARE(s->model()->rowCount(), 3);
    }

    void doubleClickGuards() {
        auto probe = std::make_shared<EditorProbe>();
        registerProbe(QStringLiteral("frm汽车Edit"), probe);
        registerProbe(QStringLiteral("frm租车Edit"), probe);
        auto s = open(QStringLiteral("frm汽车Manage"));
        s->DG_DblClick();  // no current row yet
        doubleClickCell(s->grid(), 1, 0);
        QCOMPARE(probe->opened, 0);

        m_db->exec(QStringLiteral("update {汽车租赁信息} set {合同状态} = ?"),
                   {QStringLiteral("归还")});
        auto empty = open(QStringLiteral("frm租车Manage"));
        QCOMPARE(empty->model()->rowCount(), 0);
        QCOMPARE(chooserItems(child<QComboBox>(*empty, "Combo1")).size(), 11);
        QTest::mouseClick(empty->grid()->viewport(), Qt::LeftButton, {}, QPoint(50, 10));
        QTest::mouseDClick(empty->grid()->viewport(), Qt::LeftButton, {}, QPoint(50, 10));
        empty->DG_DblClick();
        QCOMPARE(probe->opened, 0);
    }

    void queryScreenIgnoresDoubleClicks() {
        auto probe = std::make_shared<EditorProbe>();
        for (const char* editor : {"frm汽车Edit", "frm租车Edit", "frm还车", ""})
            registerProbe(QString::fromUtf8(editor), probe);
        auto s = open(QStringLiteral("frmFind"));
        doubleClickCell(s->grid(), 0, 2);
        s->DG_DblClick();
        QCOMPARE(probe->opened, 0);
        QCOMPARE(s->model()->rowCount(), 3);
        QVERIFY(DialogSeam::shownTexts().isEmpty());
    }

    void printExportsWhatTheGridShows() {
        QTemporaryDir out;
        ExportSeam::setOutputDirectory(out.path());
        QStringList opened;
        ExportSeam::setOpener([&](const QString& path) {
            opened << path;
            return true;
        });
        auto s = open(QStringLiteral("frm汽车Manage"));
        child<QComboBox>(*s, "Combo1")->setEditText(QStringLiteral("车牌号码"));
        child<QLineEdit>(*s, "Text1")->setText(QStringLiteral("A"));
        child<QPushButton>(*s, "cmdFilter")->click();
        clickHeader(s->grid(), 0);
        clickHeader(s->grid(), 0);

        DialogSeam::queueAnswer(msgstyle::kNo);
        child<QPushButton>(*s, "cmdPrint")->click();
        QCOMPARE(DialogSeam::shownTexts(), QStringList{"是否打印?"});
        QCOMPARE(DialogSeam::shown().first().style, msgstyle::kQuestion);
        QTest::qWait(50);
        QVERIFY(opened.isEmpty());
        QVERIFY(QDir(out.path()).isEmpty());

        DialogSeam::clear();
        DialogSeam::queueAnswer(msgstyle::kYes);
        child<QPushButton>(*s, "cmdPrint")->click();
        QTRY_COMPARE(opened.size(), 1);
        QVERIFY(QFileInfo(opened.first()).fileName().startsWith(QStringLiteral("车辆信息管理")));
        // The filtered rows in the grid's order, read from the sheet itself.
        QProcess unzip;
        unzip.start(QStringLiteral("python3"),
                    {QStringLiteral("-c"),
                     QStringLiteral("import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile("
                                    "sys.argv[1]).read('xl/worksheets/sheet1.xml'))"),
                     opened.first()});
        if (!unzip.waitForStarted(30000)) QSKIP("no python3 to read the sheet back");
        QVERIFY(unzip.waitForFinished(30000));
        const QString sheet = QString::fromUtf8(unzip.readAllStandardOutput());
        const qsizetype a3 = sheet.indexOf(QStringLiteral("京A00003"));
        const qsizetype a1 = sheet.indexOf(QStringLiteral("京A00001"));
        QVERIFY2(a3 > 0 && a1 > a3, qPrintable(sheet.left(300)));
        QVERIFY(!sheet.contains(QStringLiteral("京B00002")));
        QCOMPARE(s->model()->rowCount(), 2);
    }
};

QTEST_MAIN(TestListScreenActions)
#include "TestListScreenActions.moc"

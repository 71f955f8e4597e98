#include <QApplication>
#include <QTest>

#include "../browse/ListScreenFixture.h"
#include "audit/AuditLog.h"
#include "data/Database.h"
#include "gui/browse/BrowseScreens.h"
#include "gui/support/GuiTestSupport.h"
#include "gui/util/ScreenNames.h"
#include "master/MasterTable.h"
#include "shell/Session.h"
#include "support/TestSupport.h"
#include "support/VerifyResult.h"

using namespace listtest;

class TestAuditList : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        testsupport::initGuiEnvironment();
        registerBrowseScreens();
    }

    void newestFirstAndReadOnly() {
        TestDatabase db;
        setLoginActor(Actor{QStringLiteral("admin"), Role::Manager});
        MasterTable cars(db.db(), QStringLiteral("车辆信息"));
        QVERIFY_RESULT(cars.insert(testsupport::kManager, {QStringLiteral("车牌号码")},
                                   {QStringLiteral("京A1")}));
        const qint64 id = db.scalar(QStringLiteral("select {ID} from {车辆信息}")).toLongLong();
        QVERIFY_RESULT(cars.update(testsupport::kManager, id, {QStringLiteral("车牌号码")},
                                   {QStringLiteral("京A2")}));
        QVERIFY_RESULT(cars.remove(testsupport::kManager, id));

        auto screen = openList(screens::kAuditList);
        QVERIFY(screen);
        QCOMPARE(screen->windowTitle(), QStringLiteral("操作日志"));
        QCOMPARE(headers(*screen), (QStringList{"ID", "时间", "管理员", "柜台", "操作", "数据表",
                                                "记录ID", "变更内容"}));
        QCOMPARE(columnTexts(*screen, QStringLiteral("操作")),
                 (QStringList{"删除", "修改", "新增"}));
        QCOMPARE(columnTexts(*screen, QStringLiteral("数据表")),
                 (QStringList{"车辆信息", "车辆信息", "车辆信息"}));

        // Nothing edits the trail: a double-click opens no window.
        auto* grid = child<QTableView>(*screen, "DG");
        doubleClickCell(grid, 0, 4);
        QTest::qWait(50);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }
};

QTEST_MAIN(TestAuditList)
#include "TestAuditList.moc"

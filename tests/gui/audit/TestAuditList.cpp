#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "../browse/ListScreenFixture.h"
#include "audit/AuditLog.h"
#include "lists/storage/TableSnapshot.h"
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

    // The trail reads as Chinese in the grid; the export keeps the JSON it stores.
    void changesReadAsChinese() {
        TestDatabase db;
        setLoginActor(Actor{QStringLiteral("admin"), Role::Manager});
        MasterTable cars(db.db(), QStringLiteral("车辆信息"));
        QVERIFY_RESULT(cars.insert(
            testsupport::kManager,
            {QStringLiteral("车牌号码"), QStringLiteral("日租金"), QStringLiteral("车辆颜色")},
            {QStringLiteral("京A1"), 200.0, QStringLiteral("白")}));
        const qint64 id = db.scalar(QStringLiteral("select {ID} from {车辆信息}")).toLongLong();
        QVERIFY_RESULT(cars.update(testsupport::kManager, id,
                                   {QStringLiteral("日租金"), QStringLiteral("车辆颜色")},
                                   {250.0, QStringLiteral("黑")}));

        auto screen = openList(screens::kAuditList);
        QVERIFY(screen);
        const QString shown = QStringLiteral("日租金: 200.00 → 250.00; 车辆颜色: 白 → 黑");
        QCOMPARE(columnTexts(*screen, QStringLiteral("变更内容")).first(), shown);
        const int c = screen->model()->columnIndex(QStringLiteral("变更内容"));
        QCOMPARE(screen->model()->data(screen->model()->index(0, c), Qt::ToolTipRole).toString(),
                 shown);

        const auto exported = screen->model()->snapshot();
        const QJsonObject stored =
            QJsonDocument::fromJson(exported->value(0, c).toString().toUtf8()).object();
        QCOMPARE(stored.value(QStringLiteral("日租金")).toObject().value(QStringLiteral("new")),
                 QJsonValue(250.0));
    }
};

QTEST_MAIN(TestAuditList)
#include "TestAuditList.moc"

#include <QTest>
#include <functional>

#include "EditorDriver.h"
#include "data/Database.h"
#include "gui/master/AdminEditor.h"
#include "gui/master/CarEditor.h"
#include "gui/master/CustomerEditor.h"
#include "gui/master/MemberTypeEditor.h"
#include "gui/support/GuiTestSupport.h"
#include "gui/util/Dialogs.h"
#include "rental/RentalFixture.h"
#include "support/TestDatabase.h"
#include "util/PasswordHash.h"

using namespace editordriver;

namespace {

const QString kChanged = QStringLiteral("该记录已被其他柜台修改,请关闭后重新打开!");

// One editor as the shared cases see it: how to open it, a stored row to open it on, an input
// the clerk changes, and a column another desk changes meanwhile.
struct EditorCase {
    std::function<std::unique_ptr<MasterEditor>(std::optional<qint64>)> open;
    QString table;
    std::function<qint64(TestDatabase&)> addRow;
    QString firstInput;
    QString clerkInput, clerkColumn, clerkText;
    QString otherColumn;
    QVariant otherValue;
};

template <class Editor>
std::function<std::unique_ptr<MasterEditor>(std::optional<qint64>)> opener() {
    return [](std::optional<qint64> id) -> std::unique_ptr<MasterEditor> {
        return editordriver::open<Editor>(id);
    };
}

const QList<EditorCase>& editorCases() {
    static const QList<EditorCase> cases = {
        {opener<CarEditor>(), QStringLiteral("车辆信息"),
         [](TestDatabase& db) { return db.addCar(QStringLiteral("京A12345")); },
         QStringLiteral("Text2"), QStringLiteral("Text5"), QStringLiteral("车辆颜色"),
         QStringLiteral("红"), QStringLiteral("日租金"), 250},
        {opener<AdminEditor>(), QStringLiteral("管理员信息"),
         [](TestDatabase& db) {
             return db.insert(QStringLiteral("管理员信息"),
                              {{QStringLiteral("名称"), QStringLiteral("王五")},
                               {QStringLiteral("密码"), passwords::hash(QStringLiteral("pw"))}});
         },
         QStringLiteral("Text2"), QStringLiteral("Text2"), QStringLiteral("名称"),
         QStringLiteral("王六"), QStringLiteral("密码"), passwords::hash(QStringLiteral("new"))},
        {opener<MemberTypeEditor>(), QStringLiteral("会员类型信息"),
         [](TestDatabase& db) { return db.addMemberType(QStringLiteral("金卡"), 0.9); },
         QStringLiteral("Text2"), QStringLiteral("Text2"), QStringLiteral("会员类型名称"),
         QStringLiteral("白金卡"), QStringLiteral("打折率"), 0.7},
        {opener<CustomerEditor>(), QStringLiteral("客户信息"),
         [](TestDatabase& db) {
             db.addMemberType(QStringLiteral("金卡"), 0.9);
             return db.addCustomer(QStringLiteral("张三"), QStringLiteral("110101199001011234"),
                                   QStringLiteral("金卡"));
         },
         QStringLiteral("Text2"), QStringLiteral("Text6"), QStringLiteral("电话"),
         QStringLiteral("13900000000"), QStringLiteral("地址"), QStringLiteral("上海")},
    };
    return cases;
}

void addEditorRows() {
    QTest::addColumn<int>("editor");
    const char* names[] = {"car", "administrator", "member type", "customer"};
    for (int i = 0; i < editorCases().size(); ++i) QTest::newRow(names[i]) << i;
}

}  // namespace

// What the four master-data editors share, over each editor's own fields.
class TestMasterEditors : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;

    QVariant stored(const EditorCase& c, qint64 id, const QString& column) {
        return m_db->scalar(
            QStringLiteral("select {%1} from {%2} where {ID} = ?").arg(column, c.table), {id});
    }

private slots:
    void initTestCase() { testsupport::initGuiEnvironment(); }
    void init() { m_db = freshShop(); }
    void cleanup() { m_db.reset(); }

    // The clerk starts typing in the first input, not on "添加(&A)"; after 继续新增 again.
    void focusStartsInTheFirstInput_data() { addEditorRows(); }
    void focusStartsInTheFirstInput() {
        QFETCH(int, editor);
        const EditorCase& c = editorCases().at(editor);
        const qint64 id = c.addRow(*m_db);
        auto edit = c.open(id);
        QCOMPARE(focusedControl(edit.get()), c.firstInput);
        auto add = c.open(std::nullopt);
        QCOMPARE(focusedControl(add.get()), c.firstInput);

        // Edit mode's 添加(&A) stores the loaded row again as a new one (a car needs a new plate).
        if (editor == 0) type(edit.get(), "Text2", "京A99999");
        if (editor == 1) type(edit.get(), "Text3", "pw2");
        button(edit.get(), "cmdAddNew")->setFocus();
        DialogSeam::queueAnswer(msgstyle::kYes);
        edit->cmdAddNew_Click();
        QCOMPARE(DialogSeam::shownTexts(),
                 QStringList{QStringLiteral("新增记录成功,是否继续新增?")});
        QCOMPARE(focusedControl(edit.get()), c.firstInput);
    }

    // Two desks on one row: a save writes what the clerk changed, and nothing at all once
    // another desk has changed the row since it was loaded.
    void twoDesks_data() {
        QTest::addColumn<int>("editor");
        QTest::addColumn<bool>("otherDeskFirst");
        const char* names[] = {"car", "administrator", "member type", "customer"};
        for (int i = 0; i < editorCases().size(); ++i) {
            QTest::addRow("%s, alone", names[i]) << i << false;
            QTest::addRow("%s, after another desk", names[i]) << i << true;
        }
    }
    void twoDesks() {
        QFETCH(int, editor);
        QFETCH(bool, otherDeskFirst);
        const EditorCase& c = editorCases().at(editor);
        const qint64 id = c.addRow(*m_db);
        const QVariant clerkBefore = stored(c, id, c.clerkColumn);
        const QVariant otherBefore = stored(c, id, c.otherColumn);
        auto e = c.open(id);
        if (otherDeskFirst) {
            std::unique_ptr<Database> desk = m_db->openSecondConnection();
            QVERIFY(desk->ExeSql(QStringLiteral("update {%1} set {%2} = ? where {ID} = ?")
                                     .arg(c.table, c.otherColumn),
                                 {c.otherValue, id}));
        }
        type(e.get(), c.clerkInput, c.clerkText);
        e->cmdSave_Click();
        if (otherDeskFirst) {
            QCOMPARE(DialogSeam::shownTexts(), QStringList{kChanged});
            QVERIFY(e->isVisible());
            QCOMPARE(stored(c, id, c.clerkColumn), clerkBefore);
            QCOMPARE(stored(c, id, c.otherColumn).toString(), c.otherValue.toString());
        } else {
            QVERIFY(DialogSeam::shownTexts().isEmpty());
            QVERIFY(!e->isVisible());
            QCOMPARE(stored(c, id, c.clerkColumn).toString(), c.clerkText);
            QCOMPARE(stored(c, id, c.otherColumn), otherBefore);
        }
    }

    // A desk in the middle of its own write holds the row: the save waits as long as the lock
    // timeout allows, then tells the clerk, with nothing written.
    void rowHeldByAnotherDesk() {
        const EditorCase& c = editorCases().at(0);
        const qint64 id = c.addRow(*m_db);
        auto e = c.open(id);
        type(e.get(), c.clerkInput, c.clerkText);
        std::unique_ptr<Database> desk = m_db->openSecondConnection();
        QVERIFY(desk->beginTransaction());
        QVERIFY(desk->ExeSql(QStringLiteral("update {车辆信息} set {车辆描述} = ? where {ID} = ?"),
                             {QStringLiteral("保养中"), id}));
        e->cmdSave_Click();
        QVERIFY(desk->rollback());
        QCOMPARE(DialogSeam::shownTexts(), QStringList{QStringLiteral("数据库正忙,请稍后再试!")});
        QCOMPARE(stored(c, id, c.clerkColumn).toString(), QStringLiteral("白"));
        QVERIFY(e->isVisible());
    }

    // The lookup combo's whole-entry check runs when the access key saves, the focus still
    // inside the combo.
    void accessKeyChecksTheMemberType_data() {
        QTest::addColumn<bool>("editMode");
        QTest::addColumn<int>("key");
        QTest::newRow("add, Alt+A") << false << int(Qt::Key_A);
        QTest::newRow("edit, Alt+S") << true << int(Qt::Key_S);
    }
    void accessKeyChecksTheMemberType() {
        QFETCH(bool, editMode);
        QFETCH(int, key);
        const EditorCase& c = editorCases().at(3);
        const qint64 id = c.addRow(*m_db);
        auto e = c.open(editMode ? std::optional<qint64>(id) : std::nullopt);
        for (const char* name : {"Text2", "Text5", "Text6"}) type(e.get(), name, "x");
        auto* memberType = e->findChild<UsrCombo*>(QStringLiteral("Text11"));
        memberType->setText(QStringLiteral("金"));
        memberType->setFocus();
        QVERIFY(controls::pressAccessKey(e.get(), Qt::Key(key)));
        QCOMPARE(DialogSeam::shownTexts(), QStringList{QStringLiteral("必须选中数据,不可以写入!")});
        QCOMPARE(focusedControl(e.get()), QStringLiteral("Text11"));
        QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from {客户信息}")).toInt(), 1);
        QCOMPARE(stored(c, id, QStringLiteral("会员类型")).toString(), QStringLiteral("金卡"));
    }

    // A car whose contract is still out stays "使用中": the editor says why when the clerk
    // picks another status, and leaves the status alone when the clerk does not touch it.
    void carWithAnOpenContract_data() {
        QTest::addColumn<QString>("storedStatus");  // the car's status when the editor opens
        QTest::addColumn<QString>("typedStatus");
        QTest::addColumn<bool>("refused");
        QTest::newRow("set free") << "使用中"
                                  << "正常" << true;
        QTest::newRow("sent to repair") << "使用中"
                                        << "维修" << true;
        QTest::newRow("status untouched") << "使用中"
                                          << "使用中" << false;
        // Left wrong by an older version: saving other fields does not make it worse.
        QTest::newRow("already marked free, untouched") << "正常"
                                                        << "正常" << false;
    }
    void carWithAnOpenContract() {
        QFETCH(QString, storedStatus);
        QFETCH(QString, typedStatus);
        QFETCH(bool, refused);
        RentalFixture shop;
        shop.rentOut();
        QVERIFY(
            shop.db->exec(QStringLiteral("update {车辆信息} set {汽车状态} = ?"), {storedStatus}));
        const qint64 id =
            shop.db
                ->scalar(QStringLiteral("select {ID} from {车辆信息} where {车牌号码} = ?"),
                         {RentalFixture::kPlate})
                .toLongLong();
        auto e = editordriver::open<CarEditor>(id);
        type(e.get(), "Text6", typedStatus);
        type(e.get(), "Text5", "红");
        e->cmdSave_Click();
        if (refused) {
            QCOMPARE(
                DialogSeam::shownTexts(),
                QStringList{QStringLiteral("该车辆还有未归还的租赁合同,汽车状态只能是使用中!")});
            QCOMPARE(focusedControl(e.get()), QStringLiteral("Text6"));
        } else {
            QVERIFY(DialogSeam::shownTexts().isEmpty());
        }
        QCOMPARE(shop.carStatus(RentalFixture::kPlate), storedStatus);
        QCOMPARE(
            shop.db
                ->scalar(QStringLiteral("select {车辆颜色} from {车辆信息} where {ID} = ?"), {id})
                .toString(),
            refused ? QStringLiteral("白") : QStringLiteral("红"));
    }

    // The delete question, for every editor that can delete.
    void deleteRecord_data() {
        QTest::addColumn<int>("editor");
        QTest::addColumn<bool>("editMode");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("deleted");
        const QString ask = QStringLiteral("是否删除该记录?");
        const QString addMode = QStringLiteral("新增模式,无法删除指定记录!");
        for (const auto& [editor, name] :
             {std::pair{0, "car"}, {2, "member type"}, {3, "customer"}}) {
            QTest::addRow("%s: edit, yes", name)
                << editor << true << int(msgstyle::kYes) << QStringList{ask} << true;
            QTest::addRow("%s: edit, no", name)
                << editor << true << int(msgstyle::kNo) << QStringList{ask} << false;
            QTest::addRow("%s: add mode, yes", name)
                << editor << false << int(msgstyle::kYes) << QStringList{ask, addMode} << false;
        }
    }
    void deleteRecord() {
        QFETCH(int, editor);
        QFETCH(bool, editMode);
        QFETCH(int, answer);
        QFETCH(QStringList, messages);
        QFETCH(bool, deleted);
        const EditorCase& c = editorCases().at(editor);
        const qint64 id = c.addRow(*m_db);
        auto e = c.open(editMode ? std::optional<qint64>(id) : std::nullopt);
        DialogSeam::queueAnswer(answer);
        e->cmdDelData_Click();
        QCOMPARE(DialogSeam::shownTexts(), messages);
        // Enter keeps the record.
        QCOMPARE(DialogSeam::shown().first().style, msgstyle::kQuestion | msgstyle::kDefaultNo);
        QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from {%1}").arg(c.table)).toInt(),
                 deleted ? 0 : 1);
        QCOMPARE(e->isVisible(), !deleted);
    }

    // No tariff, deposit or discount rate is below zero, and no tariff or deposit goes beyond
    // whole cents; a discount rate keeps its decimals.
    void amountsChecked_data() {
        QTest::addColumn<int>("editor");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("column");  // empty: the box is refused
        QTest::addColumn<double>("stored");
        for (const char* box : {"Text7", "Text8", "Text9", "Text10", "Text11", "Text12"}) {
            QTest::addRow("car %s below zero", box)
                << 0 << QString::fromLatin1(box) << QStringLiteral("-5") << QString() << 0.0;
            QTest::addRow("car %s beyond the cent", box)
                << 0 << QString::fromLatin1(box) << QStringLiteral("188.885") << QString() << 0.0;
        }
        QTest::newRow("car tariff, trailing zero")
            << 0 << QStringLiteral("Text8") << QStringLiteral("188.880") << QStringLiteral("日租金")
            << 188.88;
        QTest::newRow("member type rate below zero")
            << 2 << QStringLiteral("Text3") << QStringLiteral("-5") << QString() << 0.0;
        QTest::newRow("member type rate keeps its decimals")
            << 2 << QStringLiteral("Text3") << QStringLiteral("0.875") << QStringLiteral("打折率")
            << 0.875;
    }
    void amountsChecked() {
        QFETCH(int, editor);
        QFETCH(QString, control);
        QFETCH(QString, typed);
        QFETCH(QString, column);
        QFETCH(double, stored);
        const EditorCase& c = editorCases().at(editor);
        const qint64 id = c.addRow(*m_db);
        auto e = c.open(id);
        type(e.get(), control, typed.toUtf8().constData());
        e->cmdSave_Click();
        if (column.isEmpty()) {
            QCOMPARE(DialogSeam::shownTexts(), QStringList{QStringLiteral("必须填写数字!")});
            QCOMPARE(focusedControl(e.get()), control);
            QVERIFY(e->isVisible());
            return;
        }
        QVERIFY2(DialogSeam::shownTexts().isEmpty(),
                 qPrintable(DialogSeam::shownTexts().join(';')));
        QCOMPARE(
            m_db->scalar(
                    QStringLiteral("select {%1} from {%2} where {ID} = ?").arg(column, c.table),
                    {id})
                .toDouble(),
            stored);
    }
};

QTEST_MAIN(TestMasterEditors)
#include "TestMasterEditors.moc"

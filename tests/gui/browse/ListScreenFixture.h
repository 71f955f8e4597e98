#pragma once

// What the list screen tests share: a seeded database, opening a list, and clicking its grid
// the way a mouse does.

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "lists/ListModel.h"
#include "gui/browse/ListScreen.h"
#include "gui/util/RecordCondition.h"
#include "gui/util/ScreenRegistry.h"
#include "gui/util/WindowHelpers.h"
#include "support/TestDatabase.h"

namespace listtest {

inline QDateTime at(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// What a fake edit screen saw while it was open.
struct EditorProbe {
    int opened = 0;
    QString tag;
    QString title;
    std::optional<qint64> id;
    bool wasModal = false;
    bool deleteOnClose = false;
    std::function<void()> whileOpen;
};

// A stand-in edit screen: it records what the list handed over and closes itself, so a wrong
// call can never leave a test waiting on a modal window.
inline void registerProbe(const QString& name, std::shared_ptr<EditorProbe> probe) {
    ScreenRegistry::registerEditor(name, [probe](QWidget* parent) -> QDialog* {
        auto* dlg = new QDialog(parent);
        ++probe->opened;
        if (probe->deleteOnClose) dlg->setAttribute(Qt::WA_DeleteOnClose);
        QTimer::singleShot(0, dlg, [dlg, probe] {
            probe->tag = dlg->property(kTagProperty).toString();
            probe->title = dlg->windowTitle();
            probe->id = recordIdOf(dlg);
            probe->wasModal = QApplication::activeModalWidget() == dlg;
            if (probe->whileOpen) probe->whileOpen();
            dlg->reject();
        });
        return dlg;
    });
}

inline QStringList headers(const ListScreen& s) {
    QStringList out;
    for (int c = 0; c < s.model()->columnCount(); ++c)
        out << s.model()->headerData(c, Qt::Horizontal).toString();
    return out;
}

inline QStringList chooserItems(QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
    return out;
}

inline QStringList columnTexts(const ListScreen& s, const QString& name) {
    const int c = s.model()->columnIndex(name);
    QStringList out;
    for (int r = 0; r < s.model()->rowCount(); ++r)
        out << s.model()->data(s.model()->index(r, c)).toString();
    return out;
}

inline void clickHeader(QTableView* grid, int column) {
    grid->scrollTo(grid->model()->index(0, column));
    QHeaderView* h = grid->horizontalHeader();
    const QPoint p(h->sectionViewportPosition(column) + h->sectionSize(column) / 2,
                   h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, p);
}

inline QPoint cellCentre(QTableView* grid, int row, int column) {
    const QModelIndex index = grid->model()->index(row, column);
    grid->scrollTo(index);
    return grid->visualRect(index).center();
}

inline void clickCell(QTableView* grid, int row, int column) {
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(grid, row, column));
}

// As a mouse does it: the first press makes the cell current, then the double-click follows.
inline void doubleClickCell(QTableView* grid, int row, int column) {
    const QPoint p = cellCentre(grid, row, column);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, p);
}

template <class T>
T* child(const QWidget& screen, const char* name) {
    return screen.findChild<T*>(QString::fromLatin1(name));
}

// A list loads in the background: true once the load it runs has ended.
inline bool waitLoaded(const ListScreen& s) {
    return QTest::qWaitFor([&s] { return !s.isLoading(); }, 30000);
}

// Shown and loaded.
inline std::unique_ptr<ListScreen> openList(const QString& name) {
    std::unique_ptr<ListScreen> s(qobject_cast<ListScreen*>(ScreenRegistry::createList(name)));
    if (!s) return s;
    s->resize(1600, 600);
    s->show();
    if (!QTest::qWaitForWindowExposed(s.get())) qWarning("list window not exposed");
    if (!waitLoaded(*s)) qWarning("list did not finish loading");
    return s;
}

inline void addContract(TestDatabase& db, const QString& number, const QString& plate,
                        const QDateTime& start, const QString& status, double deposit) {
    db.insert(QStringLiteral("汽车租赁信息"),
              {{QStringLiteral("合同编号"), number},
               {QStringLiteral("车牌ID"), plate},
               {QStringLiteral("客户ID"),
                db.customerText(QStringLiteral("张三"), QStringLiteral("110101"))},
               {QStringLiteral("租赁模式"), QStringLiteral("日租")},
               {QStringLiteral("租车时间"), start},
               {QStringLiteral("还车时间"), start.addDays(3)},
               {QStringLiteral("证件是否齐全"), QStringLiteral("是")},
               {QStringLiteral("租车费用"), 600.0},
               {QStringLiteral("合同状态"), status},
               {QStringLiteral("实收押金费用"), deposit}});
}

// Three cars (the second under repair), an administrator, two member types, two customers, two
// open contracts and a returned one. Returns the second car's key.
inline qint64 seedLists(TestDatabase& db) {
    db.addCar(QStringLiteral("京A00001"), 2000);
    const qint64 car2 = db.addCar(QStringLiteral("京B00002"), 3000, 250, 300, 1200, 4500, 20,
                                  QStringLiteral("维修"));
    db.addCar(QStringLiteral("京A00003"), 2500);
    db.insert(QStringLiteral("管理员信息"),
              {{QStringLiteral("名称"), QStringLiteral("admin")},
               {QStringLiteral("密码"), QStringLiteral("$argon2id$secret-hash")}});
    db.addMemberType(QStringLiteral("普通"), 1.0);
    db.addMemberType(QStringLiteral("金卡"), 0.8);
    db.addCustomer(QStringLiteral("张三"), QStringLiteral("110101"), QStringLiteral("普通"));
    db.addCustomer(QStringLiteral("李四"), QStringLiteral("110102"), QStringLiteral("金卡"));
    addContract(db, QStringLiteral("C1"), QStringLiteral("京A00001"), at("2026-12-24 09:00:00"),
                QStringLiteral("出租"), 2600);
    addContract(db, QStringLiteral("C2"), QStringLiteral("京A00003"), at("2026-11-05 10:00:00"),
                QStringLiteral("出租"), 3100);
    addContract(db, QStringLiteral("C3"), QStringLiteral("京B00002"), at("2026-12-01 08:00:00"),
                QStringLiteral("归还"), 3600);
    return car2;
}

}  // namespace listtest

#include "gui/desk/ReminderPanel.h"

#include <QDialog>
#include <QHeaderView>
#include <QPointer>

#include "gui/rental/HoldReleaseWindow.h"
#include "gui/util/RecordCondition.h"
#include "gui/util/ScreenNames.h"
#include "gui/util/ScreenRegistry.h"

namespace {

const QStringList kColumns = {QStringLiteral("提醒"), QStringLiteral("车辆/客户"),
                              QStringLiteral("日期"), QStringLiteral("说明")};

}  // namespace

ReminderPanel::ReminderPanel(QWidget* parent) : QTableWidget(0, kColumns.size(), parent) {
    setObjectName(QStringLiteral("lstReminders"));
    setHorizontalHeaderLabels(kColumns);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(false);
    verticalHeader()->setVisible(false);
    horizontalHeader()->setStretchLastSection(true);
    // Column widths from the first rows: every car's papers may be due at once.
    horizontalHeader()->setResizeContentsPrecision(100);
    connect(this, &QAbstractItemView::activated, this,
            [this](const QModelIndex& index) { openRow(index.row()); });
}

void ReminderPanel::setReminders(const QList<Reminder>& reminders) {
    m_reminders = reminders;
    const int keepRow = currentRow();
    setRowCount(reminders.size());
    for (int r = 0; r < reminders.size(); ++r) {
        const Reminder& m = reminders[r];
        const QStringList cells = {m.what, m.subject, m.date.toString(Qt::ISODate), m.detail};
        for (int col = 0; col < cells.size(); ++col) {
            auto* item = new QTableWidgetItem(cells[col]);
            if (!m.detail.isEmpty() && m.kind != Reminder::Kind::Service)
                item->setForeground(Qt::red);  // ended
            setItem(r, col, item);
        }
    }
    for (int col = 0; col + 1 < columnCount(); ++col) resizeColumnToContents(col);
    if (keepRow >= 0 && keepRow < reminders.size()) setCurrentCell(keepRow, 0);
}

void ReminderPanel::openRow(int row) {
    if (row < 0 || row >= m_reminders.size()) return;
    const Reminder& m = m_reminders[row];
    if (m.kind == Reminder::Kind::Hold) {
        HoldReleaseWindow release(m.id, this);
        release.exec();
        emit editorClosed();
        return;
    }
    QPointer<QDialog> editor = ScreenRegistry::createEditor(
        m.onCustomer() ? screens::kCustomerEditor : screens::kCarEditor, this);
    if (!editor) return;
    setRecordCondition(editor, m.id);
    editor->exec();
    delete editor.data();
    emit editorClosed();
}

#include "gui/browse/UsrCombo.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSqlQuery>

#include "data/Database.h"
#include "data/Recordset.h"
#include "gui/util/DbMessages.h"
#include "gui/util/Dialogs.h"
#include "gui/util/WindowHelpers.h"

UsrCombo::UsrCombo(QWidget* parent) : QWidget(parent) {
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("Combo1"));
    m_combo->setEditable(true);
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    // Typing must never be replaced by a list entry behind the clerk's back.
    m_combo->setCompleter(nullptr);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_combo);
    m_combo->installEventFilter(this);
    m_combo->lineEdit()->installEventFilter(this);
    setFocusProxy(m_combo);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(qMax(twips(300), m_combo->sizeHint().height()));
    connect(m_combo, &QComboBox::currentTextChanged, this, &UsrCombo::Change);
}

QString UsrCombo::text() const {
    return m_combo->currentText();
}

void UsrCombo::setText(const QString& text) {
    m_combo->setCurrentIndex(-1);
    m_combo->setEditText(text);
}

void UsrCombo::setDataSource(const QString& statement, const QVariantList& values) {
    m_dataSource = statement;
    m_values = values;
}

bool UsrCombo::DataShow(Database* db) {
    if (m_dataSource.isEmpty()) return true;
    Database& database = db ? *db : CurrentDb();
    const QString keep = text();
    m_combo->clear();
    QStringList items;
    const Result<> read = database.forEachRow(m_dataSource, m_values, [&](const QSqlQuery& q) {
        const QString value = displayText(q.value(0));
        if (!value.isEmpty()) items << value;
        return true;
    });
    if (!read) {
        showError(read);
        setText(keep);
        return false;
    }
    m_combo->addItems(items);
    setText(keep);
    return true;
}

bool UsrCombo::TextDataShow() {
    if (m_dataSource.isEmpty()) return true;
    const FirstValue v = CurrentDb().GetFirstValue(m_dataSource, m_values);
    if (v.failed()) return showError(v.failure());
    if (v.hasValue()) setText(v.text());
    return true;
}

QStringList UsrCombo::entries() const {
    QStringList list;
    list.reserve(m_combo->count());
    for (int i = 0; i < m_combo->count(); ++i) list << m_combo->itemText(i);
    return list;
}

bool UsrCombo::hasValidText() const {
    const QString t = text();
    return t.isEmpty() || m_combo->findText(t, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0;
}

void UsrCombo::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_loaded) {
        m_loaded = true;
        DataShow();
    }
}

bool UsrCombo::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && watched == m_combo) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Opening the list or switching windows is not leaving the control; nor is the list
        // taking the focus once it shows (Alt+Down), which comes as any other focus change.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason &&
            !focusInOwnList())
            checkOnLeaving();
    }
    return QWidget::eventFilter(watched, event);
}

bool UsrCombo::focusInOwnList() const {
    const QWidget* now = QApplication::focusWidget();
    const QWidget* list = m_combo->view();
    return now && list && (now == list || now->window() == list->window());
}

void UsrCombo::checkOnLeaving() {
    if (m_checking) return;
    if (hasValidText()) {
        emit NoDataOpenForm();
        return;
    }
    refuseText();
}

void UsrCombo::refuseText() {
    // The message box takes the focus away; that is no leaving to check again.
    m_checking = true;
    ShowMsg(QStringLiteral("必须选中数据,不可以写入!"), msgstyle::kInformation);
    m_combo->setFocus(Qt::OtherFocusReason);
    m_checking = false;
}

bool UsrCombo::checkAll(QWidget* window) {
    for (UsrCombo* combo : window->findChildren<UsrCombo*>()) {
        if (combo->hasValidText()) continue;
        combo->refuseText();
        return false;
    }
    return true;
}

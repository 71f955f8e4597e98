#include "gui/master/MasterEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>

#include "data/Database.h"
#include "gui/browse/UsrCombo.h"
#include "gui/util/DbMessages.h"
#include "gui/util/Dialogs.h"
#include "gui/util/ManagerOnly.h"
#include "gui/util/RecordCondition.h"
#include "gui/util/WindowHelpers.h"
#include "master/MasterTable.h"
#include "shell/Session.h"
#include "util/Messages.h"

namespace {

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Enter in a text box must not press a button the clerk did not choose.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

}  // namespace

MasterEditor::MasterEditor(EditorFields form, QWidget* parent)
    : QDialog(parent), m_form(std::move(form)) {
    setObjectName(m_form.windowName);
    setWindowTitle(m_form.title);
    buildWindow();
}

MasterEditor::~MasterEditor() = default;

void MasterEditor::buildWindow() {
    m_lblNote = new QLabel(caption::kRequiredNote, this);
    m_lblNote->setObjectName(QStringLiteral("lblNote"));
    m_cmdAddNew = makeButton(this, "cmdAddNew", caption::kAdd);
    m_cmdSave = makeButton(this, "cmdSave", caption::kSave);
    m_cmdDelData = makeButton(this, "cmdDelData", caption::kDelete);
    manageronly::mark(m_cmdDelData);
    if (m_form.managersAdd) manageronly::mark(m_cmdAddNew);
    if (m_form.managersSave) manageronly::mark(m_cmdSave);
    m_cmdClose = makeButton(this, "cmdClose", caption::kClose);
    connect(m_cmdAddNew, &QPushButton::clicked, this, &MasterEditor::cmdAddNew_Click);
    connect(m_cmdSave, &QPushButton::clicked, this, &MasterEditor::cmdSave_Click);
    connect(m_cmdDelData, &QPushButton::clicked, this, &MasterEditor::cmdDelData_Click);
    connect(m_cmdClose, &QPushButton::clicked, this, &MasterEditor::cmdClose_Click);
    if (!m_form.canDelete) {
        // Hidden for good; its place between Save and Close stays empty.
        QSizePolicy keep = m_cmdDelData->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        m_cmdDelData->setSizePolicy(keep);
        m_cmdDelData->setVisible(false);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_lblNote);
    buttons->addStretch(1);
    for (QPushButton* b : {m_cmdAddNew, m_cmdSave, m_cmdDelData, m_cmdClose}) buttons->addWidget(b);

    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    for (const EditorField& field : m_form.fields) {
        // Created in field-list order: the required-field check walks creation order.
        QWidget* w = createInput(field);
        m_inputs << w;
        auto* label = new QLabel(field.label, this);
        label->setBuddy(w);
        const int col = field.col * 2;
        grid->addWidget(label, field.row, col,
                        field.kind == EditorField::Kind::MultiLine
                            ? Qt::AlignRight | Qt::AlignTop
                            : Qt::AlignRight | Qt::AlignVCenter);
        if (field.wide)
            grid->addWidget(w, field.row, col + 1, 1, 3);
        else if (field.narrow)
            grid->addWidget(w, field.row, col + 1, Qt::AlignLeft);
        else
            grid->addWidget(w, field.row, col + 1);
    }

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(buttons);
    outer->addLayout(grid);
    outer->addStretch(1);

    // The clerk tabs through the inputs as they are laid out, not as they were created.
    QList<int> order(m_inputs.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        const EditorField& fa = m_form.fields.at(a);
        const EditorField& fb = m_form.fields.at(b);
        return fa.row != fb.row ? fa.row < fb.row : fa.col < fb.col;
    });
    if (!order.isEmpty()) m_firstInput = m_inputs.at(order.first());
    QWidget* previous = nullptr;
    for (int i : order) {
        if (previous) setTabOrder(previous, m_inputs.at(i));
        previous = m_inputs.at(i);
    }
    for (QPushButton* b : {m_cmdAddNew, m_cmdSave, m_cmdDelData, m_cmdClose}) {
        if (previous) setTabOrder(previous, b);
        previous = b;
    }
}

QWidget* MasterEditor::createInput(const EditorField& field) {
    QWidget* w = nullptr;
    switch (field.kind) {
        case EditorField::Kind::Line:
        case EditorField::Kind::Password: {
            auto* e = new QLineEdit(field.initialText, this);
            if (field.kind == EditorField::Kind::Password) e->setEchoMode(QLineEdit::Password);
            e->setMinimumWidth(twips(2400));
            w = e;
            break;
        }
        case EditorField::Kind::Combo: {
            auto* c = new QComboBox(this);
            c->setEditable(true);
            c->setInsertPolicy(QComboBox::NoInsert);
            c->addItems(field.items);
            c->setCurrentIndex(c->findText(field.initialText));
            c->setEditText(field.initialText);
            c->setMinimumWidth(field.narrow ? twips(1200) : twips(2400));
            if (field.narrow) c->setMaximumWidth(twips(1400));
            w = c;
            break;
        }
        case EditorField::Kind::MultiLine: {
            auto* p = new QPlainTextEdit(field.initialText, this);
            p->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            p->setMinimumHeight(10 * QLineEdit().sizeHint().height());
            w = p;
            break;
        }
        case EditorField::Kind::Check: {
            auto* b = new QCheckBox(this);
            b->setChecked(field.initialText == field.checkedText && !field.checkedText.isEmpty());
            w = b;
            break;
        }
        case EditorField::Kind::Lookup: {
            auto* u = new UsrCombo(this);
            u->setDataSource(field.dataSource);
            u->setText(field.initialText);
            u->setMinimumWidth(twips(2400));
            w = u;
            break;
        }
    }
    w->setObjectName(field.control);
    if (field.required) w->setProperty(kTagProperty, QStringLiteral("1"));
    return w;
}

std::optional<qint64> MasterEditor::recordId() const {
    return recordIdOf(this);
}

int MasterEditor::fieldIndex(const QString& column) const {
    for (int i = 0; i < m_form.fields.size(); ++i)
        if (m_form.fields.at(i).column == column) return i;
    return -1;
}

QString MasterEditor::inputText(int field) const {
    QWidget* w = m_inputs.at(field);
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return p->toPlainText();
    if (auto* u = qobject_cast<UsrCombo*>(w)) return u->text();
    if (auto* b = qobject_cast<QCheckBox*>(w))
        return b->isChecked() ? m_form.fields.at(field).checkedText : QString();
    return {};
}

void MasterEditor::setInputText(int field, const QString& text) {
    QWidget* w = m_inputs.at(field);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(text);
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        c->setCurrentIndex(c->findText(text));
        c->setEditText(text);
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
        p->setPlainText(text);
    } else if (auto* u = qobject_cast<UsrCombo*>(w)) {
        u->setText(text);
    } else if (auto* b = qobject_cast<QCheckBox*>(w)) {
        b->setChecked(text.trimmed() == m_form.fields.at(field).checkedText);
    }
}

QString MasterEditor::value(const QString& column) const {
    const int i = fieldIndex(column);
    return i >= 0 && i < m_values.size() ? m_values.at(i) : QString();
}

bool MasterEditor::isChanged(int field) const {
    // A record that was never loaded has nothing to compare with: every field is written, and
    // the save then finds the row gone.
    return m_loadedValues.isEmpty() || m_values.value(field) != m_loadedValues.value(field);
}

void MasterEditor::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first showing loads: a message box closing re-activates the window, and what
    // the clerk typed must survive that.
    if (m_shown) return;
    m_shown = true;
    loadRecord();
    if (m_firstInput) m_firstInput->setFocus(Qt::OtherFocusReason);
}

void MasterEditor::loadRecord() {
    const std::optional<qint64> id = recordId();
    if (!id) {
        manageronly::setEnabled(m_cmdSave, false);
        manageronly::setEnabled(m_cmdDelData, false);
        ClearInputs(this);
        return;
    }
    QStringList columns;
    for (const EditorField& field : m_form.fields) columns << field.column;
    QStringList texts;
    MasterTable table(CurrentDb(), m_form.table);
    const Result<MasterTable::Load> loaded = table.load(*id, columns, &texts);
    if (!loaded) {
        showError(loaded);
        afterLoad(false);
        return;
    }
    switch (*loaded) {
        case MasterTable::Load::Found:
            m_values = texts;
            m_loadedValues = texts;
            for (int i = 0; i < texts.size(); ++i) setInputText(i, texts.at(i));
            afterLoad(true);
            break;
        case MasterTable::Load::NotFound:
            // Someone else deleted it: the boxes keep their initial texts.
            afterLoad(false);
            break;
    }
}

bool MasterEditor::isChkValuse() {
    // The lookups first, as leaving them would have: an access key presses a button with the
    // focus still in a combo.
    if (!UsrCombo::checkAll(this) || !CheckRequired(this)) return false;
    // Characters first, in field order, then whether the text is a number at all: "1-2" has
    // only allowed characters and must still never reach an amount column. No amount here is
    // negative, and money is whole cents (a discount rate keeps its decimals).
    for (auto check :
         {isAmountCharacters, isAmountNumber, isAmountNotNegative, isAmountInWholeCents}) {
        const bool moneyOnly = check == isAmountInWholeCents;
        for (int i = 0; i < m_form.fields.size(); ++i) {
            const EditorField& f = m_form.fields.at(i);
            if (!f.digits || (moneyOnly && !f.money) || check(inputText(i))) continue;
            ShowMsg(msg::kMustBeNumber, msgstyle::kInformation);
            m_inputs.at(i)->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    QStringList values;
    for (int i = 0; i < m_form.fields.size(); ++i) values << inputText(i).trimmed();
    m_values = values;
    return true;
}

bool MasterEditor::valuesToWrite(bool inserting, QStringList* columns, QVariantList* values) {
    for (int i = 0; i < m_form.fields.size(); ++i) {
        // What the clerk left alone stays as stored, even if another desk's write comes first.
        if (!inserting && !isChanged(i)) continue;
        *columns << m_form.fields.at(i).column;
        const EditorField& f = m_form.fields.at(i);
        *values << (f.money ? boundMoney(m_values.at(i)) : boundValue(m_values.at(i), f.digits));
    }
    return true;
}

void MasterEditor::showWriteError(const Failure& failure) {
    showError(failure);
}

void MasterEditor::cmdAddNew_Click() {
    if (!isChkValuse() || !checkBeforeInsert()) return;
    QStringList columns;
    QVariantList values;
    if (!valuesToWrite(true, &columns, &values)) return;
    MasterTable table(CurrentDb(), m_form.table);
    if (const Result<> inserted = table.insert(LoginActor(), columns, values); !inserted) {
        showWriteError(inserted.failure());
        return;
    }
    if (ShowMsg(msg::kAddedAskContinue, msgstyle::kQuestion) == msgstyle::kYes) {
        ClearInputs(this);
        if (m_firstInput) m_firstInput->setFocus(Qt::OtherFocusReason);
    } else {
        cmdClose_Click();
    }
}

void MasterEditor::cmdSave_Click() {
    const std::optional<qint64> id = recordId();
    if (!id) return;  // nothing to update in add mode; the button is disabled there
    if (!isChkValuse() || !checkBeforeUpdate()) return;
    QStringList columns;
    QVariantList values;
    if (!valuesToWrite(false, &columns, &values)) return;
    QStringList loadedColumns;
    for (const EditorField& field : m_form.fields) loadedColumns << field.column;
    MasterTable table(CurrentDb(), m_form.table);
    MasterTable::Refusal refusal;
    const Result<MasterTable::Update> updated =
        table.updateIfUnchanged(LoginActor(), *id, loadedColumns, m_loadedValues, columns, values,
                                checkInUpdate(), &refusal);
    if (!updated) {
        showWriteError(updated.failure());
        return;
    }
    if (*updated == MasterTable::Update::Refused) {
        ShowMsg(refusal.message, msgstyle::kInformation);
        if (!refusal.column.isEmpty())
            input(fieldIndex(refusal.column))->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (*updated == MasterTable::Update::Changed) {
        ShowMsg(msg::kChangedByAnotherDesk, msgstyle::kInformation);
        return;
    }
    cmdClose_Click();
}

void MasterEditor::cmdDelData_Click() {
    if (!m_form.canDelete) return;
    if (ShowMsg(msg::kAskDelete, msgstyle::kQuestion | msgstyle::kDefaultNo) != msgstyle::kYes)
        return;
    const std::optional<qint64> id = recordId();
    if (!id) {
        ShowMsg(msg::kAddModeCannotDelete, msgstyle::kInformation);
        return;
    }
    MasterTable table(CurrentDb(), m_form.table);
    if (const Result<> removed = table.remove(LoginActor(), *id); !removed) {
        showError(removed);
        return;
    }
    cmdClose_Click();
}

void MasterEditor::cmdClose_Click() {
    reject();
}

#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>
#include <QVariantList>
#include <optional>

#include "gui/master/EditorFields.h"
#include "master/MasterTable.h"
#include "util/Result.h"

class QPushButton;
class QLabel;

// The edit window every master table shares: the inputs of its field list, the note and the
// four buttons along the top, add mode when no record was handed over and edit mode otherwise.
// Subclasses give the field list and override the hooks where their table differs.
class MasterEditor : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY(MasterEditor)

public:
    ~MasterEditor() override;

    // Lookup combos, required inputs, then the amounts; on success values() holds the trimmed
    // texts.
    bool isChkValuse();
    // The trimmed texts in field-list order, from the last check or load.
    const QStringList& values() const { return m_values; }

public slots:
    void cmdSave_Click();
    void cmdAddNew_Click();
    void cmdClose_Click();
    void cmdDelData_Click();

protected:
    MasterEditor(EditorFields form, QWidget* parent);

    void showEvent(QShowEvent* event) override;

    const EditorFields& form() const { return m_form; }
    std::optional<qint64> recordId() const;
    int fieldIndex(const QString& column) const;
    QWidget* input(int field) const { return m_inputs.at(field); }
    QString inputText(int field) const;
    void setInputText(int field, const QString& text);
    QString value(const QString& column) const;
    // Whether the clerk changed field `field` from what was loaded.
    bool isChanged(int field) const;

    // Runs once, when the window is first shown in edit mode, after the load (found or not).
    virtual void afterLoad(bool found) { Q_UNUSED(found); }
    // Last checks before the statement is sent; they show their own message.
    virtual bool checkBeforeInsert() { return true; }
    virtual bool checkBeforeUpdate() { return true; }
    // The rules of an update that rest on other rows: they run inside its transaction.
    virtual MasterTable::RowCheck checkInUpdate() { return {}; }
    // The columns and bound values to write: every field for an insert, the changed ones for an
    // update. False (after a message) stops the write.
    virtual bool valuesToWrite(bool inserting, QStringList* columns, QVariantList* values);
    // A statement was refused by the database.
    virtual void showWriteError(const Failure& failure);

private:
    void buildWindow();
    QWidget* createInput(const EditorField& field);
    void loadRecord();

    EditorFields m_form;
    QList<QWidget*> m_inputs;
    QWidget* m_firstInput = nullptr;  // first in tab order
    QStringList m_values;
    QStringList m_loadedValues;
    QLabel* m_lblNote = nullptr;
    QPushButton* m_cmdAddNew = nullptr;
    QPushButton* m_cmdSave = nullptr;
    QPushButton* m_cmdDelData = nullptr;
    QPushButton* m_cmdClose = nullptr;
    bool m_shown = false;
};

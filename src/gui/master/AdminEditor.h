#pragma once

#include "gui/master/MasterEditor.h"

// frm管理员Edit: one row of 管理员信息. Accounts are never deleted here. The password is stored
// as its hash; in edit mode the box starts empty and an empty box keeps the stored password. The
// role is "店员" for a new account unless chosen otherwise; only a manager's writes go through.
class AdminEditor : public MasterEditor {
    Q_OBJECT

public:
    explicit AdminEditor(QWidget* parent = nullptr);

    static EditorFields editorFields();

protected:
    void afterLoad(bool found) override;
    bool checkBeforeInsert() override;
    bool valuesToWrite(bool inserting, QStringList* columns, QVariantList* values) override;
};

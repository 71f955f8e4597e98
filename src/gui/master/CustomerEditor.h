#pragma once

#include "gui/master/MasterEditor.h"

// frm客户信息Edit: one row of 客户信息. The member type is picked from the member types; a
// customer barred from renting ("禁止租车") carries the reason.
class CustomerEditor : public MasterEditor {
    Q_OBJECT

public:
    explicit CustomerEditor(QWidget* parent = nullptr);

    static EditorFields editorFields();

protected:
    bool checkBeforeInsert() override;
    bool checkBeforeUpdate() override;

private:
    // False after the message, the focus on the reason, when the customer is barred without one.
    bool reasonGivenIfBarred();
    // The licence's last day is empty or a date and its class empty or one of the list: false
    // after the message, with the focus on the box.
    bool licenceIsValid();
};

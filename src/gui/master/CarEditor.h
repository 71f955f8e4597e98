#pragma once

#include "gui/master/MasterEditor.h"

// frm汽车Edit: one row of 车辆信息. The plate number must stay unique.
class CarEditor : public MasterEditor {
    Q_OBJECT

public:
    explicit CarEditor(QWidget* parent = nullptr);

    static EditorFields editorFields();

protected:
    void afterLoad(bool found) override;
    bool checkBeforeInsert() override;
    bool checkBeforeUpdate() override;
    MasterTable::RowCheck checkInUpdate() override;
    void showWriteError(const Failure& failure) override;

private:
    // False after the message when the plate is taken or the lookup failed.
    bool plateIsFree();
    // A new car whose plate an open contract still names is "使用中": false after the message,
    // with the focus on the status, when the status typed is another one.
    bool statusFitsContracts();
    // The repair's end is empty or a date: false after the message, with the focus on it.
    bool repairEndIsDate();

    // The plate as stored when the window loaded; an unchanged plate is not looked up.
    QString m_storedPlate;
};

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
    // The repair's end and the papers' days are empty or dates, the service intervals empty or
    // whole numbers above 0, the licence class empty or one of the list: false after the
    // message, with the focus on the first box that is not.
    bool papersAreValid();
    bool refuseField(const QString& column, const QString& message);

    // The plate as stored when the window loaded; an unchanged plate is not looked up.
    QString m_storedPlate;
};

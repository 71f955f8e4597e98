#include "gui/master/AdminEditor.h"

#include <QLineEdit>

#include "audit/Actor.h"
#include "data/Schema.h"
#include "gui/util/DbMessages.h"
#include "gui/util/Dialogs.h"
#include "gui/util/ScreenNames.h"
#include "gui/util/WindowHelpers.h"
#include "master/MasterTable.h"
#include "util/Messages.h"
#include "util/PasswordHash.h"

namespace {

const QString kNameColumn = QStringLiteral("名称");
const QString kPasswordColumn = QStringLiteral("密码");
const QString kUnknownRole = QStringLiteral("角色只能是“店长”或“店员”!");

}  // namespace

AdminEditor::AdminEditor(QWidget* parent) : MasterEditor(editorFields(), parent) {}

EditorFields AdminEditor::editorFields() {
    using F = FieldRow;
    EditorFields form{screens::kAdminEditor, QStringLiteral("管理员信息编辑"), schema::kAdmins};
    // The password has no initial text: behind the mask it would pass for a password.
    form.setFields({
        {"名称(*)", "Text2", "名称", 0, 0, F::Required},
        {"密码(*)", "Text3", "密码", 0, 1, F::Required | F::NoInitialText,
         EditorField::Kind::Password},
        {"角色", "Combo1", "角色", 1, 0, F::Narrow, EditorField::Kind::Combo},
    });
    // A new account is a clerk unless the manager makes it otherwise.
    EditorField& role = form.field(schema::kRoleColumn);
    role.items = QStringList{kManagerRoleText, kClerkRoleText};
    role.initialText = QString();
    form.canDelete = false;
    form.managersAdd = true;
    form.managersSave = true;
    return form;
}

void AdminEditor::afterLoad(bool found) {
    Q_UNUSED(found);
    // The stored value is a hash: never show it, and let an empty box mean "unchanged".
    QWidget* box = input(fieldIndex(kPasswordColumn));
    static_cast<QLineEdit*>(box)->clear();
    box->setProperty(kTagProperty, QString());
}

bool AdminEditor::checkBeforeInsert() {
    // In edit mode the box may be left empty for Save, but a new account needs a password.
    const int i = fieldIndex(kPasswordColumn);
    if (!recordId() || !inputText(i).isEmpty()) return true;
    ShowMsg(msg::kRequired, msgstyle::kInformation);
    input(i)->setFocus(Qt::OtherFocusReason);
    return false;
}

bool AdminEditor::valuesToWrite(bool inserting, QStringList* columns, QVariantList* values) {
    if (inserting || isChanged(fieldIndex(kNameColumn))) {
        *columns << kNameColumn;
        *values << boundValue(value(kNameColumn), false);
    }
    const int role = fieldIndex(schema::kRoleColumn);
    if (inserting || isChanged(role)) {
        // A new account left without a role is a clerk.
        const QString chosen = value(schema::kRoleColumn);
        const QString text = inserting && chosen.isEmpty() ? kClerkRoleText : chosen;
        if (!roleFromText(text)) {
            ShowMsg(kUnknownRole, msgstyle::kInformation);
            input(role)->setFocus(Qt::OtherFocusReason);
            return false;
        }
        *columns << schema::kRoleColumn;
        *values << text;
    }
    const QString password = value(kPasswordColumn);
    if (!inserting && password.isEmpty()) return true;  // keeps the stored password
    const QString hashed = passwords::hash(password);
    if (hashed.isEmpty()) return showError(Failure{msg::kCannotHashPassword});
    *columns << kPasswordColumn;
    *values << hashed;
    return true;
}

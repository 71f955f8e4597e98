#include "gui/master/CarEditor.h"

#include "data/Database.h"
#include "data/Schema.h"
#include "gui/util/DbMessages.h"
#include "gui/util/Dialogs.h"
#include "gui/util/ScreenNames.h"
#include "master/CarContracts.h"
#include "master/MasterTable.h"
#include "rental/RentalRules.h"

namespace {

const QString kPlateColumn = QStringLiteral("车牌号码");
const QString kStatusColumn = QStringLiteral("汽车状态");
const QString kRepairEndColumn = QStringLiteral("维修结束日期");

void showDuplicatePlate() {
    ShowMsg(carcontracts::kDuplicatePlateMessage, msgstyle::kInformation);
}

}  // namespace

CarEditor::CarEditor(QWidget* parent) : MasterEditor(editorFields(), parent) {}

EditorFields CarEditor::editorFields() {
    using K = EditorField::Kind;
    auto line = [](const char* label, const char* control, const char* column, bool required,
                   bool digits, int row, int col) {
        EditorField f;
        f.label = QString::fromUtf8(label);
        f.control = QString::fromLatin1(control);
        f.column = QString::fromUtf8(column);
        f.initialText = f.column;
        f.required = required;
        f.digits = digits;
        f.money = digits;  // every number of a car is money
        f.row = row;
        f.col = col;
        return f;
    };
    EditorField status = line("汽车状态", "Text6", "汽车状态", true, false, 2, 1);
    status.kind = K::Combo;
    status.items = {schema::kCarAvailable, schema::kCarInUse, schema::kCarRepair};
    status.initialText = schema::kCarAvailable;
    EditorField plate = line("车牌号码(*)", "Text2", "车牌号码", true, false, 0, 0);
    plate.wide = true;
    // The planned last day of a repair, yyyy-MM-dd; rentals and bookings up to it are refused.
    EditorField repairEnd =
        line("维修结束日期", "txtRepairEnd", "维修结束日期", false, false, 6, 0);
    repairEnd.initialText.clear();
    EditorField description = line("车辆描述", "Text13", "车辆描述", false, false, 7, 0);
    description.kind = K::MultiLine;
    description.wide = true;

    EditorFields form;
    form.windowName = screens::kCarEditor;
    form.title = QStringLiteral("车辆信息编辑");
    form.table = schema::kCars;
    // The status drop-down comes first: the required-field check reports it before the plate.
    form.fields = {
        status,
        plate,
        line("车辆类型(*)", "Text3", "车辆类型", true, false, 1, 0),
        line("车辆名称(*)", "Text4", "车辆名称", true, false, 1, 1),
        line("车辆颜色", "Text5", "车辆颜色", false, false, 2, 0),
        line("押金(*)", "Text7", "押金", true, true, 3, 0),
        line("日租金(*)", "Text8", "日租金", true, true, 3, 1),
        line("周末租金(*)", "Text9", "周末租金", true, true, 4, 0),
        line("周租金(*)", "Text10", "周租金", true, true, 4, 1),
        line("月租金(*)", "Text11", "月租金", true, true, 5, 0),
        line("超时费用(*)", "Text12", "超时费用", true, true, 5, 1),
        repairEnd,
        description,
    };
    return form;
}

void CarEditor::afterLoad(bool found) {
    if (found) m_storedPlate = value(kPlateColumn);
}

bool CarEditor::plateIsFree() {
    MasterTable table(CurrentDb(), form().table);
    const Result<bool> taken = table.contains(kPlateColumn, value(kPlateColumn));
    if (!taken) return showError(taken);
    if (*taken) {
        showDuplicatePlate();
        return false;
    }
    return true;
}

bool CarEditor::statusFitsContracts() {
    const Result<std::optional<MasterTable::Refusal>> refused =
        carcontracts::statusRefusal(CurrentDb(), value(kPlateColumn), value(kStatusColumn));
    if (!refused) return showError(refused);
    if (!*refused) return true;
    ShowMsg((*refused)->message, msgstyle::kInformation);
    input(fieldIndex(kStatusColumn))->setFocus(Qt::OtherFocusReason);
    return false;
}

// Adding always looks the plate up, in edit mode too: the inputs become a further car.
bool CarEditor::checkBeforeInsert() {
    return repairEndIsDate() && plateIsFree() && statusFitsContracts();
}

bool CarEditor::repairEndIsDate() {
    const QString text = value(kRepairEndColumn);
    if (text.isEmpty() || RentalRules::repairEnd(text)) return true;
    ShowMsg(QStringLiteral("维修结束日期必须是日期,例如 2024-06-30!"), msgstyle::kInformation);
    input(fieldIndex(kRepairEndColumn))->setFocus(Qt::OtherFocusReason);
    return false;
}

bool CarEditor::checkBeforeUpdate() {
    return repairEndIsDate();
}

// Another desk may rent the car out while this one saves: the contract checks run with the row
// held. An unchanged status is not written at all, whatever it is.
MasterTable::RowCheck CarEditor::checkInUpdate() {
    std::optional<QString> plate, status;
    if (value(kPlateColumn) != m_storedPlate) plate = value(kPlateColumn);
    if (isChanged(fieldIndex(kStatusColumn))) status = value(kStatusColumn);
    return carcontracts::saveCheck(CurrentDb(), plate, status);
}

void CarEditor::showWriteError(const Failure& failure) {
    // Another desk may have stored the plate since the lookup; the unique index refuses it.
    if (failure.kind == Failure::Kind::UniqueViolation)
        showDuplicatePlate();
    else
        showError(failure);
}

#include "gui/master/CarEditor.h"

#include "data/Database.h"
#include "data/Schema.h"
#include "gui/util/DbMessages.h"
#include "gui/util/Dialogs.h"
#include "gui/util/ScreenNames.h"
#include "master/CarContracts.h"
#include "master/MasterTable.h"
#include "rental/RentalRules.h"
#include "util/Messages.h"

namespace {

const QString kPlateColumn = QStringLiteral("车牌号码");
const QString kStatusColumn = QStringLiteral("汽车状态");
const QString kRepairEndColumn = QStringLiteral("维修结束日期");
// The day columns with their labels, in the order the check reports them.
const std::pair<QString, QString> kDays[] = {
    {kRepairEndColumn, QStringLiteral("维修结束日期")},
    {schema::kCompulsoryInsuranceEnd, QStringLiteral("交强险到期日")},
    {schema::kCommercialInsuranceEnd, QStringLiteral("商业险到期日")},
    {schema::kInspectionEnd, QStringLiteral("年检到期日")}};

void showDuplicatePlate() {
    ShowMsg(carcontracts::kDuplicatePlateMessage, msgstyle::kInformation);
}

}  // namespace

CarEditor::CarEditor(QWidget* parent) : MasterEditor(editorFields(), parent) {}

EditorFields CarEditor::editorFields() {
    using K = EditorField::Kind;
    using F = FieldRow;
    EditorFields form{screens::kCarEditor, QStringLiteral("车辆信息编辑"), schema::kCars};
    // The status drop-down comes first: the required-field check reports it before the plate.
    form.setFields({
        {"汽车状态", "Text6", "汽车状态", 2, 1, F::Required, K::Combo},
        {"车牌号码(*)", "Text2", "车牌号码", 0, 0, F::Required | F::Wide},
        {"车辆类型(*)", "Text3", "车辆类型", 1, 0, F::Required},
        {"车辆名称(*)", "Text4", "车辆名称", 1, 1, F::Required},
        {"车辆颜色", "Text5", "车辆颜色", 2, 0},
        {"押金(*)", "Text7", "押金", 3, 0, F::Required | F::Money},
        {"日租金(*)", "Text8", "日租金", 3, 1, F::Required | F::Money},
        {"周末租金(*)", "Text9", "周末租金", 4, 0, F::Required | F::Money},
        {"周租金(*)", "Text10", "周租金", 4, 1, F::Required | F::Money},
        {"月租金(*)", "Text11", "月租金", 5, 0, F::Required | F::Money},
        {"超时费用(*)", "Text12", "超时费用", 5, 1, F::Required | F::Money},
        // The planned last day of a repair, yyyy-MM-dd; rentals and bookings up to it are refused.
        {"维修结束日期", "txtRepairEnd", "维修结束日期", 6, 0, F::NoInitialText},
        // The licence class the car needs; empty reads as C1.
        {"准驾车型", "cboCarClass", "准驾车型", 6, 1, F::Narrow | F::NoInitialText, K::Combo},
        // The papers' last valid days, yyyy-MM-dd; rentals past them are refused.
        {"交强险到期日", "txtCompulsoryEnd", "交强险到期日", 7, 0, F::NoInitialText},
        {"商业险到期日", "txtCommercialEnd", "商业险到期日", 7, 1, F::NoInitialText},
        {"年检到期日", "txtInspectionEnd", "年检到期日", 8, 0, F::NoInitialText},
        {"保养间隔公里", "txtServiceKm", "保养间隔公里", 9, 0, F::Digits | F::NoInitialText},
        {"保养间隔月", "txtServiceMonths", "保养间隔月", 9, 1, F::Digits | F::NoInitialText},
        {"车辆描述", "Text13", "车辆描述", 10, 0, F::Wide, K::MultiLine},
    });
    form.field(schema::kCarLicenceClass).items = RentalRules::carClasses();
    EditorField& status = form.field(kStatusColumn);
    status.items = {schema::kCarAvailable, schema::kCarInUse, schema::kCarRepair};
    status.initialText = schema::kCarAvailable;
    form.managersAdd = true;  // a car is added with its tariffs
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
    return papersAreValid() && plateIsFree() && statusFitsContracts();
}

bool CarEditor::refuseField(const QString& column, const QString& message) {
    ShowMsg(message, msgstyle::kInformation);
    input(fieldIndex(column))->setFocus(Qt::OtherFocusReason);
    return false;
}

bool CarEditor::papersAreValid() {
    for (const auto& [column, label] : kDays) {
        const QString text = value(column);
        if (!text.isEmpty() && !RentalRules::repairEnd(text))
            return refuseField(column, QStringLiteral("%1必须是日期,例如 2024-06-30!").arg(label));
    }
    // An interval is a whole number of kilometres or months, more than none.
    for (const QString& column : {schema::kServiceIntervalKm, schema::kServiceIntervalMonths}) {
        const QString text = value(column);
        bool ok = text.isEmpty();
        if (!ok && (text.toInt(&ok) <= 0 || !ok)) return refuseField(column, msg::kMustBeNumber);
    }
    const QString carClass = value(schema::kCarLicenceClass);
    if (!carClass.isEmpty() && !RentalRules::carClasses().contains(carClass))
        return refuseField(schema::kCarLicenceClass,
                           QStringLiteral("准驾车型只能是 %1!")
                               .arg(RentalRules::carClasses().join(QStringLiteral(" 或 "))));
    return true;
}

bool CarEditor::checkBeforeUpdate() {
    return papersAreValid();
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

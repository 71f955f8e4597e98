#include "gui/master/ServiceWindow.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/Database.h"
#include "data/Schema.h"
#include "gui/browse/UsrCombo.h"
#include "gui/rental/RentalForm.h"
#include "gui/util/DbMessages.h"
#include "gui/util/Dialogs.h"
#include "gui/util/ScreenNames.h"
#include "gui/util/WindowHelpers.h"
#include "master/CarServices.h"
#include "rental/RentalRules.h"
#include "shell/Session.h"
#include "util/Messages.h"
#include "util/NumberText.h"

using namespace rentalform;

ServiceWindow::ServiceWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(screens::kServiceEditor);
    setWindowTitle(QStringLiteral("保养登记"));
    // Created in the order the required-field check visits them.
    m_plate = newPlateLookup(this, "cboPlate");
    m_date = newLineEdit(this, "txtServiceDate", true);
    m_odometer = newLineEdit(this, "txtServiceOdometer", true);
    m_items = newLineEdit(this, "txtServiceItems");
    m_cost = newLineEdit(this, "txtServiceCost");
    m_current = new QLabel(this);
    m_current->setObjectName(QStringLiteral("lblCurrentOdometer"));

    auto* grid = new QGridLayout;
    addLabelled(grid, 0, 0, QStringLiteral("车牌号码(*)"), m_plate);
    addLabelled(grid, 0, 1, QStringLiteral("保养日期(*)"), m_date);
    addLabelled(grid, 1, 0, QStringLiteral("保养里程(*)"), m_odometer);
    grid->addWidget(m_current, 1, 2, 1, 2);
    addLabelled(grid, 2, 0, QStringLiteral("保养项目"), m_items);
    addLabelled(grid, 2, 1, QStringLiteral("保养费用"), m_cost);
    auto* note = new QLabel(caption::kRequiredNote, this);
    note->setObjectName(QStringLiteral("lblNote"));
    grid->addWidget(note, 3, 0, 1, 4);

    QPushButton* save = newButton(this, "cmdSave", caption::kSave);
    QPushButton* close = newButton(this, "cmdClose", caption::kClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttonRow({save, close}));
    connect(save, &QPushButton::clicked, this, &ServiceWindow::cmdSave_Click);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_plate, &UsrCombo::Change, this, &ServiceWindow::showCurrentOdometer);
    startNew();
}

void ServiceWindow::startNew() {
    ClearInputs(this);
    m_date->setText(QDate::currentDate().toString(Qt::ISODate));
    m_current->clear();
}

void ServiceWindow::showCurrentOdometer() {
    const QString plate = m_plate->text().trimmed();
    if (plate.isEmpty()) {
        m_current->clear();
        return;
    }
    const Result<std::optional<qint64>> km = CarServices(CurrentDb()).currentOdometer(plate);
    // Only a hint: a failure is shown in its place.
    if (!km) {
        m_current->setText(km.failure().text);
        return;
    }
    m_current->setText(*km ? QStringLiteral("当前里程 %1 公里").arg(**km)
                           : QStringLiteral("尚无里程记录"));
}

void ServiceWindow::cmdSave_Click() {
    if (!UsrCombo::checkAll(this) || !CheckRequired(this)) return;
    ServiceRecord r;
    r.plate = m_plate->text().trimmed();
    const std::optional<QDate> day = RentalRules::repairEnd(m_date->text());
    if (!day) {
        refuse(m_date, QStringLiteral("保养日期必须是日期,例如 2024-06-30!"));
        return;
    }
    r.date = *day;
    const std::optional<qint64> km = countInput(m_odometer->text());
    if (!km) {
        refuse(m_odometer, msg::kMustBeNumber);
        return;
    }
    r.odometerKm = *km;
    const std::optional<Money> cost = amountInput(m_cost->text());
    if (!cost) {
        refuse(m_cost, msg::kMustBeNumber);
        return;
    }
    r.cost = *cost;
    r.items = m_items->text().trimmed();
    const Result<> stored = CarServices(CurrentDb()).record(LoginActor(), r, QDate::currentDate());
    if (!stored) {
        showError(stored);
        return;
    }
    if (ShowMsg(msg::kAddedAskContinue, msgstyle::kQuestion) == msgstyle::kYes) {
        startNew();
        m_plate->setFocus(Qt::OtherFocusReason);
        return;
    }
    accept();
}

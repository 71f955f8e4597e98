#include "gui/rental/ViolationWindow.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <limits>

#include "data/Database.h"
#include "data/Schema.h"
#include "gui/browse/ListScreen.h"
#include "gui/browse/UsrCombo.h"
#include "gui/browse/ListScreenConfig.h"
#include "gui/rental/DailyCloseWindow.h"
#include "gui/rental/HoldListWindow.h"
#include "gui/rental/RentalForm.h"
#include "gui/util/DbMessages.h"
#include "gui/util/Dialogs.h"
#include "gui/util/RecordCondition.h"
#include "gui/util/ScreenNames.h"
#include "gui/util/ScreenRegistry.h"
#include "gui/util/WindowHelpers.h"
#include "rental/Ledger.h"
#include "rental/StoredAmount.h"
#include "rental/Violations.h"
#include "shell/Session.h"
#include "util/Messages.h"
#include "util/NumberText.h"

using namespace rentalform;

ViolationWindow::ViolationWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(screens::kViolationEditor);
    setWindowTitle(QStringLiteral("违章登记"));
    m_plate = newPlateLookup(this, "cboPlate");
    m_when = newDateTimeEdit(this, "dtpViolationTime");
    m_place = newLineEdit(this, "txtPlace");
    m_act = newLineEdit(this, "txtAct");
    m_fine = newLineEdit(this, "txtFine");
    m_points = newLineEdit(this, "txtPoints");
    m_state = new QComboBox(this);
    m_state->setObjectName(QStringLiteral("cboState"));
    m_state->addItems(ViolationService::states());
    m_state->setEnabled(false);  // a new violation is "待处理"
    m_match = new QLabel(this);
    m_match->setObjectName(QStringLiteral("lblMatch"));
    m_match->setTextFormat(Qt::PlainText);  // names come from the database
    m_match->setWordWrap(true);

    auto* grid = new QGridLayout;
    addLabelled(grid, 0, 0, QStringLiteral("车牌号码(&N)(*)"), m_plate);
    addLabelled(grid, 0, 1, QStringLiteral("违章时间(&T)"), m_when);
    addLabelled(grid, 1, 0, QStringLiteral("违章地点"), m_place);
    addLabelled(grid, 1, 1, QStringLiteral("违章行为"), m_act);
    addLabelled(grid, 2, 0, QStringLiteral("罚款金额"), m_fine);
    addLabelled(grid, 2, 1, QStringLiteral("扣分"), m_points);
    addLabelled(grid, 3, 0, QStringLiteral("处理状态(&Z)"), m_state);
    grid->addWidget(m_match, 4, 0, 1, 4);
    QPushButton* save = newButton(this, "cmdSave", caption::kSave);
    QPushButton* close = newButton(this, "cmdClose", caption::kClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttonRow({save, close}));
    connect(save, &QPushButton::clicked, this, &ViolationWindow::cmdSave_Click);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_plate, &UsrCombo::Change, this, &ViolationWindow::showMatch);
    connect(m_when, &QDateTimeEdit::dateTimeChanged, this, &ViolationWindow::showMatch);
    m_when->setDateTime(QDateTime::currentDateTime());
}

void ViolationWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    const std::optional<qint64> id = recordIdOf(this);
    if (!id) return;
    const Result<Recordset> rs = CurrentDb().OpenRecordset(
        QStringLiteral("select * from {%1} where {ID} = ?").arg(schema::kViolations), {*id});
    if (!rs || rs->isEmpty()) {
        if (!rs) showError(rs);
        return;
    }
    m_plate->setText(rs->text(0, QStringLiteral("车牌ID")));
    m_when->setDateTime(rs->value(0, QStringLiteral("违章时间")).toDateTime());
    m_place->setText(rs->text(0, QStringLiteral("违章地点")));
    m_act->setText(rs->text(0, QStringLiteral("违章行为")));
    m_fine->setText(moneyFromStored(rs->value(0, QStringLiteral("罚款金额")))
                        .value_or(Money())
                        .text());
    m_points->setText(rs->text(0, QStringLiteral("扣分")));
    m_state->setCurrentText(rs->text(0, QStringLiteral("处理状态")));
    // What the authorities reported stays as recorded; the desk moves the state on.
    for (QWidget* w : std::initializer_list<QWidget*>{m_plate, m_when, m_place, m_act, m_fine,
                                                      m_points})
        w->setEnabled(false);
    m_state->setEnabled(true);
    m_state->setFocus(Qt::OtherFocusReason);
}

void ViolationWindow::showMatch() {
    const QString plate = m_plate->text().trimmed();
    if (plate.isEmpty()) {
        m_match->clear();
        return;
    }
    const Result<std::optional<RentalMatch>> match = ViolationService(CurrentDb())
        .findRental(plate, m_when->dateTime(), ledger::now());
    if (!match) {
        m_match->setText(match.failure().text);
        return;
    }
    if (!*match) {
        m_match->setText(ViolationService::kNoRentalMessage);
        return;
    }
    const RentalMatch& m = **match;
    m_match->setText(QStringLiteral("合同 %1:客户 %2,电话 %3,租期 %4 至 %5")
                         .arg(m.contractNo, m.customerName.isEmpty() ? m.customer : m.customerName,
                              m.phone, m.pickUp.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                              m.returned.isValid()
                                  ? m.returned.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                  : QStringLiteral("今(未还)")));
}

void ViolationWindow::cmdSave_Click() {
    if (const std::optional<qint64> id = recordIdOf(this)) {
        const Result<> saved =
            ViolationService(CurrentDb()).setState(LoginActor(), *id, m_state->currentText());
        if (!saved) {
            showError(saved);
            return;
        }
        accept();
        return;
    }
    if (!UsrCombo::checkAll(this) || !CheckRequired(this)) return;
    Violation v;
    v.plate = m_plate->text().trimmed();
    v.at = m_when->dateTime();
    v.place = m_place->text().trimmed();
    v.act = m_act->text().trimmed();
    const std::optional<Money> fine = amountInput(m_fine->text());
    if (!fine) {
        refuse(m_fine, msg::kMustBeNumber);
        return;
    }
    v.fine = *fine;
    // No points typed: none taken.
    const std::optional<qint64> points = halfWidth(m_points->text()).trimmed().isEmpty()
                                             ? std::optional<qint64>(0)
                                             : countInput(m_points->text());
    if (!points || *points > std::numeric_limits<int>::max()) {
        refuse(m_points, msg::kMustBeNumber);
        return;
    }
    v.points = int(*points);
    const Result<qint64> stored = ViolationService(CurrentDb()).add(LoginActor(), v, ledger::now());
    if (!stored) {
        showError(stored);
        return;
    }
    accept();
}

void registerViolationScreens() {
    const ListScreenConfig config{
        screens::kViolationList,
        QStringLiteral("违章管理"),
        QStringLiteral("select v.{ID}, v.{车牌ID}, v.{违章时间}, v.{违章地点}, v.{违章行为}, "
                       "v.{罚款金额}, v.{扣分}, v.{处理状态}, r.{合同编号}, r.{客户ID}, "
                       "v.{登记时间}, v.{经办人} from {%1} v left join {%2} r on r.{ID} = v.{合同ID} "
                       "order by v.{违章时间} desc, v.{ID}")
            .arg(schema::kViolations, schema::kContracts),
        {},
        screens::kViolationEditor,
        ListScreenConfig::Layout::Standard};
    ScreenRegistry::registerList(config.name, [config] { return new ListScreen(config); });
    ScreenRegistry::registerEditor(screens::kViolationEditor, [](QWidget* parent) -> QDialog* {
        return new ViolationWindow(parent);
    });
    ScreenRegistry::registerEditor(screens::kHoldList, [](QWidget* parent) -> QDialog* {
        return new HoldListWindow(parent);
    });
    ScreenRegistry::registerEditor(screens::kDailyClose, [](QWidget* parent) -> QDialog* {
        return new DailyCloseWindow(parent);
    });
}

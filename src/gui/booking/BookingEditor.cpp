#include "gui/booking/BookingEditor.h"

#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "booking/BookingService.h"
#include "data/Database.h"
#include "gui/browse/UsrCombo.h"
#include "gui/rental/RentalEditWindow.h"
#include "gui/util/DbMessages.h"
#include "gui/util/Dialogs.h"
#include "gui/util/RecordCondition.h"
#include "gui/util/ScreenNames.h"
#include "gui/util/WindowHelpers.h"
#include "shell/Session.h"
#include "util/Messages.h"

namespace {

const QString kBookedMessage = QStringLiteral("预订已登记,预订号 %1。");
const QString kAskCancel = QStringLiteral("是否取消该预订?");

UsrCombo* newLookup(QWidget* parent, const char* name, const QString& source) {
    auto* combo = new UsrCombo(parent);
    combo->setObjectName(QString::fromUtf8(name));
    combo->setProperty(kTagProperty, QStringLiteral("1"));
    combo->setDataSource(source);
    return combo;
}

QDateTimeEdit* newDateTimeEdit(QWidget* parent, const char* name, const QDateTime& at) {
    auto* edit = new QDateTimeEdit(at, parent);
    edit->setObjectName(QString::fromUtf8(name));
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    edit->setCalendarPopup(true);
    return edit;
}

QPushButton* newButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromUtf8(name));
    button->setAutoDefault(false);
    return button;
}

void addLabelled(QGridLayout* grid, int row, const QString& caption, QWidget* control) {
    auto* label = new QLabel(caption, control->parentWidget());
    label->setBuddy(control);
    grid->addWidget(label, row, 0);
    grid->addWidget(control, row, 1);
}

}  // namespace

BookingEditor::BookingEditor(QWidget* parent, BookingService::Clock clock)
    : QDialog(parent), m_clock(std::move(clock)) {
    setObjectName(screens::kBookingEditor);
    setWindowTitle(QStringLiteral("预订登记"));
    buildControls();
}

void BookingEditor::buildControls() {
    m_car = newLookup(
        this, "cboCar",
        QStringLiteral("Select {车牌号码} from {%1} order by {车牌号码}").arg(schema::kCars));
    m_customer =
        newLookup(this, "cboCustomer",
                  QStringLiteral("Select {客户信息} from {%1}").arg(schema::kCustomerView));
    m_mode = newLookup(this, "cboMode",
                       QStringLiteral("Select {租赁模式} from {%1}").arg(schema::kRentalModes));
    // A booking is for a day ahead, from the next full hour.
    QDateTime from = m_clock().addDays(1);
    from.setTime(QTime(from.time().hour(), 0));
    m_start = newDateTimeEdit(this, "dtStart", from);
    m_end = newDateTimeEdit(this, "dtEnd", from.addDays(1));
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("lblState"));
    m_state->setTextFormat(Qt::PlainText);

    auto* grid = new QGridLayout;
    addLabelled(grid, 0, QStringLiteral("车牌ID(*)"), m_car);
    addLabelled(grid, 1, QStringLiteral("客户ID(*)"), m_customer);
    addLabelled(grid, 2, QStringLiteral("租赁模式(*)"), m_mode);
    addLabelled(grid, 3, caption::kBookingStart + QStringLiteral("(*)"), m_start);
    addLabelled(grid, 4, caption::kBookingEnd + QStringLiteral("(*)"), m_end);
    grid->addWidget(m_state, 5, 0, 1, 2);
    auto* note = new QLabel(caption::kRequiredNote, this);
    note->setObjectName(QStringLiteral("lblNote"));
    grid->addWidget(note, 6, 0, 1, 2);

    m_cmdSave = newButton(this, "cmdSave", caption::kSave);
    m_cmdCancelBooking = newButton(this, "cmdCancelBooking", QStringLiteral("取消预订(&X)"));
    m_cmdCancelBooking->setEnabled(false);
    m_cmdToRental = newButton(this, "cmdToRental", QStringLiteral("转为租车(&R)"));
    m_cmdToRental->setEnabled(false);
    auto* cmdClose = newButton(this, "cmdClose", caption::kClose);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {m_cmdSave, m_cmdToRental, m_cmdCancelBooking, cmdClose})
        buttons->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    setMinimumWidth(twips(6000));

    connect(m_cmdSave, &QPushButton::clicked, this, &BookingEditor::cmdSave_Click);
    connect(m_cmdCancelBooking, &QPushButton::clicked, this,
            &BookingEditor::cmdCancelBooking_Click);
    connect(m_cmdToRental, &QPushButton::clicked, this, &BookingEditor::cmdToRental_Click);
    connect(cmdClose, &QPushButton::clicked, this, &BookingEditor::cmdClose_Click);
}

void BookingEditor::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first time: a message box closing shows the window again.
    if (m_loaded) return;
    m_loaded = true;
    loadRecord();
}

void BookingEditor::loadRecord() {
    const std::optional<qint64> id = recordIdOf(this);
    if (!id) return;
    Booking b;
    const BookingService::Status loaded = BookingService(CurrentDb()).load(*id, &b);
    if (!loaded) {
        showError(loaded.failure);
        return;
    }
    m_record = b;
    m_car->setText(b.plate);
    m_customer->setText(b.customer);
    m_mode->setText(b.mode);
    m_start->setDateTime(b.start);
    m_end->setDateTime(b.end);
    m_state->setText(QStringLiteral("预订号 %1,状态:%2,经办人 %3,登记于 %4")
                         .arg(b.id)
                         .arg(b.state, b.createdBy, BookingService::periodText(b.createdAt)));
    // A stored booking is cancelled and booked again rather than moved.
    for (QWidget* w : std::initializer_list<QWidget*>{m_car, m_customer, m_mode, m_start, m_end})
        w->setEnabled(false);
    m_cmdSave->setEnabled(false);
    m_cmdCancelBooking->setEnabled(b.state == schema::kBookingOpen);
    m_cmdToRental->setEnabled(b.state == schema::kBookingOpen);
}

void BookingEditor::cmdSave_Click() {
    if (m_record.id >= 0) return;
    if (!CheckRequired(this)) return;
    Booking b;
    b.plate = m_car->text();
    b.customer = m_customer->text();
    b.mode = m_mode->text();
    b.start = m_start->dateTime();
    b.end = m_end->dateTime();
    qint64 id = -1;
    const BookingService::Status booked =
        BookingService(CurrentDb(), m_clock).book(LoginActor(), b, &id);
    if (!booked) {
        showError(booked.failure);
        return;
    }
    ShowMsg(kBookedMessage.arg(id));
    accept();
}

void BookingEditor::cmdCancelBooking_Click() {
    if (m_record.id < 0) return;
    if (ShowMsg(kAskCancel, msgstyle::kQuestion | msgstyle::kDefaultNo) != msgstyle::kYes) return;
    const BookingService::Status cancelled =
        BookingService(CurrentDb()).cancel(LoginActor(), m_record.id);
    if (!cancelled) {
        showError(cancelled.failure);
        return;
    }
    accept();
}

// The rental editor marks the booking done in the contract's own transaction.
void BookingEditor::cmdToRental_Click() {
    if (m_record.id < 0 || m_record.state != schema::kBookingOpen) return;
    RentalEditWindow rental(this);
    rental.takeBooking(m_record);
    bool stored = false;
    connect(&rental, &RentalEditWindow::contractStored, this, [&stored] { stored = true; });
    rental.exec();
    if (stored) accept();
}

void BookingEditor::cmdClose_Click() {
    reject();
}

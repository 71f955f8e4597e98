#include "gui/rental/RentalForm.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStringList>

#include "data/Schema.h"
#include "gui/browse/UsrCombo.h"
#include "gui/util/DateTimeInput.h"
#include "gui/util/Dialogs.h"
#include "gui/util/WindowHelpers.h"
#include "rental/HandOver.h"
#include "rental/Ledger.h"
#include "util/NumberText.h"

namespace rentalform {

QLabel* addLabelled(QGridLayout* grid, int row, int pair, const QString& caption,
                    QWidget* control) {
    auto* label = new QLabel(caption, grid->parentWidget());
    label->setObjectName(QStringLiteral("lbl") + control->objectName());
    // A composite control takes its access key on the box that holds its focus.
    label->setBuddy(control->focusProxy() ? control->focusProxy() : control);
    label->setEnabled(control->isEnabled());
    grid->addWidget(label, row, pair * 2);
    grid->addWidget(control, row, pair * 2 + 1);
    return label;
}

QDateTimeEdit* newDateTimeEdit(QWidget* parent, const char* name) {
    QDateTimeEdit* edit = new DateTimeInput(parent);
    edit->setObjectName(QString::fromUtf8(name));
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    edit->setCalendarPopup(true);
    return edit;
}

QLineEdit* newLineEdit(QWidget* parent, const char* name, bool required) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromUtf8(name));
    if (required) edit->setProperty(kTagProperty, QStringLiteral("1"));
    return edit;
}

UsrCombo* newLookup(QWidget* parent, const char* name, const QString& source,
                    const QVariantList& values) {
    auto* combo = new UsrCombo(parent);
    combo->setObjectName(QString::fromUtf8(name));
    combo->setProperty(kTagProperty, QStringLiteral("1"));
    combo->setDataSource(source, values);
    return combo;
}

UsrCombo* newPlateLookup(QWidget* parent, const char* name) {
    return newLookup(parent, name,
                     QStringLiteral("Select {车牌号码} from {%1}").arg(schema::kCars));
}

QWidget* newFuelSlider(QWidget* parent, const char* name, QSlider** slider) {
    auto* holder = new QWidget(parent);
    holder->setObjectName(QString::fromUtf8(name) + QStringLiteral("Box"));
    auto* s = new QSlider(Qt::Horizontal, holder);
    s->setObjectName(QString::fromUtf8(name));
    s->setRange(0, handover::kFullTank);
    s->setPageStep(1);
    s->setTickPosition(QSlider::TicksBelow);
    s->setTickInterval(1);
    s->setValue(handover::kFullTank);
    auto* shown = new QLabel(fuelText(s->value()), holder);
    shown->setObjectName(QString::fromUtf8(name) + QStringLiteral("Value"));
    QObject::connect(s, &QSlider::valueChanged, shown,
                     [shown](int v) { shown->setText(fuelText(v)); });
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(s, 1);
    row->addWidget(shown);
    holder->setFocusProxy(s);
    *slider = s;
    return holder;
}

QString fuelText(int eighths) {
    return QStringLiteral("%1/%2").arg(eighths).arg(handover::kFullTank);
}

QPushButton* newButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromUtf8(name));
    button->setAutoDefault(false);
    return button;
}

QHBoxLayout* buttonRow(std::initializer_list<QPushButton*> buttons) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton* b : buttons) row->addWidget(b);
    return row;
}

QString explanationText(const QStringList& lines) {
    QString text;
    for (const QString& line : lines) text += QLatin1Char('\n') + line;
    return text;
}

QComboBox* newPaymentMethodCombo(QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("cboPayMethod"));
    combo->addItem(QString());
    combo->addItems(ledger::paymentMethods());
    return combo;
}

bool refuse(QWidget* box, const QString& message) {
    ShowMsg(message, msgstyle::kInformation);
    box->setFocus(Qt::OtherFocusReason);
    return false;
}

}  // namespace rentalform

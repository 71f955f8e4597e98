#include "gui/util/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QQueue>
#include <QWidget>

#include "gui/util/WindowFit.h"
#include "gui/util/WindowHelpers.h"
#include "util/Messages.h"

namespace {

struct Script {
    bool on = false;
    QQueue<int> answers;
    QQueue<std::optional<QString>> inputs;
    QList<DialogSeam::Shown> shown;
};

Script& script() {
    static Script s;
    return s;
}

QWidget* dialogParent() {
    QWidget* w = QApplication::activeModalWidget();
    if (!w) w = QApplication::activeWindow();
    return w;
}

}  // namespace

int ShowMsg(const QString& message, int style) {
    using namespace msgstyle;
    const bool question = (style & 4) != 0;
    Script& s = script();
    if (s.on) {
        s.shown.append({message, style, QString()});
        if (!s.answers.isEmpty()) return s.answers.dequeue();
        return question ? kNo : kOk;
    }
    QMessageBox box(question ? QMessageBox::Question : QMessageBox::Information, AppTitle(),
                    message, question ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok,
                    dialogParent());
    // Messages carry names and values from the database and from what was typed: shown as
    // they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    fitCaption(box);
    if (QAbstractButton* ok = box.button(QMessageBox::Ok)) ok->setText(caption::kOk);
    if (QAbstractButton* yes = box.button(QMessageBox::Yes)) yes->setText(caption::kYes);
    if (QAbstractButton* no = box.button(QMessageBox::No)) no->setText(caption::kNo);
    if (question && (style & kDefaultNo)) box.setDefaultButton(QMessageBox::No);
    const int pressed = box.exec();
    if (!question) return kOk;
    return pressed == QMessageBox::Yes ? kYes : kNo;
}

int showMsgOffering(const QString& message, const QString& offer) {
    using namespace msgstyle;
    Script& s = script();
    if (s.on) {
        s.shown.append({message, kInformation, offer});
        if (!s.answers.isEmpty()) return s.answers.dequeue();
        return kOk;
    }
    QMessageBox box(QMessageBox::Information, AppTitle(), message, QMessageBox::Ok, dialogParent());
    fitCaption(box);
    box.button(QMessageBox::Ok)->setText(caption::kOk);
    QPushButton* extra = box.addButton(offer, QMessageBox::ActionRole);
    box.exec();
    return box.clickedButton() == extra ? kYes : kOk;
}

QString inputPrompt(const QString& prompt, const QString& offered, bool secret, bool* accepted) {
    Script& s = script();
    if (s.on) {
        s.shown.append({prompt, 0, offered});
        std::optional<QString> answer;
        if (!s.inputs.isEmpty()) answer = s.inputs.dequeue();
        if (accepted) *accepted = answer.has_value();
        return answer.value_or(QString());
    }
    QInputDialog box(dialogParent());
    box.setWindowTitle(AppTitle());
    box.setInputMode(QInputDialog::TextInput);
    box.setLabelText(prompt);
    box.setTextEchoMode(secret ? QLineEdit::Password : QLineEdit::Normal);
    box.setTextValue(offered);
    for (QLabel* label : box.findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
    box.setOkButtonText(caption::kOk);
    box.setCancelButtonText(caption::kCancel);
    // The box sizes itself from its layout, so the room for the title goes to its text field.
    if (auto* field = box.findChild<QLineEdit*>()) {
        const QMargins margins = box.layout() ? box.layout()->contentsMargins() : QMargins();
        field->setMinimumWidth(captionWidth(box.windowTitle()) - margins.left() - margins.right());
    }
    const bool ok = box.exec() == QDialog::Accepted;
    if (accepted) *accepted = ok;
    return ok ? box.textValue() : QString();
}

namespace DialogSeam {

void enableScripting(bool on) {
    script().on = on;
}
bool scripting() {
    return script().on;
}
void queueAnswer(int button) {
    script().answers.enqueue(button);
}
void queueInput(const QString& text) {
    script().inputs.enqueue(text);
}
void queueInputCancel() {
    script().inputs.enqueue(std::nullopt);
}
const QList<Shown>& shown() {
    return script().shown;
}

QStringList shownTexts() {
    QStringList texts;
    for (const Shown& s : script().shown) texts << s.text;
    return texts;
}

void clear() {
    script().answers.clear();
    script().inputs.clear();
    script().shown.clear();
}

}  // namespace DialogSeam

#include "gui/util/Dialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QQueue>
#include <QWidget>

#include "gui/util/WindowHelpers.h"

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
    const int pressed = box.exec();
    if (!question) return kOk;
    return pressed == QMessageBox::Yes ? kYes : kNo;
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
    QInputDialog dialog(dialogParent());
    dialog.setWindowTitle(AppTitle());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setLabelText(prompt);
    dialog.setTextEchoMode(secret ? QLineEdit::Password : QLineEdit::Normal);
    dialog.setTextValue(offered);
    for (QLabel* label : dialog.findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
    const bool ok = dialog.exec() == QDialog::Accepted;
    if (accepted) *accepted = ok;
    return ok ? dialog.textValue() : QString();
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

#pragma once

#include <QList>
#include <QString>
#include <optional>

// Message-box styles and answers, as the standard message-box values.
namespace msgstyle {
constexpr int kInformation = 64;  // information icon, OK
constexpr int kQuestion = 36;     // question icon, Yes and No
// Added to a question that replaces or deletes data: No is the default, so Enter keeps the data.
constexpr int kDefaultNo = 256;
constexpr int kOk = 1;
constexpr int kYes = 6;
constexpr int kNo = 7;
}  // namespace msgstyle

// Every message box of the program. Titled with the product title; returns the button pressed.
int ShowMsg(const QString& message, int style = msgstyle::kInformation);

// An information box with one more button beside OK, for a step the message offers (such as
// opening a folder). Returns msgstyle::kYes when that button was pressed, kOk otherwise.
int showMsgOffering(const QString& message, const QString& offer);

// Every input box of the program: a prompt line, a field pre-filled with `offered`, OK and
// Cancel. Returns the field's text on OK and the empty text on Cancel (*accepted tells which).
QString inputPrompt(const QString& prompt, const QString& offered, bool secret = false,
                    bool* accepted = nullptr);

// The one seam that tests answer message and input boxes through. Once scripting is on, no
// dialog is ever shown: answers come from the queues (OK, No and Cancel when a queue is empty)
// and everything shown is recorded.
namespace DialogSeam {

struct Shown {
    QString text;
    int style = 0;    // 0 for an input box
    QString offered;  // an input box's pre-filled text, or the offered button's caption
};

void enableScripting(bool on = true);
bool scripting();
void queueAnswer(int button);
void queueInput(const QString& text);
void queueInputCancel();
const QList<Shown>& shown();
QStringList shownTexts();
void clear();

}  // namespace DialogSeam

#include "gui/util/GuiPrompts.h"

#include <QApplication>
#include <QLabel>

#include "gui/util/Dialogs.h"

GuiPrompts::~GuiPrompts() {
    delete m_progress.data();
}

QString GuiPrompts::ask(const QString& prompt, const QString& offered, bool secret) {
    return inputPrompt(prompt, offered, secret);
}

void GuiPrompts::tell(const QString& message) {
    ShowMsg(message, msgstyle::kInformation);
}

void GuiPrompts::progress(const QString& line) {
    if (!m_progress) {
        m_progress = new QLabel;
        m_progress->setObjectName(QStringLiteral("lblProgress"));
        m_progress->setWindowTitle(QApplication::applicationDisplayName());
        m_progress->setMargin(16);
    }
    m_progress->setText(line);
    m_progress->show();
    // The step that follows holds the thread; paint the line first, take no input meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

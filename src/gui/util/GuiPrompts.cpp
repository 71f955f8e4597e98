#include "gui/util/GuiPrompts.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QProgressDialog>
#include <QTimer>

#include "gui/util/Dialogs.h"
#include "gui/util/WindowHelpers.h"
#include "util/Messages.h"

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

bool GuiPrompts::waitFor(const QString& message, const std::function<bool()>& answered) {
    if (answered()) return true;
    QProgressDialog dialog;
    dialog.setObjectName(QStringLiteral("prgWaiting"));
    dialog.setWindowTitle(AppTitle());
    dialog.setLabelText(message);
    dialog.setCancelButtonText(caption::kCancel);
    dialog.setRange(0, 0);
    dialog.setMinimumDuration(0);
    dialog.setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (answered()) loop.quit();
    });
    QObject::connect(&dialog, &QProgressDialog::canceled, &loop, &QEventLoop::quit);
    poll.start(50);
    dialog.show();
    loop.exec();
    return answered();
}

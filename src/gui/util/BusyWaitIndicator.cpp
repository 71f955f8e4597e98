#include "gui/util/BusyWaitIndicator.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "util/Messages.h"

BusyWaitIndicator::BusyWaitIndicator() {
    setBusyWaitObserver(this);
}

BusyWaitIndicator::~BusyWaitIndicator() {
    if (busyWaitObserver() == this) setBusyWaitObserver(nullptr);
    waitEnded();
}

bool BusyWaitIndicator::keepWaiting(int elapsedMs) {
    if (!m_cursorSet) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_cursorSet = true;
    }
    if (elapsedMs >= kShowAfterMs && !m_panel) showPanel();
    // The statement holds the window's thread: only the panel is served meanwhile (it is
    // application-modal, so no other window takes a click or a key in the middle of it).
    if (m_panel) QCoreApplication::processEvents();
    return !m_cancelled;
}

void BusyWaitIndicator::waitEnded() {
    if (m_panel) delete m_panel.data();
    if (m_cursorSet) QApplication::restoreOverrideCursor();
    m_cursorSet = false;
    m_cancelled = false;
}

void BusyWaitIndicator::showPanel() {
    auto* panel = new QDialog(QApplication::activeWindow());
    panel->setObjectName(QStringLiteral("frmBusyWait"));
    panel->setWindowTitle(QApplication::applicationDisplayName());
    panel->setWindowModality(Qt::ApplicationModal);
    auto* text = new QLabel(kWaitingText, panel);
    text->setObjectName(QStringLiteral("lblBusyWait"));
    auto* cancel = new QPushButton(caption::kCancel, panel);
    cancel->setObjectName(QStringLiteral("cmdCancelWait"));
    cancel->setDefault(true);
    auto* layout = new QHBoxLayout(panel);
    layout->addWidget(text);
    layout->addWidget(cancel);
    // Escape, Enter on the button, or a click: the statement gives up at its next look.
    QObject::connect(cancel, &QPushButton::clicked, panel, &QDialog::reject);
    QObject::connect(panel, &QDialog::rejected, panel, [this] { m_cancelled = true; });
    m_panel = panel;
    panel->show();
    cancel->setFocus(Qt::OtherFocusReason);
}

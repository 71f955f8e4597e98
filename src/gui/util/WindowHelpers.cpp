#include "gui/util/WindowHelpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <functional>

#include "gui/util/Dialogs.h"
#include "gui/util/LookupInput.h"
#include "gui/util/WindowArrangement.h"
#include "util/Messages.h"

void SetFormCaptions() {
    const QString title = AppTitle();
    auto append = [&](QWidget* w) {
        if (!w->windowTitle().contains(title))
            w->setWindowTitle(w->windowTitle() + QLatin1Char('-') + title);
    };
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->inherits("QMenu") || w->inherits("QToolTip") || w->windowType() == Qt::Popup ||
            w->windowType() == Qt::ToolTip || w->windowType() == Qt::Desktop)
            continue;
        append(w);
        for (QMdiArea* area : w->findChildren<QMdiArea*>())
            for (QMdiSubWindow* sub : area->subWindowList())
                if (sub->widget())
                    append(sub->widget()), sub->setWindowTitle(sub->widget()->windowTitle());
    }
}

namespace {

bool isInput(const QWidget* w) {
    return qobject_cast<const LookupInput*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QDateTimeEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QCheckBox*>(w);
}

// Inputs in creation order. Composite inputs (a combo box's line edit, a picker's line edit) are
// one input, so their inner widgets are not visited.
void visitInputs(QWidget* parent, const std::function<bool(QWidget*)>& visit, bool* stop) {
    for (QObject* child : parent->children()) {
        if (*stop) return;
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow()) continue;
        if (isInput(w)) {
            if (!visit(w)) *stop = true;
        } else {
            visitInputs(w, visit, stop);
        }
    }
}

void forEachInput(QWidget* window, const std::function<bool(QWidget*)>& visit) {
    bool stop = false;
    visitInputs(window, visit, &stop);
}

QString inputText(const QWidget* w) {
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    if (auto* c = qobject_cast<const QComboBox*>(w)) return c->currentText();
    if (auto* p = qobject_cast<const QPlainTextEdit*>(w)) return p->toPlainText();
    if (auto* t = qobject_cast<const QTextEdit*>(w)) return t->toPlainText();
    if (auto* l = qobject_cast<const LookupInput*>(w)) return l->text();
    return QString();
}

}  // namespace

bool CheckRequired(QWidget* window) {
    bool ok = true;
    forEachInput(window, [&](QWidget* w) {
        if (qobject_cast<QDateTimeEdit*>(w) || qobject_cast<QCheckBox*>(w)) return true;
        if (w->property(kTagProperty).toString() != QLatin1String("1") || !inputText(w).isEmpty())
            return true;
        ShowMsg(msg::kRequired, msgstyle::kInformation);
        w->setFocus(Qt::OtherFocusReason);
        ok = false;
        return false;
    });
    return ok;
}

void ClearInputs(QWidget* window, const QDateTime& now) {
    forEachInput(window, [&](QWidget* w) {
        if (auto* l = qobject_cast<LookupInput*>(w)) {
            l->setText(QString());
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            e->clear();
        } else if (auto* d = qobject_cast<QDateTimeEdit*>(w)) {
            d->setDateTime(now);
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            c->setCurrentIndex(-1);
            c->setCurrentText(QString());
        } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
            p->clear();
        } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
            t->clear();
        } else if (auto* b = qobject_cast<QCheckBox*>(w)) {
            b->setChecked(false);
        }
        return true;
    });
}

void FitToMainWindow(QWidget* window) {
    QWidget* frame = window;
    while (frame && !qobject_cast<QMdiSubWindow*>(frame)) frame = frame->parentWidget();
    auto* sub = qobject_cast<QMdiSubWindow*>(frame);
    if (!sub || !sub->mdiArea()) return;
    const QSize area = sub->mdiArea()->viewport()->size();
    sub->setGeometry(0, 0, area.width(), area.height());
}

QMdiSubWindow* addChildWindow(QMdiArea* area, QWidget* screen) {
    const QSize own = screen->testAttribute(Qt::WA_Resized) ? screen->size() : screen->sizeHint();
    QMdiSubWindow* sub = area->addSubWindow(screen);
    windowarrangement::rememberDefaultSize(sub, own);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // The frame's own "Close" answers to Ctrl+W on this platform; two owners of one key make Qt
    // fire neither, so the window menu keeps it.
    if (QMenu* frameMenu = sub->systemMenu()) {
        for (QAction* a : frameMenu->actions()) {
            QList<QKeySequence> keys = a->shortcuts();
            keys.removeAll(QKeySequence(Qt::CTRL | Qt::Key_W));
            keys.removeAll(QKeySequence(Qt::CTRL | Qt::Key_O));
            a->setShortcuts(keys);
        }
    }
    sub->setWindowTitle(screen->windowTitle());
    return sub;
}

void closeScreen(QWidget* screen) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(screen->parentWidget()))
        sub->close();
    else
        screen->close();
}

void SetTopMost(QWidget* window, int flag) {
    if (flag != -1 && flag != -2) return;
    const bool wasVisible = window->isVisible();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, flag == -1);
    if (wasVisible) window->show();
}

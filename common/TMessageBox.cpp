#include "common/TMessageBox.h"

#include "common/KInteraction.h"

#include <QApplication>
#include <QDebug>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace {

// Set once the application's event loop has returned: nobody would ever
// answer a box then, and a worker being stopped must not hold up the exit.
std::atomic<bool> loopEnded{false};

void watchEventLoop()
{
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                     [] { loopEnded = true; });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchEventLoop)

TMessageBox::TMessageBox(const QString &title, const QString &text)
    : TMessageBox(title, text, 0)
{
}

TMessageBox::TMessageBox(const QString &title, const QString &text, int buttons)
    : m_title(title)
    , m_text(text)
    , m_buttons(buttons)
{
}

void TMessageBox::information(const QString &title, const QString &text)
{
    wait(title, text, 0, InformationBox);
}

void TMessageBox::warning(const QString &title, const QString &text)
{
    wait(title, text, 0, WarningBox);
}

int TMessageBox::critical(const QString &title, const QString &text, int buttons)
{
    return wait(title, text, buttons, CriticalBox);
}

int TMessageBox::warningWithButtons(const QString &title, const QString &text, int buttons)
{
    return wait(title, text, buttons, WarningWithButtonsBox);
}

bool TMessageBox::eventLoopEnded()
{
    return loopEnded;
}

int TMessageBox::wait(const QString &title, const QString &text, int buttons, Form form)
{
    if (loopEnded) {
        qWarning().noquote() << text;
        return -1;
    }
    if (KInteraction::hasMessageHandler()) {
        // Scripted: answered here, so a test may block the GUI thread meanwhile.
        return TMessageBox(title, text, buttons).ask(form);
    }
    QCoreApplication *app = QCoreApplication::instance();
    if (!qobject_cast<QApplication *>(app))
        return -1; // no widgets in this process: nobody to ask

    // Each call has its own box object and result, so several waiting workers
    // each get the answer of their own box.
    QEventLoop loop;
    auto *box = new TMessageBox(title, text, buttons);
    QSharedPointer<int> result = QSharedPointer<int>::create(-1);
    box->m_result = result;
    connect(box, &QObject::destroyed, &loop, &QEventLoop::quit);
    box->moveToThread(app->thread());
    box->queue(form);
    loop.exec();
    return *result;
}

void TMessageBox::postInformation()
{
    post(InformationBox);
}

void TMessageBox::postWarning(bool withButtons)
{
    post(withButtons ? WarningWithButtonsBox : WarningBox);
}

void TMessageBox::postCritical()
{
    post(CriticalBox);
}

void TMessageBox::post(Form form)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        delete this;
        return;
    }
    moveToThread(app->thread());
    queue(form);
}

void TMessageBox::queue(Form form)
{
    switch (form) {
    case InformationBox:
        QTimer::singleShot(0, this, &TMessageBox::onInformation);
        break;
    case WarningBox:
        QTimer::singleShot(0, this, &TMessageBox::onWarning);
        break;
    case CriticalBox:
        QTimer::singleShot(0, this, &TMessageBox::onCritical);
        break;
    case WarningWithButtonsBox:
        QTimer::singleShot(0, this, &TMessageBox::onWarning2);
        break;
    }
}

void TMessageBox::onInformation()
{
    finish(ask(InformationBox));
}

void TMessageBox::onWarning()
{
    finish(ask(WarningBox));
}

void TMessageBox::onCritical()
{
    finish(ask(CriticalBox));
}

void TMessageBox::onWarning2()
{
    finish(ask(WarningWithButtonsBox));
}

int TMessageBox::ask(Form form) const
{
    const QMessageBox::Icon icon = form == InformationBox ? QMessageBox::Information
                                   : form == CriticalBox  ? QMessageBox::Critical
                                                          : QMessageBox::Warning;
    QList<KInteraction::MessageButton> buttons;
    if (form == InformationBox || form == WarningBox)
        buttons = {{QMessageBox::Ok, tr("确定")}};
    else if (m_buttons == CancelRetryIgnore)
        buttons = {{QMessageBox::Cancel, tr("取消")}, {QMessageBox::Retry, tr("重试")}, {QMessageBox::Ignore, tr("忽略")}};
    else
        buttons = {{QMessageBox::Yes, tr("是")}, {QMessageBox::No, tr("否")}};
    // The title is kept but never shown.
    return KInteraction::askWithButtons(icon, QString(), m_text, buttons);
}

void TMessageBox::finish(int index)
{
    if (m_result)
        *m_result = index;
    // Deferred: the waiting caller's loop ends when the object is gone.
    deleteLater();
}

#include "app/KMessageBox.h"

#include "common/KInteraction.h"

#include <QThread>

KMessageBox::KMessageBox(QWidget *parent)
    : QMessageBox(parent)
{
}

KMessageBox::~KMessageBox()
{
    m_current.reset();
}

KMessageBox *KMessageBox::instance()
{
    static KMessageBox *box = new KMessageBox;
    return box;
}

void KMessageBox::releaseCurrentBox()
{
    m_current.reset();
}

void KMessageBox::information(const QString &text, int ms)
{
    showNonModal(QMessageBox::Information, text, ms);
}

void KMessageBox::timedWarning(const QString &text, int ms)
{
    showNonModal(QMessageBox::Warning, text, ms);
}

void KMessageBox::titledWarning(const QString &title, const QString &text)
{
    Q_UNUSED(title);
    showNonModal(QMessageBox::Warning, text, 0);
}

void KMessageBox::warning(const QString &text)
{
    showNonModal(QMessageBox::Warning, text, 0);
}

void KMessageBox::qmlWarning(const QString &text)
{
    KInteraction::askWithButtons(QMessageBox::Warning, QString(), text, {{QMessageBox::Ok, tr("确定")}});
}

void KMessageBox::qmlWarning(const QString &text, int timer)
{
    timedWarning(text, timer);
}

bool KMessageBox::qmlWarning(const QString &title, const QString &text)
{
    return KInteraction::askWithButtons(QMessageBox::Warning, title, text,
                                        {{QMessageBox::Yes, tr("是")}, {QMessageBox::No, tr("否")}})
        == 0;
}

void KMessageBox::showNonModal(QMessageBox::Icon icon, const QString &text, int ms)
{
    KInteraction::MessageRequest request;
    request.icon = icon;
    request.text = text;
    request.buttons = QMessageBox::Ok;
    request.defaultButton = QMessageBox::Ok;
    request.textButtons = {{QMessageBox::Ok, tr("确定")}};
    request.timeoutMs = ms;
    request.modal = false;
    if (KInteraction::hasMessageHandler()) {
        KInteraction::showMessage(request);
        return;
    }
    if (QThread::currentThread() != thread()) {
        // Widgets live on the GUI thread; a stray call from a worker is handed over.
        QMetaObject::invokeMethod(this, [this, icon, text, ms] { showNonModal(icon, text, ms); },
                                  Qt::QueuedConnection);
        return;
    }
    // Replacing the pointer deletes the previous box (and its timer).
    m_current.reset(KInteraction::showMessage(request));
}

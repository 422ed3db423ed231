#include "common/KNotice.h"

#include "common/KInteraction.h"

#include <QCoreApplication>
#include <QSharedPointer>
#include <QThread>

namespace {

// Touched on the GUI thread only.
QSharedPointer<QMessageBox> current;

// The texts keep the translation context of the QML message box object.
QString text(const char *source)
{
    return QCoreApplication::translate("KMessageBox", source);
}

} // namespace

void KNotice::information(const QString &text, int ms)
{
    show(QMessageBox::Information, text, ms);
}

void KNotice::warning(const QString &text, int ms)
{
    show(QMessageBox::Warning, text, ms);
}

void KNotice::show(QMessageBox::Icon icon, const QString &message, int ms)
{
    KInteraction::MessageRequest request;
    request.icon = icon;
    request.text = message;
    request.buttons = QMessageBox::Ok;
    request.defaultButton = QMessageBox::Ok;
    request.textButtons = {{QMessageBox::Ok, text("确定")}};
    request.timeoutMs = ms;
    request.modal = false;
    if (KInteraction::hasMessageHandler()) {
        KInteraction::showMessage(request);
        return;
    }
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    if (QThread::currentThread() != app->thread()) {
        // Widgets live on the GUI thread; a stray call from a worker is handed over.
        QMetaObject::invokeMethod(app, [icon, message, ms] { show(icon, message, ms); }, Qt::QueuedConnection);
        return;
    }
    // Replacing the pointer deletes the previous box (and its timer).
    current.reset(KInteraction::showMessage(request));
}

void KNotice::modalWarning(const QString &message)
{
    KInteraction::askWithButtons(QMessageBox::Warning, QString(), message, {{QMessageBox::Ok, text("确定")}});
}

bool KNotice::askYesNo(const QString &title, const QString &message)
{
    return KInteraction::askWithButtons(QMessageBox::Warning, title, message,
                                        {{QMessageBox::Yes, text("是")}, {QMessageBox::No, text("否")}})
        == 0;
}

QMessageBox *KNotice::currentBox()
{
    return current.data();
}

void KNotice::releaseCurrentBox()
{
    current.reset();
}

#include "app/KMessageBox.h"

#include "app/TMessageBox.h"
#include "common/KInteraction.h"

#include <QAbstractButton>
#include <QApplication>
#include <QThread>
#include <QTimer>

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

void KMessageBox::qmlWarning(const QString &text)
{
    TMessageBox::warning(QString(), text);
}

void KMessageBox::showNonModal(QMessageBox::Icon icon, const QString &text, int ms)
{
    if (KInteraction::hasMessageHandler()) {
        KInteraction::MessageRequest request;
        request.icon = icon;
        request.text = text;
        request.buttons = QMessageBox::Ok;
        request.timeoutMs = ms;
        KInteraction::message(request);
        return;
    }
    if (QThread::currentThread() != thread()) {
        // Widgets live on the GUI thread; a stray call from a worker is handed over.
        QMetaObject::invokeMethod(this, [this, icon, text, ms] { showNonModal(icon, text, ms); },
                                  Qt::QueuedConnection);
        return;
    }
    auto *box = new QMessageBox(icon, QString(), text, QMessageBox::NoButton);
    // The previous box is released here; deleting it later keeps a box safe whose
    // own button press led to this call.
    m_current = QSharedPointer<QMessageBox>(box, [](QMessageBox *old) {
        old->hide();
        old->deleteLater();
    });
    box->setModal(false);
    box->setStandardButtons(QMessageBox::Ok);
    box->button(QMessageBox::Ok)->setText(tr("确定"));
    if (ms > 0)
        QTimer::singleShot(ms, box, &QMessageBox::accept);
    box->show();
}

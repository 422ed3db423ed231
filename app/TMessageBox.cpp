/*
 * Shows a modal box for whichever thread asks and holds the caller until it is answered. ask()
 * builds a box object, hands it to the GUI thread and posts the slot its caller named. The slot
 * stores the pressed index and schedules the object's deletion, and that deletion ends the
 * caller's wait.
 */
#include "app/TMessageBox.h"

#include "common/KInteraction.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QThread>

TMessageBox::TMessageBox(const QString &title, const QString &text, int buttons)
    : m_title(title)
    , m_text(text)
    , m_buttons(buttons)
{
}

void TMessageBox::information(const QString &title, const QString &text)
{
    ask(title, text, 0, "onInformation", QMessageBox::Information);
}

void TMessageBox::warning(const QString &title, const QString &text)
{
    ask(title, text, 0, "onWarning", QMessageBox::Warning);
}

int TMessageBox::ask(const QString &title, const QString &text, int buttons, const char *slot,
                     QMessageBox::Icon icon)
{
    if (KInteraction::hasMessageHandler()) {
        KInteraction::MessageRequest request;
        request.icon = icon;
        request.text = text;
        request.buttons = QMessageBox::Ok;
        KInteraction::message(request);
        return 0;
    }
    QCoreApplication *app = QCoreApplication::instance();
    if (!qobject_cast<QApplication *>(app))
        return -1; // no widgets in this process: nobody to ask

    // Each call has its own box object and result, so several waiting workers
    // each get the answer of their own box.
    QSharedPointer<int> result = QSharedPointer<int>::create(-1);
    QEventLoop loop;
    auto *box = new TMessageBox(title, text, buttons);
    // Shared with the caller, because the box is already destroyed when the result is read below.
    box->m_result = result;
    // The loop belongs to the calling thread, so for a worker the quit arrives as a queued event:
    // a box closed before exec() starts still ends the wait.
    connect(box, &QObject::destroyed, &loop, &QEventLoop::quit);
    box->moveToThread(app->thread());
    // Queued even when the caller is the GUI thread, so the box opens only once the loop below
    // runs.
    QMetaObject::invokeMethod(box, slot, Qt::QueuedConnection);
    loop.exec();
    return *result;
}

void TMessageBox::onInformation()
{
    *m_result = showModal(QMessageBox::Information, {tr("确定")});
    deleteLater();
}

void TMessageBox::onWarning()
{
    *m_result = showModal(QMessageBox::Warning, {tr("确定")});
    deleteLater();
}

int TMessageBox::showModal(QMessageBox::Icon icon, const QStringList &buttonTexts)
{
    QMessageBox box(icon, QString(), m_text, QMessageBox::NoButton);
    QList<QAbstractButton *> buttons;
    for (const QString &label : buttonTexts)
        buttons.append(box.addButton(label, QMessageBox::AcceptRole));
    box.setDefaultButton(qobject_cast<QPushButton *>(buttons.value(0)));
    box.exec();
    // A null button is not in the list and gives -1.
    return buttons.indexOf(box.clickedButton());
}

/*
 * Turns each question to the operator into a request and answers it from an installed handler or,
 * without one, from a real dialog. The convenience calls end in message(), fileDialog() or
 * textInput(), which copy their handler under one mutex and call it on the calling thread; a real
 * dialog runs on the GUI thread while a worker blocks. Without a QApplication no dialog opens and
 * the default or cancelled answer is returned. showMessage() stands apart: it does not wait for an
 * answer and hands the real box to its caller.
 */
#include "common/KInteraction.h"

#include "common/KTitledMessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMutex>
#include <QMutexLocker>
#include <QPushButton>
#include <QThread>
#include <QTimer>

namespace {

// Guards the three handlers below. It is held only to copy, swap or test them, not while one runs:
// the mutex is not recursive, and a handler may call back into a setter.
QMutex handlerMutex;
KInteraction::MessageHandler messageHandler;
KInteraction::FileHandler fileHandler;
KInteraction::TextHandler textHandler;

// Runs a modal box and maps its result to a standard button. Buttons with texts of their own need
// the second path, because exec() reports no standard button for them.
QMessageBox::StandardButton showMessageBox(const KInteraction::MessageRequest &r)
{
    if (r.textButtons.isEmpty()) {
        KTitledMessageBox box(r.icon, r.title, r.text, r.buttons);
        if (r.defaultButton != QMessageBox::NoButton)
            box.setDefaultButton(r.defaultButton);
        // With the box as context, the timer dies with it and the lambda cannot reach a destroyed
        // box.
        if (r.timeoutMs > 0)
            QTimer::singleShot(r.timeoutMs, &box, [&box] { box.done(QMessageBox::Ok); });
        return QMessageBox::StandardButton(box.exec());
    }
    // As Qt's message box with button texts: action buttons keep the given
    // order; the first is the default and no escape button is set (a single
    // button still closes the box on escape).
    KTitledMessageBox box(r.icon, r.title, r.text, QMessageBox::NoButton);
    // Same order as textButtons, so an index into one list fits the other.
    QList<QAbstractButton *> buttons;
    for (const KInteraction::MessageButton &b : r.textButtons)
        buttons.append(box.addButton(b.text, QMessageBox::ActionRole));
    QPushButton *defaultButton = qobject_cast<QPushButton *>(buttons.first());
    // A requested default replaces the first button; when none matches, as with NoButton, the
    // first one stays.
    for (int i = 0; i < r.textButtons.size(); ++i)
        if (r.textButtons.at(i).button == r.defaultButton)
            defaultButton = qobject_cast<QPushButton *>(buttons.at(i));
    box.setDefaultButton(defaultButton);
    if (r.timeoutMs > 0)
        QTimer::singleShot(r.timeoutMs, &box, [&box] { box.done(0); });
    box.exec();
    // After a timeout's done(0) no button was clicked: clickedButton() is null, the index is -1
    // and the answer NoButton. With Yes and No, a click on the second gives index 1 and so No.
    const int index = buttons.indexOf(box.clickedButton());
    return index < 0 ? QMessageBox::NoButton : r.textButtons.at(index).button;
}

// Gives all modes one result form, a list that is empty on cancel. An empty name must not become a
// list with one empty entry, or callers would take a cancel for a choice.
QStringList showFileDialog(const KInteraction::FileRequest &r)
{
    switch (r.mode) {
    case KInteraction::OpenFile: {
        const QString name = QFileDialog::getOpenFileName(nullptr, r.caption, r.directory, r.filter);
        return name.isEmpty() ? QStringList() : QStringList{name};
    }
    case KInteraction::OpenFiles:
        return QFileDialog::getOpenFileNames(nullptr, r.caption, r.directory, r.filter);
    case KInteraction::SaveFile: {
        const QString name = QFileDialog::getSaveFileName(nullptr, r.caption, r.directory, r.filter);
        return name.isEmpty() ? QStringList() : QStringList{name};
    }
    case KInteraction::ExistingDirectory: {
        const QString name = QFileDialog::getExistingDirectory(nullptr, r.caption, r.directory);
        return name.isEmpty() ? QStringList() : QStringList{name};
    }
    }
    return {};
}

// Tells a cancel from an accepted empty field by ok, not by the text.
QString showTextDialog(const KInteraction::TextRequest &r)
{
    bool ok = false;
    const QString answer = QInputDialog::getText(nullptr, r.title, r.label, QLineEdit::Normal, r.text, &ok);
    if (!ok)
        return QString();
    return answer.isNull() ? QStringLiteral("") : answer; // an empty answer is not a cancel
}

// Leaves defaultButton, timeoutMs and textButtons at their defaults: no preset button, no time
// limit, standard texts.
KInteraction::MessageRequest standardRequest(QMessageBox::Icon icon, const QString &title, const QString &text,
                                            QMessageBox::StandardButtons buttons)
{
    KInteraction::MessageRequest request;
    request.icon = icon;
    request.title = title;
    request.text = text;
    request.buttons = buttons;
    return request;
}

// Dialogs live on the GUI thread; a worker waits there for the answer.
template <typename Result, typename Fn>
Result onGuiThread(Fn fn, Result fallback)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return fallback;
    // A blocking queued call to the current thread would deadlock, so the GUI thread runs fn
    // directly.
    if (QThread::currentThread() == app->thread())
        return fn();
    // The worker sleeps until the GUI event loop has run fn, which keeps the captured references
    // valid. A GUI thread that waits for this worker must keep handling events, as
    // KThreadStop::waitHandlingEvents() does, or both hang.
    Result result = fallback;
    QMetaObject::invokeMethod(app, [&] { result = fn(); }, Qt::BlockingQueuedConnection);
    return result;
}

} // namespace

QMessageBox::StandardButton KInteraction::message(const MessageRequest &request)
{
    MessageHandler handler;
    {
        QMutexLocker lock(&handlerMutex);
        handler = messageHandler;
    }
    if (handler)
        return handler(request);
    // Widgets need a QApplication. Without one the default button is the answer, which is NoButton
    // for information(), warning() and question().
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return request.defaultButton;
    return onGuiThread<QMessageBox::StandardButton>([&] { return showMessageBox(request); },
                                                    request.defaultButton);
}

// The standard buttons serve as keys for the answer, so each entry needs one of its own. Yes and
// No give the flags Yes|No and the default Yes.
KInteraction::MessageRequest KInteraction::buttonRequest(QMessageBox::Icon icon, const QString &title,
                                                        const QString &text, const QList<MessageButton> &buttons)
{
    MessageRequest request;
    request.icon = icon;
    request.title = title;
    request.text = text;
    request.buttons = QMessageBox::NoButton;
    for (const MessageButton &b : buttons)
        request.buttons |= b.button;
    request.defaultButton = buttons.isEmpty() ? QMessageBox::NoButton : buttons.first().button;
    request.textButtons = buttons;
    return request;
}

// Returns the first match: with Yes and No, the answer No gives 1. NoButton, from a box closed
// without a choice, matches neither and gives -1.
int KInteraction::buttonIndex(const MessageRequest &request, QMessageBox::StandardButton answer)
{
    for (int i = 0; i < request.textButtons.size(); ++i)
        if (request.textButtons.at(i).button == answer)
            return i;
    return -1;
}

int KInteraction::askWithButtons(QMessageBox::Icon icon, const QString &title, const QString &text,
                                 const QList<MessageButton> &buttons)
{
    const MessageRequest request = buttonRequest(icon, title, text, buttons);
    return buttonIndex(request, message(request));
}

QMessageBox *KInteraction::showMessage(const MessageRequest &request)
{
    MessageHandler handler;
    {
        QMutexLocker lock(&handlerMutex);
        handler = messageHandler;
    }
    if (handler) {
        // The request is const, so a copy carries the changed flag. The handler's answer is
        // dropped, as nobody waits for it.
        MessageRequest nonModal = request;
        nonModal.modal = false;
        handler(nonModal);
        return nullptr;
    }
    QCoreApplication *app = QCoreApplication::instance();
    if (!qobject_cast<QApplication *>(app))
        return nullptr;
    // Unlike message(), a call from a worker is refused, not handed over: the caller would receive
    // a box that may be used on the GUI thread only.
    if (QThread::currentThread() != app->thread()) {
        qWarning("KInteraction::showMessage: called outside the GUI thread; the box is not shown");
        return nullptr;
    }
    auto *box = new KTitledMessageBox(request.icon, request.title, request.text, QMessageBox::NoButton);
    box->setModal(false);
    if (request.textButtons.isEmpty()) {
        box->setStandardButtons(request.buttons);
    } else {
        for (const MessageButton &b : request.textButtons) {
            // Added as a standard button and then relabelled, so that setDefaultButton() below can
            // find it by its standard button.
            box->addButton(b.button);
            if (QAbstractButton *button = box->button(b.button))
                button->setText(b.text);
        }
    }
    if (request.defaultButton != QMessageBox::NoButton)
        box->setDefaultButton(request.defaultButton);
    // Bound to the box: a box deleted first takes its timer with it.
    if (request.timeoutMs > 0)
        QTimer::singleShot(request.timeoutMs, box, &QMessageBox::accept);
    box->show();
    return box;
}

QMessageBox::StandardButton KInteraction::information(const QString &title, const QString &text,
                                                      QMessageBox::StandardButtons buttons)
{
    return message(standardRequest(QMessageBox::Information, title, text, buttons));
}

QMessageBox::StandardButton KInteraction::warning(const QString &title, const QString &text,
                                                  QMessageBox::StandardButtons buttons)
{
    return message(standardRequest(QMessageBox::Warning, title, text, buttons));
}

QMessageBox::StandardButton KInteraction::question(const QString &title, const QString &text,
                                                   QMessageBox::StandardButtons buttons)
{
    return message(standardRequest(QMessageBox::Question, title, text, buttons));
}

QStringList KInteraction::fileDialog(const FileRequest &request)
{
    FileHandler handler;
    {
        QMutexLocker lock(&handlerMutex);
        handler = fileHandler;
    }
    if (handler)
        return handler(request);
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return {};
    return onGuiThread<QStringList>([&] { return showFileDialog(request); }, QStringList());
}

QString KInteraction::openFileName(const QString &caption, const QString &directory, const QString &filter)
{
    // For the empty list of a cancel, value(0) gives an empty string, where at(0) would be out of
    // range.
    return fileDialog({OpenFile, caption, directory, filter}).value(0);
}

QStringList KInteraction::openFileNames(const QString &caption, const QString &directory, const QString &filter)
{
    return fileDialog({OpenFiles, caption, directory, filter});
}

QString KInteraction::saveFileName(const QString &caption, const QString &directory, const QString &filter)
{
    return fileDialog({SaveFile, caption, directory, filter}).value(0);
}

QString KInteraction::existingDirectory(const QString &caption, const QString &directory)
{
    return fileDialog({ExistingDirectory, caption, directory, QString()}).value(0);
}

QString KInteraction::textInput(const QString &title, const QString &label, const QString &text)
{
    TextHandler handler;
    {
        QMutexLocker lock(&handlerMutex);
        handler = textHandler;
    }
    const TextRequest request{title, label, text};
    if (handler)
        return handler(request);
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return QString();
    return onGuiThread<QString>([&] { return showTextDialog(request); }, QString());
}

KInteraction::MessageHandler KInteraction::setMessageHandler(MessageHandler handler)
{
    QMutexLocker lock(&handlerMutex);
    // After the swap the parameter holds the old handler, which the caller can put back later. A
    // call that has already copied the old one still finishes with it.
    std::swap(handler, messageHandler);
    return handler;
}

// A snapshot only: the handler may change before a later message() or showMessage(), which looks
// again for itself.
bool KInteraction::hasMessageHandler()
{
    QMutexLocker lock(&handlerMutex);
    return bool(messageHandler);
}

KInteraction::FileHandler KInteraction::setFileHandler(FileHandler handler)
{
    QMutexLocker lock(&handlerMutex);
    std::swap(handler, fileHandler);
    return handler;
}

KInteraction::TextHandler KInteraction::setTextHandler(TextHandler handler)
{
    QMutexLocker lock(&handlerMutex);
    std::swap(handler, textHandler);
    return handler;
}

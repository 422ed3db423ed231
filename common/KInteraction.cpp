#include "common/KInteraction.h"

#include <QApplication>
#include <QFileDialog>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>

namespace {

QMutex handlerMutex;
KInteraction::MessageHandler messageHandler;
KInteraction::FileHandler fileHandler;

QMessageBox::StandardButton showMessageBox(const KInteraction::MessageRequest &r)
{
    QMessageBox box(r.icon, r.title, r.text, r.buttons);
    if (r.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(r.defaultButton);
    if (r.timeoutMs > 0)
        QTimer::singleShot(r.timeoutMs, &box, [&box] { box.done(QMessageBox::Ok); });
    return QMessageBox::StandardButton(box.exec());
}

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

// Dialogs live on the GUI thread; a worker waits there for the answer.
template <typename Result, typename Fn>
Result onGuiThread(Fn fn, Result fallback)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return fallback;
    if (QThread::currentThread() == app->thread())
        return fn();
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
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return request.defaultButton;
    return onGuiThread<QMessageBox::StandardButton>([&] { return showMessageBox(request); },
                                                    request.defaultButton);
}

QMessageBox::StandardButton KInteraction::information(const QString &title, const QString &text,
                                                      QMessageBox::StandardButtons buttons)
{
    return message({QMessageBox::Information, title, text, buttons, QMessageBox::NoButton, 0});
}

QMessageBox::StandardButton KInteraction::warning(const QString &title, const QString &text,
                                                  QMessageBox::StandardButtons buttons)
{
    return message({QMessageBox::Warning, title, text, buttons, QMessageBox::NoButton, 0});
}

QMessageBox::StandardButton KInteraction::question(const QString &title, const QString &text,
                                                   QMessageBox::StandardButtons buttons)
{
    return message({QMessageBox::Question, title, text, buttons, QMessageBox::NoButton, 0});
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

KInteraction::MessageHandler KInteraction::setMessageHandler(MessageHandler handler)
{
    QMutexLocker lock(&handlerMutex);
    std::swap(handler, messageHandler);
    return handler;
}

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

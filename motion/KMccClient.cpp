/*
 * Sends commands, program lines and files to one card slot through the function pointers of the
 * bound library. Building a client opens the logs and binds the library; open must then succeed
 * before anything is sent. The command, line and file calls test m_connected first without the
 * lock, as a quick way out, and again under it, because close may have run while they waited. The
 * logs have a mutex of their own, so writing an entry does not wait for a card exchange.
 */
#include "motion/KMccClient.h"

#include "motion/MccBinding.h"

#include <QDebug>
#include <QFile>
#include <QMutexLocker>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int cardSlot = 1;
constexpr int replyArea = 256;

// The two command logs are shared by every client of the process.
struct CommandLogs
{
    QMutex mutex;
    QFile cmd{QStringLiteral("cmd.txt")};
    QFile cnc{QStringLiteral("cnc.txt")};
    int clients = 0;
};

CommandLogs &logs()
{
    static CommandLogs l;
    return l;
}

void openLogs()
{
    CommandLogs &l = logs();
    QMutexLocker lock(&l.mutex);
    // Counts the clients sharing the files, so that the first one to go does not close them for
    // the others: with two clients the count drops to 1 and closeLogs returns early.
    ++l.clients;
    for (QFile *f : {&l.cmd, &l.cnc}) {
        // A QFile that is already open refuses to open again, so a second client has to close it
        // before emptying it.
        f->close();
        if (!f->open(QIODevice::WriteOnly | QIODevice::Truncate))
            qWarning().noquote() << "command log" << f->fileName() << "cannot be written:" << f->errorString();
    }
}

void closeLogs()
{
    CommandLogs &l = logs();
    QMutexLocker lock(&l.mutex);
    if (--l.clients > 0)
        return;
    l.cmd.close();
    l.cnc.close();
}

void writeLog(QFile CommandLogs::*file, const QString &entry)
{
    CommandLogs &l = logs();
    QMutexLocker lock(&l.mutex);
    QFile &f = l.*file;
    if (!f.isOpen())
        return;
    f.write(entry.toUtf8() + QByteArrayLiteral("\r\n"));
    // Flushed after each entry, so the last command is not left in the program's buffer if the
    // program ends abruptly.
    f.flush();
}

// The library opens files by their name in the system's encoding.
QByteArray localPath(const QString &path)
{
    return QFile::encodeName(path);
}

} // namespace

KMccClient::KMccClient()
{
    openLogs();
    // A library bound by someone else stays theirs to unload.
    m_ownsBinding = bindMccLibrary() == 0;
}

KMccClient::~KMccClient()
{
    closeLogs();
    if (m_ownsBinding) {
        // The connection is closed before the library is unbound, since close calls through the
        // bound pointers.
        if (m_connected)
            close();
        unbindMccLibrary();
    }
}

bool KMccClient::open(const QString &address, int port)
{
    qDebug().noquote() << QStringLiteral("commPara: ") + address + QStringLiteral(", commPort: ")
            + QString::number(port);
    QMutexLocker lock(&m_mutex);
    // Without these three functions there is nothing to connect with, so open fails instead of
    // calling a null pointer.
    if (!MccBinding::mcc_config || !MccBinding::mcc_close || !MccBinding::mcc_open) {
        m_connected = false;
        return false;
    }
    MccBinding::mcc_config(cardSlot, MCC_MODE_TCP, port, address.toLatin1().constData());
    MccBinding::mcc_close(cardSlot);
    m_connected = MccBinding::mcc_open(cardSlot) != -1;
    return m_connected;
}

void KMccClient::close()
{
    // Under the lock: a call in flight ends first, and none after it reaches
    // the library, whose next send would connect the slot again.
    QMutexLocker lock(&m_mutex);
    m_connected = false;
    if (MccBinding::mcc_close)
        MccBinding::mcc_close(cardSlot);
}

bool KMccClient::isQuietQuery(const QString &command)
{
    // "#1P" and "#3MI" are quiet, while "#1j=500" is logged.
    if (command.startsWith(QLatin1Char('*')) || command == QLatin1String("PR"))
        return true;
    return command.startsWith(QLatin1Char('#'))
        && (command.endsWith(QLatin1Char('P')) || command.endsWith(QLatin1String("MI")));
}

QString KMccClient::getResponse(const QString &command)
{
    // Logged before the connection test, so the log also holds commands that were never sent.
    if (!isQuietQuery(command))
        writeLog(&CommandLogs::cmd, command);
    if (!m_connected || command.isEmpty())
        return QString();
    char reply[replyArea];
    // Zeroed so that a call that writes nothing reads as an empty reply.
    std::memset(reply, 0, sizeof reply);
    const QByteArray bytes = command.toUtf8();
    {
        QMutexLocker lock(&m_mutex);
        if (!m_connected || !MccBinding::mcc_get_response)
            return QString();
        MccBinding::mcc_get_response(cardSlot, bytes.constData(), reply, sizeof reply);
    }
    // Takes at most 255 characters, so a reply that fills the area without a closing zero is still
    // read within bounds.
    return QString::fromLatin1(reply, int(strnlen(reply, sizeof reply - 1)));
}

void KMccClient::sendLine(const QString &line)
{
    writeLog(&CommandLogs::cnc, line);
    if (!m_connected || line.isEmpty())
        return;
    const QByteArray bytes = line.toUtf8();
    QMutexLocker lock(&m_mutex);
    if (m_connected && MccBinding::mcc_send_line)
        MccBinding::mcc_send_line(cardSlot, bytes.constData());
}

void KMccClient::fileDownload(const QString &path)
{
    if (!m_connected)
        return;
    const QByteArray local = localPath(path);
    QMutexLocker lock(&m_mutex);
    if (m_connected && MccBinding::mcc_file_download)
        MccBinding::mcc_file_download(cardSlot, local.constData(), nullptr, nullptr);
}

void KMccClient::fileUpload(const QString &path, int mask)
{
    if (!m_connected)
        return;
    const QByteArray local = localPath(path);
    QMutexLocker lock(&m_mutex);
    if (m_connected && MccBinding::mcc_file_upload)
        MccBinding::mcc_file_upload(cardSlot, local.constData(), mask, nullptr, nullptr);
}

bool KMccClient::getDiffMeasure(QByteArray &data, int mask)
{
    if (!m_connected || !MccBinding::mcc_data_upload)
        return false;
    // A success that sets neither value ends as an empty array: a null block counts as 0 bytes, a
    // negative size is raised to 0, and freeing null does nothing.
    void *block = nullptr;
    int size = 0;
    if (MccBinding::mcc_data_upload(cardSlot, &block, &size, mask, nullptr, nullptr) != 0)
        return false;
    // The block is the caller's: copied, then released.
    data = QByteArray(static_cast<const char *>(block), block ? qMax(size, 0) : 0);
    std::free(block);
    return true;
}

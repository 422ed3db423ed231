/*
 * Runs a Modbus RTU slave that a driver reaches as a COM link. socat joins two pseudo-terminals:
 * the driver opens the near one, and a libmodbus thread answers at the far one from a table of
 * holding registers. That thread and the callers share the registers, the request log and the
 * state under one mutex, and a wait condition reports a new state or an answered request.
 * startSlave needs the line that start sets up; stopSlave ends the slave but leaves the line,
 * while stop takes down both.
 */
#include "tools/lasersim/LaserSimModbusSlave.h"

#include "tools/lasersim/LaserSimEngine.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <modbus/modbus.h>
#include <unistd.h>

LaserSimModbusSlave::LaserSimModbusSlave(int slaveId) : m_slaveId(slaveId)
{
    m_serialDir = QString::fromLocal8Bit(qgetenv("VARNOK_SERIAL_DIR"));
}

LaserSimModbusSlave::~LaserSimModbusSlave()
{
    // Joins the thread, since destroying a std::thread that is still joinable ends the program.
    stop();
}

void LaserSimModbusSlave::setSerialDir(const QString &dir)
{
    // Takes effect at the next start; stop still finds the old links by their stored paths.
    m_serialDir = dir;
}

void LaserSimModbusSlave::setSlaveId(int id)
{
    QMutexLocker locker(&m_mutex);
    // The serving thread copies the id once as it begins, so a new id needs another startSlave.
    m_slaveId = id;
}

int LaserSimModbusSlave::slaveId() const
{
    QMutexLocker locker(&m_mutex);
    return m_slaveId;
}

bool LaserSimModbusSlave::start(int com, int baud)
{
    stop();
    m_baud = baud;
    if (m_serialDir.isEmpty() || com < 1 || !QDir().mkpath(m_serialDir))
        return false;
    m_nearPath = m_serialDir + QStringLiteral("/COM%1").arg(com);
    m_farPath = m_nearPath + QStringLiteral(".slave");
    // A link left from before could pass for a new one in the wait below.
    for (const QString &link : {m_nearPath, m_farPath})
        if (QFileInfo(link).isSymLink())
            QFile::remove(link);

    m_socat = new QProcess;
    m_socat->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_socat->start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=%1").arg(m_nearPath),
                                             QStringLiteral("pty,raw,echo=0,link=%1").arg(m_farPath)});
    if (!m_socat->waitForStarted(5000)) {
        stop();
        return false;
    }
    const qint64 deadline = LaserSimEngine::nowNs() + qint64(5000) * 1000000;
    while (!(QFileInfo::exists(m_nearPath) && QFileInfo::exists(m_farPath)) && LaserSimEngine::nowNs() < deadline)
        QThread::msleep(5);
    // Held open for as long as the line is up: without an open descriptor on the far end, socat
    // would see the line hang up whenever the slave is stopped.
    m_farHold = ::open(QFile::encodeName(m_farPath).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_farHold < 0 || !QFileInfo::exists(m_nearPath)) {
        stop();
        return false;
    }
    return startSlave();
}

bool LaserSimModbusSlave::startSlave()
{
    stopSlave();
    if (m_farHold < 0)
        return false;
    m_quit = false;
    {
        QMutexLocker locker(&m_mutex);
        // Set before the thread exists; otherwise the wait below could see the old state and
        // return too early.
        m_state = Starting;
    }
    m_thread = std::thread([this] { serve(); });
    // The slave has the line once its libmodbus context is connected.
    QMutexLocker locker(&m_mutex);
    while (m_state == Starting)
        m_changed.wait(&m_mutex);
    return m_state == Serving;
}

void LaserSimModbusSlave::stopSlave()
{
    // The thread checks this flag between receives, which wait about 50 ms for a request to begin.
    m_quit = true;
    if (m_thread.joinable())
        m_thread.join();
}

void LaserSimModbusSlave::stop()
{
    stopSlave();
    if (m_socat) {
        m_socat->terminate();
        if (!m_socat->waitForFinished(3000))
            m_socat->kill();
        m_socat->waitForFinished(1000);
        delete m_socat;
        m_socat = nullptr;
    }
    if (m_farHold >= 0)
        ::close(m_farHold);
    m_farHold = -1;
    // Covers links that remain when socat had to be killed.
    for (const QString &link : {m_nearPath, m_farPath})
        if (!link.isEmpty() && QFileInfo(link).isSymLink())
            QFile::remove(link);
}

void LaserSimModbusSlave::setRegister(int reg, quint16 value)
{
    QMutexLocker locker(&m_mutex);
    if (reg >= 0 && reg < RegisterCount)
        m_registers[reg] = value;
}

quint16 LaserSimModbusSlave::registerValue(int reg) const
{
    QMutexLocker locker(&m_mutex);
    return reg >= 0 && reg < RegisterCount ? m_registers[reg] : 0;
}

QList<LaserSimModbusSlave::Request> LaserSimModbusSlave::requests() const
{
    QMutexLocker locker(&m_mutex);
    return m_requests;
}

void LaserSimModbusSlave::clearRequests()
{
    QMutexLocker locker(&m_mutex);
    // Keeps the count in step with the emptied list, or waitForRequests would misjudge what is
    // answered.
    m_answered -= m_requests.size();
    m_requests.clear();
}

bool LaserSimModbusSlave::waitForRequests(int count, int timeoutMs) const
{
    const qint64 deadline = LaserSimEngine::nowNs() + qint64(timeoutMs) * 1000000;
    QMutexLocker locker(&m_mutex);
    while (m_requests.size() < count || m_answered < m_requests.size()) {
        // Rounded down to whole milliseconds, so with less than one left the wait gives up.
        const qint64 left = (deadline - LaserSimEngine::nowNs()) / 1000000;
        if (left <= 0)
            return false;
        m_changed.wait(&m_mutex, ulong(left));
    }
    return true;
}

bool LaserSimModbusSlave::isServing() const
{
    QMutexLocker locker(&m_mutex);
    return m_state == Serving;
}

void LaserSimModbusSlave::serve()
{
    int id = 1;
    {
        QMutexLocker locker(&m_mutex);
        id = m_slaveId;
    }
    modbus_t *ctx = modbus_new_rtu(QFile::encodeName(m_farPath).constData(), m_baud, 'N', 8, 1);
    // Holding registers are the one table with entries; requests for coils or input registers get
    // an exception reply.
    modbus_mapping_t *mapping = modbus_mapping_new(0, 0, RegisterCount, 0);
    const bool ready = ctx && mapping && modbus_set_slave(ctx, id) == 0 && modbus_connect(ctx) == 0;
    {
        QMutexLocker locker(&m_mutex);
        m_state = ready ? Serving : Stopped;
        m_changed.wakeAll();
    }
    if (ready) {
        // A short wait for each request, so that a stop is seen soon.
        modbus_set_indication_timeout(ctx, 0, 50000);
        uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
        while (!m_quit) {
            const int rc = modbus_receive(ctx, query);
            // A result of 0 means the request was for another slave id; it is neither recorded nor
            // answered.
            if (rc > 0) {
                QMutexLocker locker(&m_mutex);
                m_requests.append({LaserSimEngine::nowNs(), QByteArray(reinterpret_cast<char *>(query), rc)});
                // The table is copied in before the reply and back after it under one lock, so a
                // read sees the latest setRegister and a driver's write is visible before waiters
                // wake.
                std::copy(m_registers, m_registers + RegisterCount, mapping->tab_registers);
                modbus_reply(ctx, query, rc, mapping);
                std::copy(mapping->tab_registers, mapping->tab_registers + RegisterCount, m_registers);
                ++m_answered;
                m_changed.wakeAll();
            } else if (rc < 0 && errno != ETIMEDOUT) {
                modbus_flush(ctx); // a broken frame: start over with the next one
            }
        }
        modbus_close(ctx);
    }
    // Either allocation may have succeeded without the other, so each is freed on its own.
    if (mapping)
        modbus_mapping_free(mapping);
    if (ctx)
        modbus_free(ctx);
    QMutexLocker locker(&m_mutex);
    m_state = Stopped;
    m_changed.wakeAll();
}

/*
 * Turns moves, output switches and stops into the card's text commands, and mirrors the card's
 * state for the rest of the program. The thread opens the connection, sets the card up and then
 * polls motors and input and output words until a stop is requested. Polled values go through
 * setters that emit a signal only when the value changed, and readers get the mirrored copy
 * without an exchange. Commands may come from other threads during the poll, as they share the one
 * client. stopAll sends its stop commands first and closes the connection last.
 */
#include "motion/KMotionManager.h"

#include "common/KWait.h"
#include "motion/CardNumbers.h"
#include "motion/TMCCPara.h"
#include "settings/KDeviceConfig.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QMutexLocker>
#include <QRegularExpression>

namespace {

// How long stopAll waits for a running status loop.
constexpr int stopWaitMs = 3000;

// Compares and replaces under one lock and leaves the signal to the caller, after the lock is
// released: a directly connected slot that reads the list takes the same mutex and would otherwise
// block forever.
template<typename T>
bool replaceList(QMutex &mutex, QList<T> &list, const QList<T> &value)
{
    QMutexLocker lock(&mutex);
    if (list == value)
        return false;
    list = value;
    return true;
}

template<typename T>
QList<T> copyList(QMutex &mutex, const QList<T> &list)
{
    QMutexLocker lock(&mutex);
    return list;
}

// Wraps pin numbers outside 0 to 31, negative ones too: 33 gives bit 1 and -1 gives bit 31. The
// unsigned 1 keeps the shift to bit 31 well defined.
quint32 pinBit(int pin)
{
    return quint32(1) << (((pin % 32) + 32) % 32);
}

} // namespace

// The lists have one entry more than there are motors, because motors are numbered from 1 and
// index them directly; pollMotors leaves entry 0 alone.
KMotionManager::KMotionManager(QObject *parent)
    : QThread(parent),
      m_motorState(QVector<int>(motorCount + 1, 0).toList()),
      m_axisPos(QVector<double>(motorCount + 1, 0.0).toList()),
      m_axisRealSpeed(m_axisPos),
      m_axisThoerySpeed(m_axisPos),
      m_strCommPara(TMCCPara::cardAddressSetting()),
      m_commPort(TMCCPara::cardPortSetting())
{
}

KMotionManager::~KMotionManager()
{
    // A QThread must not be destroyed while it runs. The wait has no time limit, so it lasts until
    // the loop has finished its current pass.
    if (isRunning()) {
        m_stopRequest = true;
        wait();
    }
}

KMotionManager *KMotionManager::instance()
{
    static KMotionManager manager;
    // A static initialiser runs once, even when several threads call at the same time, so later
    // calls skip the move.
    static const bool moved = [] {
        // The status poll builds it on its own thread, which has no event
        // loop: queued calls and signals would never be delivered there.
        if (QCoreApplication *app = QCoreApplication::instance())
            if (manager.thread() != app->thread())
                manager.moveToThread(app->thread());
        return true;
    }();
    Q_UNUSED(moved);
    return &manager;
}

// --- properties -------------------------------------------------------------

void KMotionManager::setHoming(bool value)
{
    // The exchange stores the new value and returns the old one in one step, so two threads
    // setting the same value cause one signal, not two.
    if (m_homing.exchange(value) != value)
        emit homingChanged();
}

void KMotionManager::setCurrentX(double value)
{
    if (m_currentX.exchange(value) != value)
        emit currentXChanged();
}

void KMotionManager::setCurrentY(double value)
{
    if (m_currentY.exchange(value) != value)
        emit currentYChanged();
}

void KMotionManager::setCurrentZ(double value)
{
    if (m_currentZ.exchange(value) != value)
        emit currentZChanged();
}

void KMotionManager::setCurrentW(double value)
{
    if (m_currentW.exchange(value) != value)
        emit currentWChanged();
}

QList<int> KMotionManager::motorState() const
{
    return copyList(m_motorStateMutex, m_motorState);
}

void KMotionManager::setMotorState(const QList<int> &value)
{
    if (replaceList(m_motorStateMutex, m_motorState, value))
        emit motorStateChanged();
}

QList<double> KMotionManager::axisPos() const
{
    return copyList(m_axisPosMutex, m_axisPos);
}

void KMotionManager::setAxisPos(const QList<double> &value)
{
    if (replaceList(m_axisPosMutex, m_axisPos, value))
        emit axisPosChanged();
}

QList<double> KMotionManager::axisRealSpeed() const
{
    return copyList(m_axisRealSpeedMutex, m_axisRealSpeed);
}

void KMotionManager::setAxisRealSpeed(const QList<double> &value)
{
    if (replaceList(m_axisRealSpeedMutex, m_axisRealSpeed, value))
        emit axisRealSpeedChanged();
}

QList<double> KMotionManager::axisThoerySpeed() const
{
    return copyList(m_axisThoerySpeedMutex, m_axisThoerySpeed);
}

void KMotionManager::setAxisThoerySpeed(const QList<double> &value)
{
    if (replaceList(m_axisThoerySpeedMutex, m_axisThoerySpeed, value))
        emit axisThoerySpeedChanged();
}

QString KMotionManager::strCommPara() const
{
    QMutexLocker lock(&m_strCommParaMutex);
    return m_strCommPara;
}

void KMotionManager::setStrCommPara(const QString &value)
{
    {
        // The inner block releases the lock before the signal, so a slot may call strCommPara.
        QMutexLocker lock(&m_strCommParaMutex);
        if (m_strCommPara == value)
            return;
        m_strCommPara = value;
    }
    emit strCommParaChanged();
}

void KMotionManager::setCommPort(int value)
{
    if (m_commPort.exchange(value) != value)
        emit commPortChanged();
}

void KMotionManager::storeWord(std::atomic<int> &word, int value, void (KMotionManager::*changed)())
{
    if (word.exchange(value) != value)
        (this->*changed)();
}

// --- commands ---------------------------------------------------------------

int KMotionManager::wordReply(const QString &reply)
{
    return replyInt(reply.toLatin1().constData());
}

double KMotionManager::countsPerUnit(int motor)
{
    return KDeviceConfig::instance()->countPerUnitGetAt(motor);
}

QString KMotionManager::getMccResponse(const QString &cmd)
{
    qInfo().noquote() << QCoreApplication::translate("KMotionManager", "Mcc命令 -> ") + cmd;
    const QString reply = getResponse(cmd);
    qInfo().noquote() << QCoreApplication::translate("KMotionManager", "Mcc回应 <= ") + reply;
    return reply;
}

QString KMotionManager::getResponse(const QString &cmd)
{
    return m_client.getResponse(cmd);
}

void KMotionManager::sendLine(const QString &cmd)
{
    m_client.sendLine(cmd);
}

void KMotionManager::activation()
{
    getResponse(QStringLiteral("a"));
    KWait::sleep(500);
}

// Positions are in units and the card counts: position 1.5 at 1000 counts per unit passes 1500 to
// truncCounts.
void KMotionManager::moveTo(int axis, double position)
{
    getResponse(QStringLiteral("#%1j=%2").arg(axis).arg(truncCounts(position * countsPerUnit(axis))));
}

// Sends two single-axis commands in turn, not one joint move. With fewer than two values neither
// is sent; values after the second are ignored.
void KMotionManager::moveToXY(const QList<double> &xy)
{
    if (xy.size() < 2)
        return;
    moveTo(1, xy.at(0));
    moveTo(2, xy.at(1));
}

// Scales like moveTo, but the colon marks a distance where moveTo's equals sign marks a target.
void KMotionManager::moveStep(int axis, double step)
{
    getResponse(QStringLiteral("#%1j:%2").arg(axis).arg(truncCounts(step * countsPerUnit(axis))));
}

void KMotionManager::moveToPositivelimit(int axis)
{
    // A reversed axis swaps the signs: its positive limit is reached with "#1j-" instead of
    // "#1j+". moveToNegativelimit mirrors this, so the two must change together.
    const bool reverse = KDeviceConfig::instance()->jogReverseGetAt(axis);
    getResponse(QStringLiteral("#%1j%2").arg(axis).arg(reverse ? QLatin1Char('-') : QLatin1Char('+')));
}

void KMotionManager::moveToNegativelimit(int axis)
{
    const bool reverse = KDeviceConfig::instance()->jogReverseGetAt(axis);
    getResponse(QStringLiteral("#%1j%2").arg(axis).arg(reverse ? QLatin1Char('+') : QLatin1Char('-')));
}

void KMotionManager::moveToPositivelimit(int axis, int speed)
{
    const bool reverse = KDeviceConfig::instance()->jogReverseGetAt(axis);
    // The sign carries the direction: speed 300 on reversed axis 2 sends "#2F=-300". Widening to
    // 64 bits before negating keeps the smallest int from overflowing.
    getResponse(QStringLiteral("#%1F=%2").arg(axis).arg(reverse ? -qint64(speed) : qint64(speed)));
}

void KMotionManager::moveToNegativelimit(int axis, int speed)
{
    const bool reverse = KDeviceConfig::instance()->jogReverseGetAt(axis);
    getResponse(QStringLiteral("#%1F=%2").arg(axis).arg(reverse ? qint64(speed) : -qint64(speed)));
}

void KMotionManager::stopMoving(int axis)
{
    getResponse(QStringLiteral("#%1j/").arg(axis));
}

int KMotionManager::getInputState()
{
    return wordReply(getResponse(QStringLiteral("*GPRIN1")));
}

int KMotionManager::getOutputState()
{
    return wordReply(getResponse(QStringLiteral("*GPOUT1")));
}

void KMotionManager::setOutputState(int state)
{
    getResponse(QStringLiteral("*GPOUT1=%1").arg(state));
}

int KMotionManager::getExInputState()
{
    return wordReply(getResponse(QStringLiteral("*L32EXRIN1")));
}

int KMotionManager::getExOutputState()
{
    return wordReply(getResponse(QStringLiteral("*L32EXOUT1")));
}

void KMotionManager::setExOutputState(int state)
{
    getResponse(QStringLiteral("*L32EXOUT1=%1").arg(state));
}

// Answers from the word last polled, so a pin just switched shows here only after the loop has
// read the outputs again.
bool KMotionManager::getOutputPinState(int pin)
{
    return quint32(m_outputState.load()) & pinBit(pin);
}

bool KMotionManager::getInputPinState(int pin)
{
    return quint32(m_inputState.load()) & pinBit(pin);
}

void KMotionManager::setOutputPinState(int pin, bool isOn)
{
    // Reads the word from the card instead of the polled copy, which may be a pass old, because
    // the whole word is written back and the other pins must keep their state. With word 5, pin 1
    // on writes 7; with word 7, pin 0 off writes 6.
    const quint32 word = quint32(getOutputState());
    setOutputState(int(isOn ? word | pinBit(pin) : word & ~pinBit(pin)));
}

void KMotionManager::setExOutputPinState(int pin, bool isOn)
{
    const quint32 word = quint32(getExOutputState());
    setExOutputState(int(isOn ? word | pinBit(pin) : word & ~pinBit(pin)));
}

QString KMotionManager::getMotorInfo(int axis)
{
    return getResponse(QStringLiteral("#%1MI").arg(axis));
}

int KMotionManager::getBufferCount()
{
    const QString reply = getResponse(QStringLiteral("PR"));
    // Only the part before the first comma is converted: from "12,3" that is "12".
    return wordReply(reply.section(QLatin1Char(','), 0, 0));
}

void KMotionManager::fileDownload(const QString &filename)
{
    m_client.fileDownload(filename);
}

void KMotionManager::fileUpload(const QString &filename, int mode)
{
    m_client.fileUpload(filename, mode);
}

QByteArray KMotionManager::getDiffMeasure()
{
    QByteArray data;
    // A failed upload and an empty block both give an empty array, so the caller cannot tell them
    // apart.
    if (!m_client.getDiffMeasure(data, 4))
        return QByteArray();
    return data;
}

void KMotionManager::defineMotors()
{
    for (int motor = 1; motor <= motorCount; ++motor)
        getResponse(QStringLiteral("#%1->%2J").arg(motor).arg(truncCounts(countsPerUnit(motor))));
}

// --- status loop --------------------------------------------------------------

void KMotionManager::run()
{
    // A failed open ends the thread here, before any command is sent; polling then needs a new
    // start of the thread.
    if (!m_client.open(strCommPara(), m_commPort)) {
        qDebug() << "open mcc failed!";
        return;
    }
    defineMotors();
    activation();
    getResponse(QStringLiteral("close buffer"));
    // Both output words are cleared before the first poll, so outputs still on from earlier use go
    // off.
    setOutputState(0);
    setExOutputState(0);

    // The request is tested only between passes, so a pass already begun still finishes its
    // exchanges.
    while (!m_stopRequest) {
        KWait::sleep(20);
        pollMotors();
        storeWord(m_inputState, getInputState(), &KMotionManager::inputStateChanged);
        storeWord(m_outputState, getOutputState(), &KMotionManager::outputStateChanged);
        storeWord(m_exOutputState, getExOutputState(), &KMotionManager::exOutputStateChanged);
    }
    // Tells a waiting stopAll that the loop has made its last exchange.
    m_running = 0;
}

void KMotionManager::pollMotors()
{
    // Compiled once for all passes. The groups used are 1 for the state, 3 for the position in
    // counts and 4 and 5 for the theoretical and real speed. The match is tied only to the start,
    // so text after the last number is accepted.
    static const QRegularExpression info(QStringLiteral(
        "^MSTS:\\s*([+-]?\\d+)\\s*PCMD:\\s*([+-]?\\d+)\\s*PACT:\\s*([+-]?\\d+)"
        "\\s*VCMD:\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)"
        "\\s*VACT:\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)"));
    // Starting from the current lists lets a motor whose reply does not match keep its previous
    // values.
    QList<int> state = motorState();
    QList<double> pos = axisPos();
    QList<double> realSpeed = axisRealSpeed();
    QList<double> theorySpeed = axisThoerySpeed();
    for (int motor = 1; motor <= motorCount; ++motor) {
        const QString reply = getMotorInfo(motor);
        const auto m = info.match(reply);
        if (!m.hasMatch() || motor >= state.size() || motor >= pos.size() || motor >= realSpeed.size()
            || motor >= theorySpeed.size())
            continue;
        const double scale = countsPerUnit(motor);
        const double actual = m.captured(3).toDouble();
        state[motor] = replyInt(m.captured(1).toLatin1().constData());
        // A PACT of 2000 at 1000 counts per unit gives position 2; a scale of 0 gives 0 instead of
        // a division by zero. The speeds below are stored unscaled.
        pos[motor] = scale != 0.0 ? actual / scale : 0.0;
        realSpeed[motor] = m.captured(5).toDouble();
        theorySpeed[motor] = m.captured(4).toDouble();
    }
    // Published after the last motor, so a pass emits each list's signal at most once.
    setMotorState(state);
    setAxisPos(pos);
    setAxisRealSpeed(realSpeed);
    setAxisThoerySpeed(theorySpeed);
}

void KMotionManager::stopAll()
{
    // Set before the request: the other way round, the loop could end and clear the flag first,
    // and the 1 stored afterwards would hold the wait until the thread itself had ended.
    m_running = 1;
    m_stopRequest = true;
    getResponse(QStringLiteral("close buffer"));
    getResponse(QStringLiteral("SPWM CLOSE"));
    for (int motor = 1; motor <= motorCount; ++motor)
        getResponse(QStringLiteral("#%1k").arg(motor));
    // A loop that never started never clears the flag: wait only for a running one.
    QDeadlineTimer deadline(stopWaitMs);
    while (m_running && isRunning() && !deadline.hasExpired())
        QThread::msleep(2);
    // Closed last, because the client sends nothing once disconnected and the stop commands above
    // would be lost. If the deadline passed with the loop still running, its motor queries now
    // return empty and pollMotors skips them.
    m_client.close();
}

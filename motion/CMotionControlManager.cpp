#include "motion/CMotionControlManager.h"

#include "app/KMessageBox.h"
#include "common/KWait.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/MotorSettingParameter.h"
#include "motion/CardNumbers.h"
#include "motion/KMotionManager.h"
#include "motion/MCC_TEST_BASIC.h"
#include "motion/TAxisType.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutexLocker>
#include <cstring>

namespace {

// How long stopPoll waits for the poll's cycle in progress to end.
constexpr int stopWaitMs = 5000;

const char *const axisSuffixes[CMotionControlManager::axisCount] = {"X", "Y", "Z", "W", "X2", "Y2", "Z2", "W2"};

template<typename T>
bool storeValue(std::atomic<T> &stored, T value)
{
    return stored.exchange(value) != value;
}

void stopPollAtExit()
{
    CMotionControlManager::instance()->stopPoll();
}

} // namespace

CMotionControlManager::CMotionControlManager(QObject *parent)
    : QThread(parent),
      m_ownCard(new MCC_TEST_BASIC),
      m_card(m_ownCard.get()),
      m_motorState(QVector<int>(axisCount, 0).toList())
{
}

CMotionControlManager::~CMotionControlManager()
{
    stopPoll();
}

CMotionControlManager *CMotionControlManager::instance()
{
    static CMotionControlManager manager;
    return &manager;
}

void CMotionControlManager::setCard(HIMCCBase *card)
{
    m_card = card ? card : m_ownCard.get();
}

TTestMccPara CMotionControlManager::cardRecord()
{
    MotorSettingParameter *motor = MotorSettingParameter::instance();
    TTestMccPara p;
    p.nType = 2;
    p.nPlatMode = CHardwareConfig::instance()->axisCtrlMode();
    p.nCardNo = 1;
    const double scales[axisCount] = {motor->measurePrecisionX(), motor->measurePrecisionY(),
                                      motor->measurePrecisionZ(), motor->measurePrecisionW(),
                                      motor->measurePrecisionX2(), motor->measurePrecisionY2(),
                                      motor->measurePrecisionZ2(), motor->measurePrecisionW2()};
    for (int i = 0; i < axisCount; ++i) {
        p.nMotorNo[i] = i + 1;
        p.fAxisScale[i] = scales[i];
    }
    const int limits[8] = {motor->softPosLimitX(), motor->softNegLimitX(), motor->softPosLimitY(),
                           motor->softNegLimitY(), motor->softPosLimitZ(), motor->softNegLimitZ(),
                           motor->softPosLimitW(), motor->softNegLimitW()};
    const bool enables[8] = {motor->useSoftPosLimitX(), motor->useSoftNegLimitX(), motor->useSoftPosLimitY(),
                             motor->useSoftNegLimitY(), motor->useSoftPosLimitZ(), motor->useSoftNegLimitZ(),
                             motor->useSoftPosLimitW(), motor->useSoftNegLimitW()};
    for (int i = 0; i < 8; ++i) {
        p.nSoftLimit[i] = limits[i];
        p.bSoftLimit[i] = enables[i] ? 1 : 0;
    }
    p.nLinkParam = 15;
    p.nReserved3 = 1;
    p.readCardLink();
    return p;
}

// --- properties -------------------------------------------------------------

void CMotionControlManager::setInputState(int value)
{
    if (storeValue(m_inputState, value))
        emit inputStateChanged();
}

void CMotionControlManager::setOutputState(int value)
{
    if (storeValue(m_outputState, value))
        emit outputStateChanged();
}

void CMotionControlManager::setExInputState(int value)
{
    if (storeValue(m_exInputState, value))
        emit exInputStateChanged();
}

void CMotionControlManager::setExOutputState(int value)
{
    if (storeValue(m_exOutputState, value))
        emit exOutputStateChanged();
}

void CMotionControlManager::setCurrentX(double value)
{
    if (storeValue(m_currentX, value))
        emit currentXChanged();
}

void CMotionControlManager::setCurrentY(double value)
{
    if (storeValue(m_currentY, value))
        emit currentYChanged();
}

void CMotionControlManager::setCurrentZ(double value)
{
    if (storeValue(m_currentZ, value))
        emit currentZChanged();
}

void CMotionControlManager::setCurrentW(double value)
{
    if (storeValue(m_currentW, value))
        emit currentWChanged();
}

void CMotionControlManager::setCurrentZ2(double value)
{
    if (storeValue(m_currentZ2, value))
        emit currentZ2Changed();
}

QList<int> CMotionControlManager::motorState() const
{
    QMutexLocker lock(&m_motorStateMutex);
    return m_motorState;
}

void CMotionControlManager::setMotorState(const QList<int> &value)
{
    {
        QMutexLocker lock(&m_motorStateMutex);
        if (m_motorState == value)
            return;
        m_motorState = value;
    }
    emit motorStateChanged();
}

void CMotionControlManager::setCurPlatNo(int value)
{
    if (storeValue(m_curPlatNo, value))
        emit curPlatNoChanged();
}

QString CMotionControlManager::strReturnHome() const
{
    QMutexLocker lock(&m_strReturnHomeMutex);
    return m_strReturnHome;
}

void CMotionControlManager::setStrReturnHome(const QString &value)
{
    {
        QMutexLocker lock(&m_strReturnHomeMutex);
        if (m_strReturnHome == value)
            return;
        m_strReturnHome = value;
    }
    emit strReturnHomeChanged();
}

QString CMotionControlManager::strCmd() const
{
    QMutexLocker lock(&m_strCmdMutex);
    return m_strCmd;
}

void CMotionControlManager::setStrCmd(const QString &value)
{
    {
        QMutexLocker lock(&m_strCmdMutex);
        if (m_strCmd == value)
            return;
        m_strCmd = value;
    }
    emit strCmdChanged();
}

// --- start-up and shutdown --------------------------------------------------

void CMotionControlManager::init()
{
    setStrReturnHome(tr("   回    零"));
    connect(this, &CMotionControlManager::finishReturnHome, this, &CMotionControlManager::onFinishReturnHome,
            Qt::UniqueConnection);

    m_card->SetPara(cardRecord());
    m_card->Config();
    m_card->Open();

    m_card->SendCommand(QStringLiteral("close buffer"));
    m_card->SendCommand(QStringLiteral("a"));
    m_card->SendCommand(QStringLiteral("I21=1"));
    // Motors whose mode variable reads 6 are enabled again.
    for (int motor = 1; motor <= axisCount; ++motor) {
        QString reply;
        m_card->GetResponseText(QStringLiteral("I") + QString::number(motor) + QStringLiteral("02"), reply);
        if (reply == QLatin1String("6.0000"))
            m_card->SendCommand(QStringLiteral("#%1J/").arg(motor));
    }
    KWait::sleep(500);
    setCurPlatNo(1);
    applyMotorPara(3);

    {
        QMutexLocker lock(&m_stopMutex);
        m_stopRequest = false;
    }
    // The shutdown ends the poll before the statics it uses go.
    static const bool hooked = [] {
        qAddPostRoutine(stopPollAtExit);
        return true;
    }();
    Q_UNUSED(hooked);
    start(QThread::InheritPriority);
}

void CMotionControlManager::close()
{
    for (int axis = 1; axis <= axisCount; ++axis)
        m_card->KillAxis(axis);
    m_card->Close();
}

bool CMotionControlManager::stopPoll()
{
    {
        QMutexLocker lock(&m_stopMutex);
        m_stopRequest = true;
        m_stopCondition.wakeAll();
    }
    if (!isRunning())
        return true;
    if (wait(stopWaitMs))
        return true;
    qWarning() << "motion-control status poll did not end";
    return false;
}

void CMotionControlManager::run()
{
    QMutexLocker lock(&m_stopMutex);
    while (!m_stopRequest) {
        lock.unlock();
        pollCycle();
        lock.relock();
        if (m_stopRequest)
            break;
        m_stopCondition.wait(&m_stopMutex, qMax(1, KWait::scaled(pollIntervalMs)));
    }
}

int CMotionControlManager::readWord(const char *command, int area)
{
    char reply[256];
    std::memset(reply, 0, sizeof reply);
    m_card->GetResponse(reply, qMin(area, int(sizeof reply)), QString::fromLatin1(command));
    return replyInt(reply);
}

void CMotionControlManager::pollCycle()
{
    const int output = readWord("M39", 100);
    const int input = readWord("M69", 100);

    double x = 0.0, y = 0.0, z = 0.0, w = 0.0;
    if (curPlatNo() == 1)
        m_card->GetPos(&x, &y, &z, &w);
    else
        m_card->GetPos2(&x, &y, &z, &w);
    double z2 = currentZ2();
    CHardwareConfig *hw = CHardwareConfig::instance();
    if (hw->haveAxisZ2() || hw->useDoubleHeadCut())
        m_card->GetAxisPos(AxisZ2, &z2);
    if (hw->axisCtrlMode() == 2) {
        m_card->GetAxisPos(AxisX2, &z);
        m_card->GetAxisPos(AxisY2, &z2);
    }

    QList<int> words;
    words.reserve(axisCount);
    for (int motor = 1; motor <= axisCount; ++motor)
        words << readWord(QStringLiteral("#%1MS").arg(motor).toLatin1().constData(), 100);

    setOutputState(output);
    setInputState(input);
    setCurrentX(x);
    setCurrentY(y);
    setCurrentZ(z);
    setCurrentW(w);
    setCurrentZ2(z2);
    KMotionManager *actions = KMotionManager::instance();
    actions->setCurrentX(x);
    actions->setCurrentY(y);
    const QPointF point(x, y);
    if (point != m_lastPoint) { // QPointF compares fuzzily
        m_lastPoint = point;
        emit notifyCutterPosition(point);
    }
    setMotorState(words);
}

// --- card settings and queries ---------------------------------------------

void CMotionControlManager::applyMotorPara(int kind)
{
    const char *family = nullptr;
    switch (kind) {
    case 1: family = "motorLimitSpeed"; break;
    case 2: family = "motorSpeed"; break;
    case 3: family = "motorManualSpeed"; break;
    default: return;
    }
    MotorSettingParameter *motor = MotorSettingParameter::instance();
    for (int i = 0; i < axisCount; ++i) {
        const QByteArray name = QByteArray(family) + axisSuffixes[i];
        const QString text = motor->property(name.constData()).toString();
        // A stored text goes into a command: only a plain number may.
        if (!isDecimalText(text)) {
            qWarning().noquote() << QStringLiteral("电机速度参数无效：") + QString::fromLatin1(name);
            continue;
        }
        m_card->SendCommand(QStringLiteral("I") + QString::number(i + 1) + QStringLiteral("24=") + text);
    }
}

int CMotionControlManager::getCardVersion()
{
    QMutexLocker lock(&m_versionMutex);
    if (m_versionRead)
        return m_cardVersion;
    char reply[256];
    std::memset(reply, 0, sizeof reply);
    if (!m_card->GetResponse(reply, 255, QStringLiteral("ver")))
        return m_cardVersion;
    const QString text = QString::fromLatin1(reply);
    const int at = text.indexOf(QLatin1String("MCC:"));
    bool ok = false;
    const int version = at < 0 ? 0 : text.mid(at + 4, 8).toInt(&ok, 10);
    m_cardVersion = ok ? version : 0;
    m_versionRead = true;
    return m_cardVersion;
}

bool CMotionControlManager::checkAxisLimit(int &code)
{
    bool atLimit[axisCount + 1] = {false};
    for (int motor = 1; motor <= axisCount; ++motor) {
        char reply[256];
        std::memset(reply, 0, sizeof reply);
        m_card->GetResponse(reply, 256, QStringLiteral("#%1MS").arg(motor));
        atLimit[motor] = (replyInt(reply) & 0x3) != 0;
    }
    CHardwareConfig *hw = CHardwareConfig::instance();
    const bool z = hw->haveAxisZ() && atLimit[AxisZ];
    struct Entry
    {
        bool on;
        int code;
    };
    QList<Entry> order{{atLimit[AxisX], 1}, {atLimit[AxisY], 2}};
    switch (hw->axisCtrlMode()) {
    case 0:
    case 5:
        order << Entry{z, 3} << Entry{hw->useDoubleHeadCut() && atLimit[AxisZ2], 7};
        break;
    case 1:
        order << Entry{z, 3} << Entry{atLimit[AxisW], 4} << Entry{hw->haveAxisZ2() && atLimit[AxisZ2], 7};
        break;
    case 2:
        order << Entry{hw->haveAxisZ() && atLimit[AxisX2], 5} << Entry{hw->haveAxisZ() && atLimit[AxisY2], 6};
        break;
    default:
        order << Entry{z, 3};
        break;
    }
    for (const Entry &e : order) {
        if (e.on) {
            code = e.code;
            return true;
        }
    }
    return false;
}

void CMotionControlManager::onFinishReturnHome()
{
    KMessageBox::instance()->information(tr("回零完成"), 1200);
}

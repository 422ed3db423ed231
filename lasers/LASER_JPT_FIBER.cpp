#include "lasers/LASER_JPT_FIBER.h"

#include "common/CLocaleFormat.h"
#include "common/KWait.h"
#include "lasers/TLaserUVPara.h"
#include "motion/HIMCCBase.h"

LASER_JPT_FIBER::LASER_JPT_FIBER() : m_link(std::string())
{
}

LASER_JPT_FIBER::~LASER_JPT_FIBER() = default;

const char *LASER_JPT_FIBER::modelName() const
{
    return "LASER_JPT_FIBER";
}

bool LASER_JPT_FIBER::configure(const TLaserUVPara &para, int port, QString settings)
{
    const auto *record = dynamic_cast<const TJPTFIBERMODELPara *>(&para);
    if (!record || para.type != TJPTFIBERMODELPara::Type)
        return false;
    m_link.configure(port, settings);
    m_card = record->card;
    return true;
}

bool LASER_JPT_FIBER::openPort()
{
    return m_link.applySettings();
}

void LASER_JPT_FIBER::closePort()
{
    m_link.close();
}

bool LASER_JPT_FIBER::connect()
{
    if (!m_link.isOpen() && !m_link.reopen())
        return false;
    if (!m_card)
        return false;
    if (!m_card->SendCommand(QStringLiteral("ver")))
        m_card->Open();
    getResponse(formatC("SPWM %d,%d", 50000, 50));
    KWait::sleep(connectSettleMs);
    getResponse(formatC("FLC PA,%d", 0));
    getResponse(formatC("FLC ES,%d", 1));
    getResponse(formatC("FLC MO,%d", 1));
    getResponse(formatC("FLC PW,%d", 0));
    return true;
}

void LASER_JPT_FIBER::sendField(int reg, int value)
{
    if (!m_link.isOpen())
        return;
    m_link.exchange(QByteArray::fromStdString(formatC("$%d;%03d*", reg, qBound(0, value, fieldMax))), serialWaitMs);
}

bool LASER_JPT_FIBER::setPower(double percent)
{
    if (m_powerControl)
        return true;
    return m_card && sendPowerLevel(percent);
}

bool LASER_JPT_FIBER::setFrequency(int hertz)
{
    m_frequency = hertz;
    if (hertz <= 0)
        return true; // no rate to give
    if (m_frequencyControl) {
        sendField(28, hertz);
        return true;
    }
    if (!m_card)
        return false;
    // The card generates the train itself: the serial field's cap is not its limit.
    sendPulseTrain(hertz);
    return true;
}

bool LASER_JPT_FIBER::setBurstNumber(int count)
{
    if (m_pulseControl) {
        sendField(29, count);
        return true;
    }
    if (!m_card)
        return false;
    getResponse(formatC("FLC QW %d", count));
    KWait::sleep(burstSettleMs);
    return true;
}

bool LASER_JPT_FIBER::setControlMode(bool power, bool pulse, bool frequency, bool onOff)
{
    m_powerControl = power;
    m_pulseControl = pulse;
    m_frequencyControl = frequency;
    m_onOffControl = onOff;
    return true;
}

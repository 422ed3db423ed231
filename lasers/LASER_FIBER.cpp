/*
 * Every operation needs the card that configure takes from the record, and answers false while
 * there is none; the power and frequency commands themselves are built by the base class helpers.
 */
#include "lasers/LASER_FIBER.h"

#include "common/CLocaleFormat.h"
#include "common/KWait.h"
#include "lasers/TLaserUVPara.h"
#include "motion/HIMCCBase.h"

LASER_FIBER::LASER_FIBER() = default;

LASER_FIBER::~LASER_FIBER() = default;

const char *LASER_FIBER::modelName() const
{
    return "LASER_FIBER";
}

bool LASER_FIBER::configure(const TLaserUVPara &para, int, QString)
{
    // A record of another class gives null here, so its card is never read.
    const auto *record = dynamic_cast<const TFIBERMODELPara *>(&para);
    if (!record || para.type != TFIBERMODELPara::Type)
        return false;
    m_card = record->card;
    return true;
}

bool LASER_FIBER::openPort()
{
    if (!m_card)
        return false;
    if (!m_card->Config())
        m_card->Config();
    return true;
}

bool LASER_FIBER::connect()
{
    if (!m_card)
        return false;
    if (!m_card->SendCommand(QStringLiteral("ver")))
        m_card->Open();
    return true;
}

void LASER_FIBER::closePort()
{
}

bool LASER_FIBER::setPower(double percent)
{
    return m_card && sendPowerLevel(percent);
}

bool LASER_FIBER::setFrequency(int hertz)
{
    if (!m_card)
        return false;
    // For 50000 Hz x is 1000000 / 50000 x 0.5 = 10. The answer is true even when the frequency is
    // 0 or below and nothing is sent.
    sendPulseTrain(hertz);
    return true;
}

bool LASER_FIBER::setBurstNumber(int count)
{
    if (!m_card)
        return false;
    sendCommand(formatC("FLC PW,%d", 0));
    sendCommand(formatC("FLC PA,%d", 0));
    sendCommand(formatC("FLC QW,%d", count));
    KWait::sleep(burstSettleMs);
    return true;
}

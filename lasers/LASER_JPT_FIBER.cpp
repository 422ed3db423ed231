/*
 * Steers a fiber laser over two paths, the motion card and a serial line. configure supplies the
 * card and the serial settings, and connect needs both before it sends the card its start-up
 * commands. After that the switches stored by setControlMode choose the path at each call:
 * frequency and burst go out as numbered serial fields that must be answered, or through the card.
 */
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
    // Both the class and the type tag must match before anything is stored, so a refused record
    // leaves the earlier port and card in place.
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
    // The serial line comes first: if it cannot be opened, the card is not touched.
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

bool LASER_JPT_FIBER::isAnswer(int reg, const QByteArray &reply)
{
    // "$<register>;<digits>*", and at most a line end after it.
    const QByteArray head = QByteArray::fromStdString(formatC("$%d;", reg));
    QByteArray frame = reply;
    while (frame.endsWith('\n') || frame.endsWith('\r'))
        frame.chop(1);
    // The size test asks for at least one digit: "$28;*" fails, "$28;050*" passes, and "$29;050*"
    // is refused for register 28.
    if (!frame.startsWith(head) || !frame.endsWith('*') || frame.size() <= head.size() + 1)
        return false;
    // The bounds skip the head and the closing star, leaving just the value to check.
    for (int i = head.size(); i < frame.size() - 1; ++i)
        if (frame.at(i) < '0' || frame.at(i) > '9')
            return false;
    return true;
}

bool LASER_JPT_FIBER::sendField(int reg, int value)
{
    // Clamping keeps the value within its three digits: 7 is sent to register 28 as "$28;007*",
    // 20000 as "$28;999*" and a negative value as "$28;000*".
    const LaserTextLink::Reply reply = m_link.exchange(
        QByteArray::fromStdString(formatC("$%d;%03d*", reg, qBound(0, value, fieldMax))), serialWaitMs);
    if (reply.count <= 0)
        return false; // closed, or silent
    if (isAnswer(reg, QByteArray(reply.text, reply.count)))
        return true;
    m_link.rejectLast(); // noise, a cut frame, another command's answer
    return false;
}

bool LASER_JPT_FIBER::setPower(double percent)
{
    // Tested before the card, so this mode succeeds even with no card set.
    if (m_powerControl)
        return true;
    return m_card && sendPowerLevel(percent);
}

bool LASER_JPT_FIBER::setFrequency(int hertz)
{
    // Kept even when it is 0 or below and nothing is sent.
    m_frequency = hertz;
    if (hertz <= 0)
        return true; // no rate to give
    if (m_frequencyControl)
        return sendField(28, hertz);
    if (!m_card)
        return false;
    // The card generates the train itself: the serial field's cap is not its limit.
    sendPulseTrain(hertz);
    return true;
}

bool LASER_JPT_FIBER::setBurstNumber(int count)
{
    if (m_pulseControl)
        return sendField(29, count);
    if (!m_card)
        return false;
    // This path bypasses sendField, so its 0..999 clamp does not apply to the count.
    getResponse(formatC("FLC QW %d", count));
    KWait::sleep(burstSettleMs);
    return true;
}

bool LASER_JPT_FIBER::setControlMode(bool power, bool pulse, bool frequency, bool onOff)
{
    // The setters read their switches at each call, so a change redirects the next setting and
    // does not resend earlier ones.
    m_powerControl = power;
    m_pulseControl = pulse;
    m_frequencyControl = frequency;
    m_onOffControl = onOff;
    return true;
}

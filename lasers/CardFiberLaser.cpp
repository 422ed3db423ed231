/*
 * Turns a power percent and a repetition rate into text commands and hands them to the motion
 * card; without a card both send helpers do nothing.
 */
#include "lasers/CardFiberLaser.h"

#include "common/CLocaleFormat.h"
#include "motion/HIMCCBase.h"

#include <cmath>

namespace {

constexpr int replyArea = 50;

} // namespace

CardFiberLaser::~CardFiberLaser() = default;

bool CardFiberLaser::setPulseParameter(double value)
{
    m_pulseParameter = value;
    return true;
}

void CardFiberLaser::getResponse(const std::string &command)
{
    if (!m_card)
        return;
    char area[replyArea] = {};
    m_card->GetResponse(area, replyArea, QString::fromStdString(command));
}

void CardFiberLaser::sendCommand(const std::string &command)
{
    if (m_card)
        m_card->SendCommand(QString::fromStdString(command));
}

bool CardFiberLaser::sendPowerLevel(double percent)
{
    if (std::isnan(percent))
        return false;
    // Clamped before scaling, so the level stays within 0..255; 50 gives 127.5 and is sent as
    // M6D128.
    const double level = std::ceil(qBound(0.0, percent, 100.0) * 2.55);
    getResponse(formatC("M6D%d", int(level)));
    return true;
}

void CardFiberLaser::sendPulseTrain(int hertz)
{
    if (hertz <= 0)
        return; // no period to give
    // Half the period in microseconds: 20000 Hz gives 50 x 0.5 = 25 for both X and Y.
    const double x = 1000000.0 / hertz * 0.5;
    sendCommand(formatC("G12X%fY%f", x, x));
}

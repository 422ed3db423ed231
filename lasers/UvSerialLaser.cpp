/*
 * Forwards port calls to the shared line, stores laser index and trigger mode without any traffic,
 * and runs status queries through the exchange that a derived model supplies.
 */
#include "lasers/UvSerialLaser.h"

#include "lasers/TLaserStatus.h"

UvSerialLaser::UvSerialLaser(const std::string &lockName, bool external, int power)
    : m_link(lockName), m_external(external), m_power(power)
{
}

UvSerialLaser::~UvSerialLaser() = default;

bool UvSerialLaser::setLaserIndex(bool second)
{
    m_second = second;
    return true;
}

bool UvSerialLaser::openPort()
{
    return m_link.applySettings();
}

bool UvSerialLaser::connect()
{
    return m_link.isOpen() || m_link.reopen();
}

void UvSerialLaser::closePort()
{
    m_link.close();
}

bool UvSerialLaser::setTriggerMode(bool external)
{
    m_external = external;
    return true;
}

bool UvSerialLaser::statusQuery(TLaserStatus &status, const char *query, LaserTextLink::Reply *reply)
{
    *reply = exchange(query);
    if (reply->ok)
        return true;
    // Success leaves these fields alone, so an error from an earlier query stays.
    status.error = true;
    status.errorText = reply->toString();
    return false;
}

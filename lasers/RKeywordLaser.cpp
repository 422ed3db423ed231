/*
 * Sends keyword commands over the text link and decides whether the line that came back answers
 * them. configure hands the port to the link; exchange then passes on silence or a closed port
 * unchanged, and turns a line that fails the checks into a communication error.
 */
#include "lasers/RKeywordLaser.h"

#include "lasers/TLaserUVPara.h"

#include <cstring>

RKeywordLaser::RKeywordLaser(const Model &model) : UvSerialLaser(model.name, false, 95), m_model(model)
{
    m_link.setLineEnd("\r\n"); // a cut answer, or one run together with another, is none
}

RKeywordLaser::~RKeywordLaser() = default;

bool RKeywordLaser::configure(const TLaserUVPara &para, int port, QString settings)
{
    if (para.type != m_model.recordType)
        return false;
    m_link.configure(port, settings);
    return true;
}

bool RKeywordLaser::setLaserIndex(bool second)
{
    return m_model.takesLaserIndex && UvSerialLaser::setLaserIndex(second);
}

const char *RKeywordLaser::modelName() const
{
    return m_model.name;
}

LaserTextLink::Reply RKeywordLaser::exchange(const std::string &command)
{
    LaserTextLink::Reply reply = m_link.exchange(QByteArray::fromStdString(command), m_model.waitMs);
    if (reply.count <= 0)
        return reply;
    reply.ok = LaserTextLink::isPlainText(reply.text, reply.count) && answersWithItsNumber(command, reply.text);
    if (!reply.ok) {
        reply.count = 0;
        reply.setCommunicationError();
        // Without this the next request would not wait for a late answer to pass.
        m_link.rejectLast();
    }
    return reply;
}

bool RKeywordLaser::answersWithItsNumber(const std::string &command, const char *text) const
{
    // Settings carry their value after a space or "=".
    if (command.find_first_of(" =") != std::string::npos)
        return true;
    // "?RF\r\n" becomes "RF"; with echoesKeyword, a reply of "RF0200" then leaves "0200" to be
    // tested as a number line.
    std::string keyword = command.substr(command[0] == '?' ? 1 : 0);
    keyword = keyword.substr(0, keyword.find_first_of("\r\n"));
    if (m_model.echoesKeyword) {
        if (std::strncmp(text, keyword.c_str(), keyword.size()) != 0)
            return false;
        text += keyword.size();
    }
    return LaserTextLink::isNumberLine(text, "\r\n");
}

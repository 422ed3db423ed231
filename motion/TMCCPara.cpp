/*
 * Fills the card record with its defaults and keeps the card's address and port in the program's
 * settings. Checks are made on reading: the two getters replace an unusable value with the default
 * before readCardLink stores it.
 */
#include "motion/TMCCPara.h"

#include <QSettings>
#include <cstring>

namespace {

const char defaultAddress[] = "127.0.0.1";
constexpr int defaultPort = 5000;

// The program's own settings file; the application name changes with the
// machine's title at start-up, so it is named here.
QSettings programSettings()
{
    // QSettings cannot be copied or moved, so the temporary must be returned directly; a named
    // local would not compile.
    return QSettings(QStringLiteral("Brontix"), QStringLiteral("Varnok"));
}

} // namespace

TMCCPara::TMCCPara()
{
    for (int i = 0; i < 8; ++i) {
        nMotorNo[i] = i + 1;
        fAxisScale[i] = 0.0;
        nSoftLimit[i] = 0;
        bSoftLimit[i] = 0;
    }
    std::memset(szAddr, 0, sizeof szAddr);
    std::memcpy(szAddr, defaultAddress, sizeof defaultAddress);
}

TMCCPara::~TMCCPara() = default;

bool TMCCPara::setAddress(const QString &address)
{
    const QByteArray bytes = address.toUtf8();
    // The limit counts UTF-8 bytes and leaves room for the final NUL: 19 bytes fit, 20 do not. An
    // embedded NUL would cut the address short when read back.
    if (bytes.size() >= int(sizeof szAddr) || bytes.contains('\0'))
        return false;
    std::memset(szAddr, 0, sizeof szAddr);
    std::memcpy(szAddr, bytes.constData(), size_t(bytes.size()));
    return true;
}

QString TMCCPara::address() const
{
    // The bounded search stops at the end of the array even if other code filled all 20 bytes.
    return QString::fromUtf8(szAddr, int(strnlen(szAddr, sizeof szAddr)));
}

void TMCCPara::readCardLink()
{
    setAddress(cardAddressSetting());
    nPort = cardPortSetting();
}

QString TMCCPara::cardAddressSetting()
{
    const QString value = programSettings().value(QStringLiteral("card/address")).toString().trimmed();
    if (value.isEmpty() || value.toUtf8().size() >= int(sizeof(TMCCPara::szAddr)))
        return QString::fromLatin1(defaultAddress);
    return value;
}

int TMCCPara::cardPortSetting()
{
    bool ok = false;
    const int port = programSettings().value(QStringLiteral("card/port")).toInt(&ok);
    // Text that is no number, 0 and 70000 all give 5000.
    return ok && port > 0 && port <= 65535 ? port : defaultPort;
}

void TMCCPara::setCardLinkSettings(const QString &address, int port)
{
    QSettings settings = programSettings();
    settings.setValue(QStringLiteral("card/address"), address);
    settings.setValue(QStringLiteral("card/port"), port);
}

/*
 * Keeps a name for each input and output port and rebuilds the lists when hardware settings are
 * read. updateIO asks Preferences for a reload, the connection made by connectSeams passes the
 * document to loadIONames, and updateIO then announces both lists. Without connectSeams a reload
 * would leave the names as they were.
 */
#include "layers/CStatusIO.h"

#include "machineparams/CHardwareConfig.h"
#include "machineparams/Preferences.h"
#include "settings/SettingAccess.h"

#include <QJsonArray>

CStatusIO::CStatusIO(QObject *parent)
    : QObject(parent)
    , m_inputIOName(SettingAccess::filled<QString>(PortCount, QString()))
    , m_outputIOName(SettingAccess::filled<QString>(PortCount, QString()))
{
}

CStatusIO *CStatusIO::instance()
{
    static CStatusIO statusIO;
    return &statusIO;
}

QStringList CStatusIO::inputIOName() const { return SettingAccess::copy(m_inputIONameMutex, m_inputIOName); }
void CStatusIO::setInputIOName(const QStringList &names)
{
    if (SettingAccess::assign(m_inputIONameMutex, m_inputIOName, names))
        emit inputIONameChanged();
}

QStringList CStatusIO::outputIOName() const { return SettingAccess::copy(m_outputIONameMutex, m_outputIOName); }
void CStatusIO::setOutputIOName(const QStringList &names)
{
    if (SettingAccess::assign(m_outputIONameMutex, m_outputIOName, names))
        emit outputIONameChanged();
}

void CStatusIO::loadIONames(const QJsonObject &document, const QString &key)
{
    const QString section = QStringLiteral("hardwareConfig");
    if (!document.contains(section))
        return;
    const bool input = key == QLatin1String("gpioInput");
    if (!input && key != QLatin1String("gpioOutput"))
        return;
    // A key that is missing or holds no array gives an empty list here, so all names end up empty;
    // a missing section above keeps the old ones.
    const QJsonArray ports = document.value(section).toObject().value(key).toArray();
    const QStringList functionNames =
        input ? CHardwareConfig::instance()->inputIONameList() : CHardwareConfig::instance()->outputIONameList();

    QStringList names = SettingAccess::filled<QString>(PortCount, QString());
    // With ports 3, 20, 3 for functions A, B, C, port 3 first gets A, 20 is skipped, and C then
    // replaces A.
    for (int j = 0; j < ports.size() && j < functionNames.size(); ++j) {
        // A stored map may hold any number: only ports of the card name anything.
        const int port = SettingAccess::jsonInt(ports.at(j));
        if (port < 0 || port >= PortCount)
            continue;
        names[port] = functionNames.at(j);
    }
    QMutex &mutex = input ? m_inputIONameMutex : m_outputIONameMutex;
    QMutexLocker lock(&mutex);
    (input ? m_inputIOName : m_outputIOName) = names;
}

void CStatusIO::updateIO()
{
    Preferences::instance()->loadHardwareConfig();
    emit inputIONameChanged();
    emit outputIONameChanged();
}

void CStatusIO::connectSeams()
{
    // The static initialiser runs once, so repeated calls add no second connection. Being direct,
    // the handler runs on the emitting thread, so the lists need their locks.
    static const bool connected = [] {
        Preferences *preferences = Preferences::instance();
        QObject::connect(
            preferences, &Preferences::ioPortsRead, preferences,
            [](const QJsonObject &document, const QString &key) { instance()->loadIONames(document, key); },
            Qt::DirectConnection);
        return true;
    }();
    Q_UNUSED(connected);
}

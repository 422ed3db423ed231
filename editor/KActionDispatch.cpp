#include "editor/KActionDispatch.h"

#include "common/WholeFileWrite.h"
#include "lasers/KLaserDevice.h"
#include "settings/KDeviceConfig.h"
#include "settings/KProcessParameter.h"
#include "settings/KUserSetting.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>

KActionDispatch::KActionDispatch(QObject *parent)
    : QUndoStack(parent)
{
}

KActionDispatch *KActionDispatch::instance()
{
    static KActionDispatch *dispatch = [] {
        auto *d = new KActionDispatch; // lives until exit, like the QML scene using it
        QQmlEngine::setObjectOwnership(d, QQmlEngine::CppOwnership);
        return d;
    }();
    return dispatch;
}

QString KActionDispatch::setupFileName()
{
    return QCoreApplication::applicationName() + QStringLiteral(".json");
}

bool KActionDispatch::loadSetup()
{
    QFile file(setupFileName());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonObject setup = QJsonDocument::fromJson(file.readAll()).object();
    const QString userSetting = QStringLiteral("userSetting");
    if (setup.value(userSetting).isObject())
        KUserSetting::instance()->fromJson(setup.value(userSetting).toObject());
    const QString deviceConfig = QStringLiteral("deviceConfig");
    if (setup.value(deviceConfig).isObject())
        KDeviceConfig::instance()->fromJson(setup.value(deviceConfig).toObject());
    const QString processParameter = QStringLiteral("processParameter");
    if (setup.value(processParameter).isObject())
        KProcessParameter::instance()->fromJson(setup.value(processParameter).toObject());
    const QString laserDevice = QStringLiteral("laserDevice");
    if (setup.value(laserDevice).isObject())
        KLaserDevice::instance()->fromJson(setup.value(laserDevice).toObject());
    return true;
}

bool KActionDispatch::saveSetup()
{
    // Written beside and renamed over the old file: a full disk or a crash
    // must not leave a cut file that would lose every setting.
    QJsonObject setup;
    setup.insert(QStringLiteral("userSetting"), KUserSetting::instance()->toJson());
    setup.insert(QStringLiteral("deviceConfig"), KDeviceConfig::instance()->toJson());
    setup.insert(QStringLiteral("processParameter"), KProcessParameter::instance()->toJson());
    setup.insert(QStringLiteral("laserDevice"), KLaserDevice::instance()->toJson());
    return writeWholeFile(setupFileName(), QJsonDocument(setup).toJson(QJsonDocument::Indented));
}

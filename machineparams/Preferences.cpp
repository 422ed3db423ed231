#include "machineparams/Preferences.h"

#include "machineparams/CCameraParaManager.h"
#include "machineparams/CGalvoParaManager.h"
#include "machineparams/CGlobalParaManager.h"
#include "machineparams/CLaserParaManager.h"
#include "machineparams/CMotorParaManager.h"
#include "machineparams/CUserParaManager.h"
#include "machineparams/CPlatformParaManager.h"
#include "machineparams/CameraSettingParameter.h"
#include "machineparams/GalvoSettingParameter.h"
#include "machineparams/LaserSettingParameter.h"
#include "machineparams/MotorSettingParameter.h"
#include "machineparams/PlatformSettingParameter.h"
#include "machineparams/CGlobalParameter.h"
#include "automation/CapPara.h"
#include "automation/DualPlatAutoProcess.h"
#include "flycut/Fly2DCutPara.h"
#include "flycut/FlyCutPara.h"
#include "layers/CStatusIO.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CHardwareConfigManager.h"
#include "machineparams/CDualPlatformParaManager.h"
#include "machineparams/CFly2DCutParaManager.h"
#include "machineparams/CFlyCutParaManager.h"
#include "machineparams/CapParaManager.h"
#include "machineparams/JQFile.h"
#include "vision/CGalvoCalib.h"
#include "vision/CPowerCheckNew.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonParseError>

Preferences::Preferences(QObject *parent)
    : QObject(parent)
{
}

Preferences *Preferences::instance()
{
    static Preferences preferences;
    return &preferences;
}

bool Preferences::writeTable(int index, const QJsonObject &object)
{
    const QString text = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
    if (JQFile::instance()->writeJson(text, index))
        return true;
    qWarning().noquote() << tr("参数保存失败：") + JQFile::tableName(index);
    return false;
}

QJsonObject Preferences::readTable(int index)
{
    QString text;
    JQFile::instance()->readJson(text, index);
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

bool Preferences::saveHardwareConfig()
{
    QJsonObject object;
    object.insert(QStringLiteral("hardwareConfig"), CHardwareConfig::instance()->toJson());
    if (!writeTable(0, object))
        return false;
    qInfo().noquote() << tr("硬件配置参数保存成功");
    return true;
}

void Preferences::loadHardwareConfig()
{
    QJsonObject document = readTable(0);
    const QString section = QStringLiteral("hardwareConfig");
    if (!document.contains(section))
        return;
    CHardwareConfig::removeDuplicatePorts(document, QStringLiteral("gpioInput"));
    CHardwareConfig::removeDuplicatePorts(document, QStringLiteral("gpioOutput"));
    CStatusIO::instance()->loadIONames(document, QStringLiteral("gpioInput"));
    CStatusIO::instance()->loadIONames(document, QStringLiteral("gpioOutput"));
    CHardwareConfigManager::instance()->fromJson(document.value(section).toObject());
}

void Preferences::hardwareConfigInit()
{
    loadHardwareConfig();
}

bool Preferences::saveDeviceParameters()
{
    QJsonObject object;
    object.insert(QStringLiteral("galvoParameter"), GalvoSettingParameter::instance()->toJson());
    object.insert(QStringLiteral("cameraParameter"), CameraSettingParameter::instance()->toJson());
    object.insert(QStringLiteral("platformParameter"), PlatformSettingParameter::instance()->toJson());
    object.insert(QStringLiteral("laserParameter"), LaserSettingParameter::instance()->toJson());
    object.insert(QStringLiteral("motorParameter"), MotorSettingParameter::instance()->toJson());
    if (!writeTable(1, object))
        return false;
    GalvoSettingParameter *galvo = GalvoSettingParameter::instance();
    if (galvo->isSave()) {
        qInfo().noquote() << tr("设备参数保存成功");
        galvo->setIsSave(false);
    }
    return true;
}

void Preferences::deviceParaInit()
{
    const QJsonObject object = readTable(1);
    const auto section = [&object](const char *key) { return object.value(QLatin1String(key)).toObject(); };
    if (object.contains(QStringLiteral("galvoParameter")))
        CGalvoParaManager::instance()->fromJson(section("galvoParameter"));
    if (object.contains(QStringLiteral("cameraParameter")))
        CCameraParaManager::instance()->fromJson(section("cameraParameter"));
    if (object.contains(QStringLiteral("platformParameter")))
        CPlatformParaManager::instance()->fromJson(section("platformParameter"));
    if (object.contains(QStringLiteral("laserParameter")))
        CLaserParaManager::instance()->fromJson(section("laserParameter"));
    if (object.contains(QStringLiteral("motorParameter")))
        CMotorParaManager::instance()->fromJson(section("motorParameter"));
}

bool Preferences::saveUserParaConfig()
{
    CUserParaConfig *user = CUserParaConfig::instance();
    QJsonObject object;
    object.insert(QStringLiteral("userParaConfig"), user->toJson());
    object.insert(QStringLiteral("galvoCalib"), CGalvoCalib::instance()->toJson());
    object.insert(QStringLiteral("powerCheck"), CPowerCheckNew::instance()->toJson());
    if (!writeTable(2, object))
        return false;
    if (user->isSave()) {
        qInfo().noquote() << tr("用户配置参数保存成功");
        user->setIsSave(false);
    }
    return true;
}

void Preferences::userParaConfigInit()
{
    const QJsonObject object = readTable(2);
    if (object.contains(QStringLiteral("userParaConfig")))
        CUserParaManager::instance()->fromJson(object.value(QStringLiteral("userParaConfig")).toObject());
    if (object.contains(QStringLiteral("galvoCalib")))
        CGalvoCalib::instance()->fromJson(object.value(QStringLiteral("galvoCalib")).toObject());
    if (object.contains(QStringLiteral("powerCheck")))
        CPowerCheckNew::instance()->fromJson(object.value(QStringLiteral("powerCheck")).toObject());
}

bool Preferences::saveGlobalParameters()
{
    CGlobalParameter *global = CGlobalParameter::instance();
    QJsonObject object;
    object.insert(QStringLiteral("globalParameter"), global->toJson());
    if (!writeTable(5, object))
        return false;
    if (global->isSave()) {
        qInfo().noquote() << tr("全局参数保存成功");
        global->setIsSave(false);
    }
    return true;
}

void Preferences::loadGlobalParameters()
{
    const QJsonObject object = readTable(5);
    if (object.contains(QStringLiteral("globalParameter")))
        CGlobalParaManager::instance()->fromJson(object.value(QStringLiteral("globalParameter")).toObject());
}

bool Preferences::saveCapParameters()
{
    CapPara *cap = CapPara::instance();
    QJsonObject object;
    object.insert(QStringLiteral("CapParameter"), cap->toJson());
    if (!writeTable(3, object))
        return false;
    if (cap->isSave()) {
        qInfo().noquote() << tr("卷料参数保存成功");
        cap->setIsSave(false);
    }
    return true;
}

void Preferences::capParaInit()
{
    const QJsonObject object = readTable(3);
    if (object.contains(QStringLiteral("CapParameter")))
        CapParaManager::instance()->fromJson(object.value(QStringLiteral("CapParameter")).toObject());
}

bool Preferences::saveDualPlatformParameters()
{
    DualPlatAutoProcess *dual = DualPlatAutoProcess::instance();
    QJsonObject object;
    object.insert(QStringLiteral("DualPlatformParameter"), dual->toJson());
    if (!writeTable(4, object))
        return false;
    if (dual->isSave()) {
        qInfo().noquote() << tr("双平台参数保存成功");
        dual->setIsSave(false);
    }
    return true;
}

void Preferences::dualPlatformInit()
{
    const QJsonObject object = readTable(4);
    if (object.contains(QStringLiteral("DualPlatformParameter")))
        CDualPlatformParaManager::instance()->fromJson(object.value(QStringLiteral("DualPlatformParameter")).toObject());
}

bool Preferences::saveFlyParameters()
{
    Fly2DCutPara *fly2D = Fly2DCutPara::instance();
    QJsonObject object;
    object.insert(QStringLiteral("fly2DCutParameter"), fly2D->toJson());
    object.insert(QStringLiteral("flyCutParameter"), FlyCutPara::instance()->toJson());
    if (!writeTable(6, object))
        return false;
    if (fly2D->isSave()) {
        qInfo().noquote() << tr("飞行参数保存成功");
        fly2D->setIsSave(false);
    }
    return true;
}

void Preferences::flyParaInit()
{
    const QJsonObject object = readTable(6);
    if (object.contains(QStringLiteral("fly2DCutParameter")))
        CFly2DCutParaManager::instance()->fromJson(object.value(QStringLiteral("fly2DCutParameter")).toObject());
    if (object.contains(QStringLiteral("flyCutParameter")))
        CFlyCutParaManager::instance()->fromJson(object.value(QStringLiteral("flyCutParameter")).toObject());
}

#include "editor/KActionDispatch.h"

#include "common/WholeFileWrite.h"
#include "editor/KEntitySorter.h"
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

QList<KEntityHandle> KActionDispatch::sortedNearest(const QList<KEntityHandle> &entities)
{
    return KEntitySorter::sorted(entities, KEntitySorter::Nearest);
}

QList<KEntityHandle> KActionDispatch::sortedLeftToRight(const QList<KEntityHandle> &entities)
{
    return KEntitySorter::sorted(entities, KEntitySorter::LeftToRight);
}

QList<KEntityHandle> KActionDispatch::sortedRightToLeft(const QList<KEntityHandle> &entities)
{
    return KEntitySorter::sorted(entities, KEntitySorter::RightToLeft);
}

QList<KEntityHandle> KActionDispatch::sortedTopToBottom(const QList<KEntityHandle> &entities)
{
    return KEntitySorter::sorted(entities, KEntitySorter::TopToBottom);
}

QList<KEntityHandle> KActionDispatch::sortedBottomToTop(const QList<KEntityHandle> &entities)
{
    return KEntitySorter::sorted(entities, KEntitySorter::BottomToTop);
}

QList<KEntityHandle> KActionDispatch::sortedInToOut(const QList<KEntityHandle> &entities)
{
    return KEntitySorter::sorted(entities, KEntitySorter::InToOut);
}

QList<KEntityHandle> KActionDispatch::sortedOutToIn(const QList<KEntityHandle> &entities)
{
    return KEntitySorter::sorted(entities, KEntitySorter::OutToIn);
}

QList<KEntityHandle> KActionDispatch::sortedSmallToBig(const QList<KEntityHandle> &entities)
{
    return KEntitySorter::sorted(entities, KEntitySorter::SmallToBig);
}

QList<KEntityHandle> KActionDispatch::sortedBigToSmall(const QList<KEntityHandle> &entities)
{
    return KEntitySorter::sorted(entities, KEntitySorter::BigToSmall);
}

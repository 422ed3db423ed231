#include "machineparams/Preferences.h"

#include "automation/CapPara.h"
#include "automation/DualPlatAutoProcess.h"
#include "common/WholeFileWrite.h"
#include "flycut/Fly2DCutPara.h"
#include "flycut/FlyCutPara.h"
#include "layers/CStatusIO.h"
#include "layers/CUserParaConfig.h"
#include "layers/LayerParameter.h"
#include "machineparams/CCameraParaManager.h"
#include "machineparams/CDualPlatformParaManager.h"
#include "machineparams/CFly2DCutParaManager.h"
#include "machineparams/CFlyCutParaManager.h"
#include "machineparams/CGalvoParaManager.h"
#include "machineparams/CGlobalParaManager.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CHardwareConfigManager.h"
#include "machineparams/CLaserParaManager.h"
#include "machineparams/CLayerParaManager.h"
#include "machineparams/CMotorParaManager.h"
#include "machineparams/CPlatformParaManager.h"
#include "machineparams/CUserParaManager.h"
#include "machineparams/CameraSettingParameter.h"
#include "machineparams/CapParaManager.h"
#include "machineparams/GalvoSettingParameter.h"
#include "machineparams/JQFile.h"
#include "machineparams/LaserSettingParameter.h"
#include "machineparams/MotorSettingParameter.h"
#include "machineparams/PlatformSettingParameter.h"
#include "vision/CGalvoCalib.h"
#include "vision/CPowerCheckNew.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>

namespace {

// One section of a table: its key, the writer of its object and its reader.
struct Section
{
    const char *key;
    QJsonObject (*toJson)();
    void (*fromJson)(const QJsonObject &);
};

struct Table
{
    const char *legacyFile; // read once, when the store is created
    std::vector<Section> sections;
};

const std::vector<Table> &tables()
{
    static const std::vector<Table> list = {
        {"HardwareConfig.json",
         {{"hardwareConfig", [] { return CHardwareConfig::instance()->toJson(); },
           [](const QJsonObject &o) { CHardwareConfigManager::instance()->fromJson(o); }}}},
        {"DeviceParameter.json",
         {{"galvoParameter", [] { return GalvoSettingParameter::instance()->toJson(); },
           [](const QJsonObject &o) { CGalvoParaManager::instance()->fromJson(o); }},
          {"cameraParameter", [] { return CameraSettingParameter::instance()->toJson(); },
           [](const QJsonObject &o) { CCameraParaManager::instance()->fromJson(o); }},
          {"platformParameter", [] { return PlatformSettingParameter::instance()->toJson(); },
           [](const QJsonObject &o) { CPlatformParaManager::instance()->fromJson(o); }},
          {"laserParameter", [] { return LaserSettingParameter::instance()->toJson(); },
           [](const QJsonObject &o) { CLaserParaManager::instance()->fromJson(o); }},
          {"motorParameter", [] { return MotorSettingParameter::instance()->toJson(); },
           [](const QJsonObject &o) { CMotorParaManager::instance()->fromJson(o); }}}},
        {"UserParaConfig.json",
         {{"userParaConfig", [] { return CUserParaConfig::instance()->toJson(); },
           [](const QJsonObject &o) { CUserParaManager::instance()->fromJson(o); }},
          {"galvoCalib", [] { return CGalvoCalib::instance()->toJson(); },
           [](const QJsonObject &o) { CGalvoCalib::instance()->fromJson(o); }},
          {"powerCheck", [] { return CPowerCheckNew::instance()->toJson(); },
           [](const QJsonObject &o) { CPowerCheckNew::instance()->fromJson(o); }}}},
        {"CapParameter.json",
         {{"CapParameter", [] { return CapPara::instance()->toJson(); },
           [](const QJsonObject &o) { CapParaManager::instance()->fromJson(o); }}}},
        {"DualPlatformParameter.json",
         {{"DualPlatformParameter", [] { return DualPlatAutoProcess::instance()->toJson(); },
           [](const QJsonObject &o) { CDualPlatformParaManager::instance()->fromJson(o); }}}},
        {"GlobalParameter.json",
         {{"globalParameter", [] { return CGlobalParameter::instance()->toJson(); },
           [](const QJsonObject &o) { CGlobalParaManager::instance()->fromJson(o); }}}},
        {"FlyCutParameter.json",
         {{"fly2DCutParameter", [] { return Fly2DCutPara::instance()->toJson(); },
           [](const QJsonObject &o) { CFly2DCutParaManager::instance()->fromJson(o); }},
          {"flyCutParameter", [] { return FlyCutPara::instance()->toJson(); },
           [](const QJsonObject &o) { CFlyCutParaManager::instance()->fromJson(o); }}}},
    };
    return list;
}

const char *const kTranslatorFiles[Preferences::TranslatorCount] = {
    ":/varnok_en_us.qm", ":/JQVisionLib_zh_CN.qm", ":JQActionLib_zh_CN.qm", ":JQCoreLib_zh_CN.qm"};

const QString kLayerFolder = QStringLiteral("layerParameter");
const QString kLayerSection = QStringLiteral("layerParameter");

QString layerSetPath(const QString &name) { return kLayerFolder + QLatin1Char('/') + name + QStringLiteral(".json"); }
QString defaultLayerSetPath() { return layerSetPath(QStringLiteral("layerParameter")); }

// A set file that holds nothing yet: missing, or created empty.
bool isBlankFile(const QString &path)
{
    const QFileInfo info(path);
    return !info.exists() || (info.isFile() && info.size() == 0);
}

bool writeJsonFile(const QString &path, const QJsonObject &object)
{
    return writeWholeFile(path, QJsonDocument(object).toJson(QJsonDocument::Indented));
}

QJsonObject readJsonFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

Preferences::Preferences(QObject *parent)
    : QObject(parent)
{
}

Preferences *Preferences::instance()
{
    static Preferences preferences;
    return &preferences;
}

void Preferences::setArcStep(double value)
{
    // NaN never equals itself: storing it twice signals once.
    const double old = m_arcStep.exchange(value);
    if (old == value || (std::isnan(old) && std::isnan(value)))
        return;
    emit arcStepChanged();
}

bool Preferences::startUp()
{
    const bool existed = QFileInfo::exists(QStringLiteral("VarnokCut.db"));
    JQFile::instance()->openDatabase();
    if (!existed)
        createDefaultTables();
    loadAll();
    loadTranslators();
    return !existed;
}

void Preferences::createDefaultTables()
{
    for (int index = 0; index < JQFile::TableCount; ++index) {
        const QString fileName = QString::fromLatin1(tables().at(index).legacyFile);
        QFile file(fileName);
        QJsonObject document;
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning().noquote() << fileName + QStringLiteral(": ") + file.errorString();
            document = tableDocument(index);
        } else {
            // A legacy file that does not parse would leave the machine without
            // its settings (its safety inputs among them): say so, use the defaults.
            QJsonParseError error;
            const QJsonDocument parsed = QJsonDocument::fromJson(file.readAll(), &error);
            if (error.error != QJsonParseError::NoError || !parsed.isObject()) {
                const QString reason = error.error != QJsonParseError::NoError
                                           ? error.errorString()
                                           : QStringLiteral("not a JSON object");
                qWarning().noquote() << tr("%1解析失败：%2 (%3)").arg(fileName, reason).arg(error.offset);
                document = tableDocument(index);
            } else {
                document = parsed.object();
            }
        }
        JQFile::instance()->createTable(QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Indented)),
                                        index);
    }
}

void Preferences::loadAll()
{
    loadHardwareConfig();
    for (int index = 1; index < JQFile::TableCount; ++index)
        loadTable(index, readTable(index));
}

void Preferences::loadTranslators()
{
    if (CUserParaConfig::instance()->language() == 0) {
        for (int i = 0; i < TranslatorCount; ++i) {
            // A missing file leaves an empty translator: the texts stay as written.
            m_translators[i].load(QString::fromLatin1(kTranslatorFiles[i]));
            QCoreApplication::installTranslator(&m_translators[i]);
        }
    }
    loadLayerParameters();
}

void Preferences::removeTranslators()
{
    for (QTranslator &translator : m_translators)
        QCoreApplication::removeTranslator(&translator);
}

QList<QTranslator *> Preferences::translators()
{
    QList<QTranslator *> list;
    for (QTranslator &translator : m_translators)
        list << &translator;
    return list;
}

QJsonObject Preferences::tableDocument(int index)
{
    QJsonObject document;
    for (const Section &section : tables().at(index).sections)
        document.insert(QLatin1String(section.key), section.toJson());
    return document;
}

void Preferences::loadTable(int index, const QJsonObject &document)
{
    for (const Section &section : tables().at(index).sections) {
        const QString key = QLatin1String(section.key);
        if (document.contains(key))
            section.fromJson(document.value(key).toObject());
    }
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
    if (!writeTable(0, tableDocument(0)))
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
    loadTable(0, document);
}

void Preferences::hardwareConfigInit()
{
    loadHardwareConfig();
}

bool Preferences::saveDeviceParameters()
{
    if (!writeTable(1, tableDocument(1)))
        return false;
    GalvoSettingParameter *galvo = GalvoSettingParameter::instance();
    if (galvo->isSave()) {
        qInfo().noquote() << tr("设备参数保存成功");
        galvo->setIsSave(false);
    }
    return true;
}

void Preferences::loadDeviceParameters()
{
    loadTable(1, readTable(1));
}

void Preferences::deviceParaInit()
{
    loadDeviceParameters();
}

bool Preferences::saveUserParaConfig()
{
    if (!writeTable(2, tableDocument(2)))
        return false;
    CUserParaConfig *user = CUserParaConfig::instance();
    if (user->isSave()) {
        qInfo().noquote() << tr("用户配置参数保存成功");
        user->setIsSave(false);
    }
    return true;
}

void Preferences::loadUserParaConfig()
{
    loadTable(2, readTable(2));
}

void Preferences::userParaConfigInit()
{
    loadUserParaConfig();
}

bool Preferences::saveGlobalParameters()
{
    if (!writeTable(5, tableDocument(5)))
        return false;
    CGlobalParameter *global = CGlobalParameter::instance();
    if (global->isSave()) {
        qInfo().noquote() << tr("全局参数保存成功");
        global->setIsSave(false);
    }
    return true;
}

void Preferences::loadGlobalParameters()
{
    loadTable(5, readTable(5));
}

bool Preferences::saveCapParameters()
{
    if (!writeTable(3, tableDocument(3)))
        return false;
    CapPara *cap = CapPara::instance();
    if (cap->isSave()) {
        qInfo().noquote() << tr("卷料参数保存成功");
        cap->setIsSave(false);
    }
    return true;
}

void Preferences::capParaInit()
{
    loadTable(3, readTable(3));
}

bool Preferences::saveDualPlatformParameters()
{
    if (!writeTable(4, tableDocument(4)))
        return false;
    DualPlatAutoProcess *dual = DualPlatAutoProcess::instance();
    if (dual->isSave()) {
        qInfo().noquote() << tr("双平台参数保存成功");
        dual->setIsSave(false);
    }
    return true;
}

void Preferences::dualPlatformInit()
{
    loadTable(4, readTable(4));
}

bool Preferences::saveFlyParameters()
{
    if (!writeTable(6, tableDocument(6)))
        return false;
    Fly2DCutPara *fly2D = Fly2DCutPara::instance();
    if (fly2D->isSave()) {
        qInfo().noquote() << tr("飞行参数保存成功");
        fly2D->setIsSave(false);
    }
    return true;
}

void Preferences::loadFlyParameters()
{
    loadTable(6, readTable(6));
}

void Preferences::flyParaInit()
{
    loadFlyParameters();
}

void Preferences::layerParaInit()
{
    loadLayerParameters();
    loadGlobalParameters();
}

bool Preferences::isValidSetName(const QString &name)
{
    // Without a separator the name cannot leave the set folder (".." gives "...json").
    return !name.trimmed().isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QChar(0));
}

void Preferences::loadLayerParameters()
{
    LayerParameter *layers = LayerParameter::instance();
    if (layers->addFileName().isEmpty())
        layers->setAddFileName(QObject::tr("默认参数"));
    const QString name = layers->addFileName();
    if (!isValidSetName(name)) {
        qWarning().noquote() << tr("层参数文件名无效：") + name;
        return;
    }
    QDir().mkpath(kLayerFolder);
    const QString path = layerSetPath(name);
    if (isBlankFile(path)) {
        // A new set starts as a copy of the default one; it loads next time.
        const QJsonObject defaults = readJsonFile(defaultLayerSetPath());
        if (defaults.contains(kLayerSection))
            writeJsonFile(path, defaults);
        return;
    }
    const QJsonObject document = readJsonFile(path);
    if (document.contains(kLayerSection))
        CLayerParaManager::instance()->fromJson(document.value(kLayerSection).toObject());
}

bool Preferences::saveLayerParameters()
{
    LayerParameter *layers = LayerParameter::instance();
    QDir().mkpath(kLayerFolder);
    QString path = defaultLayerSetPath();
    if (!isBlankFile(path)) {
        const QString name = layers->cutFileName();
        if (!isValidSetName(name)) {
            qWarning().noquote() << tr("层参数文件名无效：") + name;
            return false;
        }
        path = layerSetPath(name);
    }
    if (!writeJsonFile(path, QJsonObject{{kLayerSection, layers->toJson()}}))
        return false;
    if (layers->isSave()) {
        qInfo().noquote() << tr("层参数保存成功");
        layers->setIsSave(false);
    }
    return true;
}

#include "machineparams/Preferences.h"

#include "common/KInteraction.h"
#include "common/WholeFileWrite.h"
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
#include "machineparams/VarnokFile.h"
#include "machineparams/LaserSettingParameter.h"
#include "machineparams/MotorSettingParameter.h"
#include "machineparams/PlatformSettingParameter.h"
#include "machineparams/StoreCheck.h"
#include "settings/DamagedFile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMutex>
#include <QMutexLocker>

#include <cmath>

namespace {

// One section of a table: its key, the writer of its object and its reader.
// A section whose object lies above the store has its writer (and, where no
// manager reads it, its reader) plugged in by that object.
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
         {{"userParaConfig", nullptr, [](const QJsonObject &o) { CUserParaManager::instance()->fromJson(o); }},
          {"galvoCalib", nullptr, nullptr},
          {"powerCheck", nullptr, nullptr}}},
        {"CapParameter.json",
         {{"CapParameter", nullptr, [](const QJsonObject &o) { CapParaManager::instance()->fromJson(o); }}}},
        {"DualPlatformParameter.json",
         {{"DualPlatformParameter", nullptr,
           [](const QJsonObject &o) { CDualPlatformParaManager::instance()->fromJson(o); }}}},
        {"GlobalParameter.json",
         {{"globalParameter", [] { return CGlobalParameter::instance()->toJson(); },
           [](const QJsonObject &o) { CGlobalParaManager::instance()->fromJson(o); }}}},
        {"FlyCutParameter.json",
         {{"fly2DCutParameter", nullptr, [](const QJsonObject &o) { CFly2DCutParaManager::instance()->fromJson(o); }},
          {"flyCutParameter", nullptr, [](const QJsonObject &o) { CFlyCutParaManager::instance()->fromJson(o); }}}},
    };
    return list;
}

// What the objects above the store plugged in, by section name.
struct Plugged
{
    QMutex mutex;
    QHash<QString, Preferences::SectionPlug> sections;
    Preferences::LayerSetNames layerSetNames;
    std::function<int()> language;
};

Plugged &plugged()
{
    static Plugged p;
    return p;
}

Preferences::SectionPlug sectionPlug(const QString &key)
{
    Plugged &p = plugged();
    QMutexLocker lock(&p.mutex);
    return p.sections.value(key);
}

Preferences::LayerSetNames layerSetNames()
{
    Plugged &p = plugged();
    QMutexLocker lock(&p.mutex);
    return p.layerSetNames;
}

// The user configuration's language, else its manager's.
int language()
{
    std::function<int()> source;
    {
        Plugged &p = plugged();
        QMutexLocker lock(&p.mutex);
        source = p.language;
    }
    return source ? source() : CUserParaManager::instance()->language();
}

// Logs the success line of a save and clears the owner's isSave flag, when
// it is set.
void announceSave(const Preferences::SectionPlug &owner, const QString &text)
{
    if (!owner.isSave || !owner.isSave())
        return;
    qInfo().noquote() << text;
    if (owner.setIsSave)
        owner.setIsSave(false);
}

const char *const kTranslatorFiles[Preferences::TranslatorCount] = {
    ":/varnok_en_us.qm", ":/VarnokVisionLib_zh_CN.qm", ":VarnokActionLib_zh_CN.qm", ":VarnokCoreLib_zh_CN.qm"};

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
    m_operatorQuit = false;
    const QString store = QStringLiteral("VarnokCut.db");
    bool existed = DamagedFile::present(store);
    QList<StoreCheck::Table> repair;
    if (existed) {
        const StoreCheck check = StoreCheck::inspect(store);
        if (!check.sound()) {
            if (!keepDamagedStore(check))
                return false;
            if (!check.fileReason.isEmpty())
                existed = false; // moved aside: a new store as on a first start
            else
                repair = check.tables;
        }
    }
    VarnokFile::instance()->openDatabase();
    if (!existed)
        createDefaultTables();
    for (const StoreCheck::Table &table : qAsConst(repair)) {
        const QString text = QString::fromUtf8(QJsonDocument(firstRunDocument(table.index)).toJson(QJsonDocument::Indented));
        if (table.hasRow)
            VarnokFile::instance()->writeJson(text, table.index);
        else
            VarnokFile::instance()->createTable(text, table.index);
    }
    loadAll();
    loadTranslators();
    return !existed;
}

bool Preferences::keepDamagedStore(const StoreCheck &check)
{
    const QString store = QStringLiteral("VarnokCut.db");
    const QString kept = DamagedFile::keptName(store);
    const QString absolute = QFileInfo(store).absoluteFilePath();
    const QString keptPath = QFileInfo(kept).absoluteFilePath();
    const QString text = check.fileReason.isEmpty()
        ? tr("参数文件%1中的参数表无法读取：%2。\n可保留副本%3，这些表以默认参数启动；或退出程序，不改动任何文件。")
              .arg(absolute, check.tablesText(), keptPath)
        : tr("参数文件%1无法读取：%2。\n可将其另存为%3，以默认参数启动（安全开关、IO映射、范围、激光器类型、电机比例均为默认值）；或退出程序，不改动任何文件。")
              .arg(absolute, check.fileReason, keptPath);
    DamagedFile::log(text);
    const int answer = KInteraction::askWithButtons(
        QMessageBox::Warning, QStringLiteral("VarnokCut"), text,
        {{QMessageBox::Save, tr("保留副本并以默认参数启动")}, {QMessageBox::Abort, tr("退出")}});
    if (answer != 0) {
        DamagedFile::log(tr("参数文件无法读取，操作员选择退出"));
        m_operatorQuit = true;
        return false;
    }
    // A journal beside the file goes with it: left behind, it would be
    // played into the new store; copied, the copy reads as the store does.
    const QStringList journals = {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};
    QString done;
    if (check.fileReason.isEmpty()) {
        done = DamagedFile::keepCopy(store, kept);
        for (const QString &suffix : journals)
            if (!done.isEmpty() && QFileInfo::exists(store + suffix))
                DamagedFile::keepCopy(store + suffix, kept + suffix);
    } else {
        done = DamagedFile::moveAside(store, journals, kept);
    }
    if (done.isEmpty()) {
        const QString failed = tr("无法保留参数文件的副本%1，程序退出，不改动任何文件。").arg(keptPath);
        DamagedFile::log(failed);
        DamagedFile::tell(failed);
        m_operatorQuit = true;
        return false;
    }
    DamagedFile::log(tr("参数文件已另存为%1，以默认参数启动").arg(keptPath));
    return true;
}

void Preferences::createDefaultTables()
{
    for (int index = 0; index < VarnokFile::TableCount; ++index)
        VarnokFile::instance()->createTable(
            QString::fromUtf8(QJsonDocument(firstRunDocument(index)).toJson(QJsonDocument::Indented)), index);
}

QJsonObject Preferences::firstRunDocument(int index)
{
    const QString fileName = QString::fromLatin1(tables().at(index).legacyFile);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << fileName + QStringLiteral(": ") + file.errorString();
        return tableDocument(index, false);
    }
    // A legacy file that does not parse would leave the machine without
    // its settings (its safety inputs among them): say so, use the defaults.
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !parsed.isObject()) {
        const QString reason =
            error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("not a JSON object");
        qWarning().noquote() << tr("%1解析失败：%2 (%3)").arg(fileName, reason).arg(error.offset);
        return tableDocument(index, false);
    }
    return parsed.object();
}

void Preferences::loadAll()
{
    loadHardwareConfig();
    for (int index = 1; index < VarnokFile::TableCount; ++index)
        loadTable(index, readTable(index));
}

void Preferences::loadTranslators()
{
    if (language() == 0) {
        for (int i = 0; i < TranslatorCount; ++i) {
            // A missing file leaves an empty translator: the texts stay as written.
            m_translators[i].load(QString::fromLatin1(kTranslatorFiles[i]));
            QCoreApplication::installTranslator(&m_translators[i]);
        }
    }
    // Qt's file dialogs and standard buttons speak the program's language
    // too (Debian's translations of Qt; without them they stay English).
    if (m_qtTranslator.load(qtTranslationName(language()), QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&m_qtTranslator);
    loadLayerParameters();
}

QString Preferences::qtTranslationName(int language)
{
    return language == 0 ? QStringLiteral("qt_en") : QStringLiteral("qt_zh_CN");
}

void Preferences::removeTranslators()
{
    for (QTranslator &translator : m_translators)
        QCoreApplication::removeTranslator(&translator);
    QCoreApplication::removeTranslator(&m_qtTranslator);
}

QList<QTranslator *> Preferences::translators()
{
    QList<QTranslator *> list;
    for (QTranslator &translator : m_translators)
        list << &translator;
    return list;
}

QJsonObject Preferences::tableDocument(int index, bool keepStored)
{
    QJsonObject document;
    QJsonObject stored;
    bool storedRead = false;
    for (const Section &section : tables().at(index).sections) {
        const QString key = QLatin1String(section.key);
        if (section.toJson) {
            document.insert(key, section.toJson());
        } else if (const SectionPlug plug = sectionPlug(key); plug.toJson) {
            document.insert(key, plug.toJson());
        } else if (keepStored) {
            if (!storedRead) {
                stored = readTable(index);
                storedRead = true;
            }
            if (stored.contains(key))
                document.insert(key, stored.value(key));
        }
    }
    return document;
}

void Preferences::loadTable(int index, const QJsonObject &document)
{
    for (const Section &section : tables().at(index).sections) {
        const QString key = QLatin1String(section.key);
        if (!document.contains(key))
            continue;
        if (section.fromJson)
            section.fromJson(document.value(key).toObject());
        else if (const SectionPlug plug = sectionPlug(key); plug.fromJson)
            plug.fromJson(document.value(key).toObject());
    }
}

void Preferences::plugSection(const QString &key, SectionPlug plug)
{
    bool known = key == kLayerSection;
    for (const Table &table : tables())
        for (const Section &section : table.sections)
            known = known || key == QLatin1String(section.key);
    if (!known) {
        qWarning().noquote() << QStringLiteral("Preferences: no section ") + key;
        return;
    }
    Plugged &p = plugged();
    QMutexLocker lock(&p.mutex);
    p.sections.insert(key, std::move(plug));
}

void Preferences::plugLayerSetNames(LayerSetNames names)
{
    Plugged &p = plugged();
    QMutexLocker lock(&p.mutex);
    p.layerSetNames = std::move(names);
}

void Preferences::plugLanguage(std::function<int()> language)
{
    Plugged &p = plugged();
    QMutexLocker lock(&p.mutex);
    p.language = std::move(language);
}

bool Preferences::writeTable(int index, const QJsonObject &object)
{
    const QString text = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
    if (VarnokFile::instance()->writeJson(text, index))
        return true;
    qWarning().noquote() << tr("参数保存失败：") + VarnokFile::tableName(index);
    return false;
}

QJsonObject Preferences::readTable(int index)
{
    QString text;
    if (!VarnokFile::instance()->readJson(text, index) || text.isEmpty())
        return QJsonObject();
    // A cut text must not pass for an empty group: the next save of the
    // table would replace the operator's values with the defaults unseen.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        const QString reason =
            error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("not a JSON object");
        qWarning().noquote() << tr("%1解析失败：%2 (%3)").arg(VarnokFile::tableName(index), reason).arg(error.offset);
    }
    return document.object();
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
    emit ioPortsRead(document, QStringLiteral("gpioInput"));
    emit ioPortsRead(document, QStringLiteral("gpioOutput"));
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
    announceSave(sectionPlug(QStringLiteral("userParaConfig")), tr("用户配置参数保存成功"));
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
    announceSave(sectionPlug(QStringLiteral("CapParameter")), tr("卷料参数保存成功"));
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
    announceSave(sectionPlug(QStringLiteral("DualPlatformParameter")), tr("双平台参数保存成功"));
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
    announceSave(sectionPlug(QStringLiteral("fly2DCutParameter")), tr("飞行参数保存成功"));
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
    const LayerSetNames names = layerSetNames();
    if (!names.addFileName)
        return;
    if (names.addFileName().isEmpty() && names.setAddFileName)
        names.setAddFileName(QObject::tr("默认参数"));
    const QString name = names.addFileName();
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
    const SectionPlug layers = sectionPlug(kLayerSection);
    const LayerSetNames names = layerSetNames();
    if (!layers.toJson || !names.cutFileName)
        return false;
    QDir().mkpath(kLayerFolder);
    QString path = defaultLayerSetPath();
    if (!isBlankFile(path)) {
        // No set chosen yet: the current values are the default set's, which
        // the next start loads; writing "./layerParameter/.json" would lose them.
        QString name = names.cutFileName();
        if (name.isEmpty())
            name = QObject::tr("默认参数");
        if (!isValidSetName(name)) {
            qWarning().noquote() << tr("层参数文件名无效：") + name;
            return false;
        }
        path = layerSetPath(name);
    }
    if (!writeJsonFile(path, QJsonObject{{kLayerSection, layers.toJson()}}))
        return false;
    announceSave(layers, tr("层参数保存成功"));
    return true;
}

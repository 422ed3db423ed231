/*
 * Keeps the cutting settings of the layers as one list per parameter, indexed by layer, and moves
 * them between CLayerParaManager, JSON files, job files and two clipboards. A whole set enters
 * through the manager's fromJson(); the manager's groupLoaded signal then copies its lists here,
 * so connectSeams() must have run before a load. A single layer is written straight into the lists
 * of this object. Saving runs the other way: dataCheck() tests the manager's values,
 * syncFromParaManager() copies them here, and Preferences writes them. The scalars are atomics and
 * the lists and strings have a mutex apiece.
 */
#include "layers/LayerParameter.h"

#include "machineparams/AdminLogin.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CLayerParaManager.h"
#include "machineparams/ParamAccess.h"
#include "machineparams/Preferences.h"

#include "common/CLocaleFormat.h"
#include "common/JsonFileWrite.h"
#include "common/KInteraction.h"
#include "common/KNotice.h"
#include "common/ProgramFolder.h"
#include "documents/JobFile.h"

#include <QCollator>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonValue>
#include <QMetaProperty>
#include <QMutexLocker>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

// Gives the lists their size and defaults. The members are assigned directly and not through their
// setters, so no change signal goes out during construction. A new per-layer list needs an entry
// here as well as in syncFromParaManager(), toJson(), updatePara() and, if it holds doubles,
// roundValues().
LayerParameter::LayerParameter(QObject *parent)
    : QObject(parent)
{
    // Read once, at construction, so blockLayer must have its final value by then. A later change
    // of it does not resize these lists; they then take whatever length the setters are given.
    const int layers = CGlobalParameter::instance()->blockLayer;
    // <generated init>
    m_power = SettingAccess::filled<int>(layers, 50);
    m_markSpeed = SettingAccess::filled<int>(layers, 800);
    m_freq = SettingAccess::filled<int>(layers, 50000);
    m_jumpSpeed = SettingAccess::filled<double>(layers, 5000.0);
    // Agrees with the defaults for power and frequency by the rule of pulseWidth(): 1000000 /
    // 50000 = 20 µs per period, and 50 percent of that is 10 µs. Whoever changes one of the three
    // defaults should work out the others again.
    m_pulse = SettingAccess::filled<double>(layers, 10.0);
    m_jumpDelay = SettingAccess::filled<int>(layers, 300);
    m_headHeight = SettingAccess::filled<double>(layers, 0.0);
    m_markDelay = SettingAccess::filled<int>(layers, 300);
    // The smallest count dataCheck() lets through; the default of turnCnt below is at the same
    // limit.
    m_repeatCnt = SettingAccess::filled<int>(layers, 1);
    m_polygonDelay = SettingAccess::filled<int>(layers, 0);
    m_turnCnt = SettingAccess::filled<int>(layers, 1);
    m_laserOnDelay = SettingAccess::filled<int>(layers, 0);
    m_laserOffDelay = SettingAccess::filled<int>(layers, 0);
    m_laserOnDelayMs = SettingAccess::filled<int>(layers, 0);
    m_laserOffDelayMs = SettingAccess::filled<int>(layers, 0);
    m_layerDelay = SettingAccess::filled<int>(layers, 0);
    m_startLineLength = SettingAccess::filled<int>(layers, 0);
    m_backLineLength = SettingAccess::filled<int>(layers, 0);
    m_enablePlatformMove = SettingAccess::filled<bool>(layers, false);
    m_countForPlatformMove = SettingAccess::filled<int>(layers, 1);
    m_platformMovZDis = SettingAccess::filled<double>(layers, 0.0);
    m_noCutTheLayerDirll = SettingAccess::filled<bool>(layers, false);
    m_useLengthCompenstate = SettingAccess::filled<bool>(layers, false);
    m_flyProcDesVel = SettingAccess::filled<double>(layers, 200.0);
    m_flyMaxInterpAcc = SettingAccess::filled<double>(layers, 2000.0);
    // Must stay below the default of flyProcDesVel, because dataCheck() refuses a layer in work
    // mode 1 unless the process speed is the greater one: 200 - 100 = 100 passes.
    m_flyJumpDesVel = SettingAccess::filled<double>(layers, 100.0);
    m_flyFillDist = SettingAccess::filled<double>(layers, 0.2);
    m_flyFillLength = SettingAccess::filled<double>(layers, 1.0);
    m_processMode = SettingAccess::filled<int>(layers, 0);
    m_flyScanWorkMode = SettingAccess::filled<int>(layers, 0);
    m_lineSpeed = SettingAccess::filled<double>(layers, 200.0);
    m_cutHeadJumpSpeed = SettingAccess::filled<double>(layers, 200.0);
    m_lineAccelerate = SettingAccess::filled<double>(layers, 3000.0);
    m_arcAccelerate = SettingAccess::filled<double>(layers, 3000.0);
    m_dutyCycle = SettingAccess::filled<double>(layers, 50.0);
    m_sortIndex = SettingAccess::filled<int>(layers, 0);
    m_spwmFsInitPluseWide = SettingAccess::filled<double>(layers, 0.0);
    m_spwmFsPluseWideStep = SettingAccess::filled<double>(layers, 0.0);
    m_enableSpwmFps = SettingAccess::filled<bool>(layers, false);
    m_cutOrder = SettingAccess::filled<int>(layers, 0);
    m_flyScanOrderX = SettingAccess::filled<int>(layers, 0);
    m_flyScanOrderY = SettingAccess::filled<int>(layers, 0);
    m_powerFactor = SettingAccess::filled<double>(layers, 100.0);
    m_speedFactor = SettingAccess::filled<double>(layers, 99.0);
    m_lowFreq = SettingAccess::filled<double>(layers, 500.0);
    m_laserCtrlMode = SettingAccess::filled<int>(layers, 0);
    m_flyPathType = SettingAccess::filled<int>(layers, 1);
    m_pointSpacingFactor = SettingAccess::filled<double>(layers, 1.0);
    m_pulseWidthFactor = SettingAccess::filled<double>(layers, 1.0);
    m_galvoFollowSpeed = SettingAccess::filled<int>(layers, 45);
    m_enableGvPso = SettingAccess::filled<bool>(layers, false);
    // </generated>
}

// The object is created by the first call and belongs, as a QObject, to the thread that made that
// call. Callers get a plain pointer to a static object and must not delete it.
LayerParameter *LayerParameter::instance()
{
    static LayerParameter parameter;
    return &parameter;
}

// Copies in one direction only, from the manager to this object, so a value that was set here and
// not in the manager is replaced. The setters announce a list only if SettingAccess::assign
// reports a change; callers that want every reader to refresh call updatePara() afterwards, as the
// groupLoaded handler does.
void LayerParameter::syncFromParaManager()
{
    // <generated sync>
    CLayerParaManager *manager = CLayerParaManager::instance();
    // Each setter may emit at once, so a directly connected slot that reacts to this signal still
    // finds the old values in the lists that are copied further down.
    setPower(manager->power());
    setMarkSpeed(manager->markSpeed());
    setFreq(manager->freq());
    setJumpSpeed(manager->jumpSpeed());
    setPulse(manager->pulse());
    setJumpDelay(manager->jumpDelay());
    setHeadHeight(manager->headHeight());
    setMarkDelay(manager->markDelay());
    setRepeatCnt(manager->repeatCnt());
    setPolygonDelay(manager->polygonDelay());
    setTurnCnt(manager->turnCnt());
    setLaserOnDelay(manager->laserOnDelay());
    setLaserOffDelay(manager->laserOffDelay());
    setLaserOnDelayMs(manager->laserOnDelayMs());
    setLaserOffDelayMs(manager->laserOffDelayMs());
    setLayerDelay(manager->layerDelay());
    setStartLineLength(manager->startLineLength());
    setBackLineLength(manager->backLineLength());
    setEnablePlatformMove(manager->enablePlatformMove());
    setCountForPlatformMove(manager->countForPlatformMove());
    setPlatformMovZDis(manager->platformMovZDis());
    setNoCutTheLayerDirll(manager->noCutTheLayerDirll());
    setUseLengthCompenstate(manager->useLengthCompenstate());
    setFlyProcDesVel(manager->flyProcDesVel());
    setFlyMaxInterpAcc(manager->flyMaxInterpAcc());
    setFlyJumpDesVel(manager->flyJumpDesVel());
    setFlyFillDist(manager->flyFillDist());
    setFlyFillLength(manager->flyFillLength());
    setFlyScanWorkMode(manager->flyScanWorkMode());
    setLineSpeed(manager->lineSpeed());
    setCutHeadJumpSpeed(manager->cutHeadJumpSpeed());
    setLineAccelerate(manager->lineAccelerate());
    setArcAccelerate(manager->arcAccelerate());
    setDutyCycle(manager->dutyCycle());
    setSortIndex(manager->sortIndex());
    setSpwmFsInitPluseWide(manager->spwmFsInitPluseWide());
    setSpwmFsPluseWideStep(manager->spwmFsPluseWideStep());
    setEnableSpwmFps(manager->enableSpwmFps());
    setCutOrder(manager->cutOrder());
    setFlyScanOrderX(manager->flyScanOrderX());
    setFlyScanOrderY(manager->flyScanOrderY());
    setPowerFactor(manager->powerFactor());
    setSpeedFactor(manager->speedFactor());
    setLowFreq(manager->lowFreq());
    setLaserCtrlMode(manager->laserCtrlMode());
    setFlyPathType(manager->flyPathType());
    setPointSpacingFactor(manager->pointSpacingFactor());
    setPulseWidthFactor(manager->pulseWidthFactor());
    setGalvoFollowSpeed(manager->galvoFollowSpeed());
    setEnableGvPso(manager->enableGvPso());
    // Copied last, so a slot that hears processModeChanged from here finds all the other lists
    // already up to date.
    setProcessMode(manager->processMode());
    // </generated>
}

// Builds the object for a whole set: one key per parameter, each with an array over the layers. It
// is more than a read: the stored doubles are rounded in place and all list signals are sent,
// changed or not. A slot connected directly to one of these signals must therefore not call
// toJson() again, or the two would call each other without end.
QJsonObject LayerParameter::toJson()
{
    // Has to come before the getters below, since they return copies: rounding afterwards would
    // leave the unrounded digits in the file while this object held the rounded ones.
    roundValues();
    QJsonObject object;
    // <generated toJson>
    object.insert(QStringLiteral("power"), SettingAccess::toJsonArray(power()));
    object.insert(QStringLiteral("markSpeed"), SettingAccess::toJsonArray(markSpeed()));
    object.insert(QStringLiteral("freq"), SettingAccess::toJsonArray(freq()));
    object.insert(QStringLiteral("jumpSpeed"), SettingAccess::toJsonArray(jumpSpeed()));
    object.insert(QStringLiteral("pulse"), SettingAccess::toJsonArray(pulse()));
    object.insert(QStringLiteral("jumpDelay"), SettingAccess::toJsonArray(jumpDelay()));
    object.insert(QStringLiteral("headHeight"), SettingAccess::toJsonArray(headHeight()));
    object.insert(QStringLiteral("markDelay"), SettingAccess::toJsonArray(markDelay()));
    object.insert(QStringLiteral("repeatCnt"), SettingAccess::toJsonArray(repeatCnt()));
    object.insert(QStringLiteral("polygonDelay"), SettingAccess::toJsonArray(polygonDelay()));
    object.insert(QStringLiteral("turnCnt"), SettingAccess::toJsonArray(turnCnt()));
    object.insert(QStringLiteral("laserOnDelay"), SettingAccess::toJsonArray(laserOnDelay()));
    object.insert(QStringLiteral("laserOffDelay"), SettingAccess::toJsonArray(laserOffDelay()));
    object.insert(QStringLiteral("laserOnDelayMs"), SettingAccess::toJsonArray(laserOnDelayMs()));
    object.insert(QStringLiteral("laserOffDelayMs"), SettingAccess::toJsonArray(laserOffDelayMs()));
    object.insert(QStringLiteral("layerDelay"), SettingAccess::toJsonArray(layerDelay()));
    object.insert(QStringLiteral("startLineLength"), SettingAccess::toJsonArray(startLineLength()));
    object.insert(QStringLiteral("backLineLength"), SettingAccess::toJsonArray(backLineLength()));
    object.insert(QStringLiteral("enablePlatformMove"), SettingAccess::toJsonArray(enablePlatformMove()));
    object.insert(QStringLiteral("countForPlatformMove"), SettingAccess::toJsonArray(countForPlatformMove()));
    object.insert(QStringLiteral("platformMovZDis"), SettingAccess::toJsonArray(platformMovZDis()));
    // The key repeats the property's name letter by letter, odd spelling included. layerToJson()
    // takes its keys from the property names, and files already written carry them, so a respelled
    // key would no longer be found in those files.
    object.insert(QStringLiteral("noCutTheLayerDirll"), SettingAccess::toJsonArray(noCutTheLayerDirll()));
    object.insert(QStringLiteral("useLengthCompenstate"), SettingAccess::toJsonArray(useLengthCompenstate()));
    object.insert(QStringLiteral("flyProcDesVel"), SettingAccess::toJsonArray(flyProcDesVel()));
    object.insert(QStringLiteral("flyMaxInterpAcc"), SettingAccess::toJsonArray(flyMaxInterpAcc()));
    object.insert(QStringLiteral("flyJumpDesVel"), SettingAccess::toJsonArray(flyJumpDesVel()));
    object.insert(QStringLiteral("flyFillDist"), SettingAccess::toJsonArray(flyFillDist()));
    object.insert(QStringLiteral("flyFillLength"), SettingAccess::toJsonArray(flyFillLength()));
    object.insert(QStringLiteral("processMode"), SettingAccess::toJsonArray(processMode()));
    object.insert(QStringLiteral("flyScanWorkMode"), SettingAccess::toJsonArray(flyScanWorkMode()));
    object.insert(QStringLiteral("lineSpeed"), SettingAccess::toJsonArray(lineSpeed()));
    object.insert(QStringLiteral("cutHeadJumpSpeed"), SettingAccess::toJsonArray(cutHeadJumpSpeed()));
    object.insert(QStringLiteral("lineAccelerate"), SettingAccess::toJsonArray(lineAccelerate()));
    object.insert(QStringLiteral("arcAccelerate"), SettingAccess::toJsonArray(arcAccelerate()));
    object.insert(QStringLiteral("dutyCycle"), SettingAccess::toJsonArray(dutyCycle()));
    object.insert(QStringLiteral("sortIndex"), SettingAccess::toJsonArray(sortIndex()));
    object.insert(QStringLiteral("spwmFsInitPluseWide"), SettingAccess::toJsonArray(spwmFsInitPluseWide()));
    object.insert(QStringLiteral("spwmFsPluseWideStep"), SettingAccess::toJsonArray(spwmFsPluseWideStep()));
    object.insert(QStringLiteral("enableSpwmFps"), SettingAccess::toJsonArray(enableSpwmFps()));
    object.insert(QStringLiteral("cutOrder"), SettingAccess::toJsonArray(cutOrder()));
    object.insert(QStringLiteral("flyScanOrderX"), SettingAccess::toJsonArray(flyScanOrderX()));
    object.insert(QStringLiteral("flyScanOrderY"), SettingAccess::toJsonArray(flyScanOrderY()));
    object.insert(QStringLiteral("powerFactor"), SettingAccess::toJsonArray(powerFactor()));
    object.insert(QStringLiteral("speedFactor"), SettingAccess::toJsonArray(speedFactor()));
    object.insert(QStringLiteral("lowFreq"), SettingAccess::toJsonArray(lowFreq()));
    object.insert(QStringLiteral("laserCtrlMode"), SettingAccess::toJsonArray(laserCtrlMode()));
    object.insert(QStringLiteral("flyPathType"), SettingAccess::toJsonArray(flyPathType()));
    object.insert(QStringLiteral("pointSpacingFactor"), SettingAccess::toJsonArray(pointSpacingFactor()));
    object.insert(QStringLiteral("pulseWidthFactor"), SettingAccess::toJsonArray(pulseWidthFactor()));
    object.insert(QStringLiteral("galvoFollowSpeed"), SettingAccess::toJsonArray(galvoFollowSpeed()));
    object.insert(QStringLiteral("enableGvPso"), SettingAccess::toJsonArray(enableGvPso()));
    // </generated>
    updatePara();
    // Sent separately because updatePara() does not cover processMode; the other two methods that
    // call updatePara() and the groupLoaded handler do the same.
    emit processModeChanged();
    return object;
}

// --- layer objects, files and the pre-save check --------------------------------

namespace {

// Names the member that holds a whole set, both in the set files and inside a job file. Changing
// it would make the existing files of both kinds unreadable here.
const QString kSetSection = QStringLiteral("layerParameter");
const QString kLayerSection = QStringLiteral("IndepLayerPara");
// Relative to the current directory of the process, as is the folder below, whereas the import and
// export dialogs start from programFolder(). A change of the current directory at run time would
// move both folders.
const QString kSetFolder = QStringLiteral("./layerParameter/");
const QString kLayerFolder = QStringLiteral("./IndepLayerPara/");
// Must equal the number of lists written in toJson(), and those lists must be declared ahead of
// all other properties of the class. With a number too high, the layer methods would reach a
// property that is no list; with one too low, the last lists would be left out of the layer files.
constexpr int kKeyCount = 51; // the per-layer lists are the first properties

// Hands the set object of a set file to the manager, which passes it on here.
bool loadSetFile(const QString &path)
{
    // Returns true once the set has been handed over, which says that the file had the right shape
    // and nothing about the values in it.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // One test covers all kinds of bad content: text that is no JSON gives an empty document, its
    // object() is empty, and value() is then undefined and so no object. The manager is not
    // touched in that case.
    const QJsonValue set = QJsonDocument::fromJson(file.readAll()).object().value(kSetSection);
    if (!set.isObject())
        return false;
    CLayerParaManager::instance()->fromJson(set.toObject());
    return true;
}

// The root member's object of a JSON file, or nothing.
bool readSection(const QString &path, const QString &section, QJsonObject &object)
{
    // On false the caller's object is left as it was, so it must not be used unless the result was
    // checked.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonValue value = QJsonDocument::fromJson(file.readAll()).object().value(section);
    if (!value.isObject())
        return false;
    object = value.toObject();
    return true;
}

// The document consists of this one member, so the function suits files that hold nothing else.
// For a job file, which carries other members too, saveLayerPara() goes through setJobFileMember()
// instead.
bool writeSection(const QString &path, const QString &section, const QJsonObject &object)
{
    return writeJsonFile(path, QJsonDocument(QJsonObject{{section, object}}));
}

// Job files by their suffix, in any case, as the open and save dispatch has it.
bool isJobFile(const QString &path)
{
    // Four characters take in the dot: "part.VKC" gives ".VKC" and matches, "part.json" gives
    // "json" and does not. A path shorter than four characters is compared whole and fails.
    const QString suffix = path.right(4);
    return suffix.compare(QLatin1String(".vkc"), Qt::CaseInsensitive) == 0
        || suffix.compare(QLatin1String(".vks"), Qt::CaseInsensitive) == 0;
}

// The printf conversions of a format, so a translation cannot ask for
// arguments the caller does not pass.
QStringList conversions(const QString &format)
{
    // Matches flags, width, precision and one letter, so "图层%d最低频率(%.3f)" yields "%d" and "%.3f".
    // A length modifier would end the match early ("%ld" is caught as "%l"), so the messages
    // should keep to plain conversions. Built once, as it is static.
    static const QRegularExpression spec(QStringLiteral("%[-+ #0]*[0-9]*(?:\\.[0-9]*)?[a-zA-Z%]"));
    QStringList out;
    for (auto it = spec.globalMatch(format); it.hasNext();)
        out << it.next().captured();
    return out;
}

// Translates at run time and then fills in the arguments. The callers mark their texts with
// QT_TRANSLATE_NOOP under the context "QObject", the one QObject::tr looks in, because a text
// passed in a variable cannot be collected for translation from this call. The argument types must
// fit the source text: int for %d, double for %.3f.
template <class... Args>
QString checkMessage(const char *source, Args... args)
{
    QString format = QObject::tr(source);
    // The order counts as well as the kind: a translation that puts the speed before the layer
    // number turns "%d", "%.3f" into "%.3f", "%d" and is dropped for the source text, since the
    // arguments are passed in a fixed order.
    if (conversions(format) != conversions(QString::fromUtf8(source)))
        format = QString::fromUtf8(source);
    return QString::fromStdString(formatC(format.toUtf8().constData(), args...));
}

// Pulse width in µs of one period at the power in percent, truncated toward
// zero; a frequency of 0 gives 0.
double pulseWidth(int freq, int power)
{
    // Division in double, so a frequency of 0 gives infinity and not a crash as an integer
    // division could; the next test turns that into 0.
    const double quotient = 1000000.0 / freq;
    if (!std::isfinite(quotient))
        return 0.0;
    // Fractions are cut off twice, here and in the division by 100. At 30000 and 50 percent the
    // period is 33.33, cut to 33; 33 * 50 = 1650, and 1650 / 100 gives 16, not 16.67. Above a
    // frequency of 1000000 the period itself is cut to 0. The 64-bit type keeps period * power
    // from overflowing.
    const qint64 period = qint64(quotient); // |quotient| <= 1e6
    return double(period * power / 100);
}

// Reads one layer's entry from a list of unknown element type. The type is taken from the variant,
// and whatever is neither int nor double is treated as a bool list. A list too short for the index
// sets ok to false, which lets the caller leave the key out. The index must not be negative; that
// is checked by layerToJson().
QJsonValue element(const QVariant &list, int index, bool &ok)
{
    ok = true;
    if (list.userType() == qMetaTypeId<QList<int>>()) {
        const QList<int> values = list.value<QList<int>>();
        ok = index < values.size();
        return ok ? QJsonValue(values.at(index)) : QJsonValue();
    }
    if (list.userType() == qMetaTypeId<QList<double>>()) {
        const QList<double> values = list.value<QList<double>>();
        ok = index < values.size();
        return ok ? QJsonValue(values.at(index)) : QJsonValue();
    }
    const QList<bool> values = list.value<QList<bool>>();
    ok = index < values.size();
    return ok ? QJsonValue(values.at(index)) : QJsonValue();
}

// Changes one entry in a copy of the list and returns the copy, to be written back as a whole. A
// list too short for the index comes back unchanged and is not extended. T has to be the list's
// real element type, which the caller finds out first.
template <class T, class Convert>
QVariant replaced(const QVariant &list, int index, const QJsonValue &value, Convert convert)
{
    QList<T> values = list.value<QList<T>>();
    if (index < values.size())
        values[index] = convert(value);
    return QVariant::fromValue(values);
}

} // namespace

// Turns a set or layer name into a file path: "a" in the set folder becomes
// "./layerParameter/a.json". An empty result means the name was refused, and each caller tests for
// that before it touches a file. The refusal goes to the log only; the user sees no message.
QString LayerParameter::namedPath(const QString &folder, const QString &name) const
{
    // The name becomes part of a path: it must stay inside the folder.
    if (!Preferences::isValidSetName(name)) {
        qWarning().noquote() << tr("层参数文件名无效：") + name;
        return QString();
    }
    return folder + name + QStringLiteral(".json");
}

// Collects one layer across all lists. The keys are those of toJson(), but each value is a single
// number or flag and not an array, so a layer object cannot stand in for a set object. Unlike
// toJson() it does not round. An index outside the layers gives an empty object and sends no
// signals.
QJsonObject LayerParameter::layerToJson(int layerIndex)
{
    if (layerIndex < 0 || layerIndex >= CGlobalParameter::instance()->blockLayer)
        return QJsonObject();
    QJsonObject object;
    const QMetaObject *meta = metaObject();
    for (int k = 0; k < kKeyCount; ++k) {
        // propertyOffset() skips the properties inherited from QObject, such as objectName, so k
        // counts from the first property of this class.
        const QMetaProperty property = meta->property(meta->propertyOffset() + k);
        bool ok = false;
        const QJsonValue value = element(property.read(this), layerIndex, ok);
        // A key left out here does no harm on the way back, because layerFromJson() keeps the
        // present value for each key it does not find.
        if (ok)
            object.insert(QString::fromLatin1(property.name()), value);
    }
    updatePara();
    emit processModeChanged();
    return object;
}

// The counterpart of layerToJson(): writes the values of one layer into the lists and leaves the
// other layers alone. Only this object changes, the manager is not told, so a later
// syncFromParaManager() puts the manager's values back. An index outside the layers changes
// nothing.
void LayerParameter::layerFromJson(const QJsonObject &object, int layerIndex)
{
    if (layerIndex < 0 || layerIndex >= CGlobalParameter::instance()->blockLayer)
        return;
    const QMetaObject *meta = metaObject();
    for (int k = 0; k < kKeyCount; ++k) {
        const QMetaProperty property = meta->property(meta->propertyOffset() + k);
        const QString key = QString::fromLatin1(property.name());
        // Without this test an absent key would be converted from an undefined value and overwrite
        // a good setting, for instance when a file lacks a parameter.
        if (!object.contains(key))
            continue;
        const QVariant list = property.read(this);
        const QJsonValue value = object.value(key);
        // Picks the element type and the matching JSON conversion together; the last branch takes
        // the remaining lists as bool, in the same way as element().
        if (list.userType() == qMetaTypeId<QList<int>>())
            property.write(this, replaced<int>(list, layerIndex, value, SettingAccess::jsonInt));
        else if (list.userType() == qMetaTypeId<QList<double>>())
            property.write(this, replaced<double>(list, layerIndex, value, SettingAccess::jsonDouble));
        else
            property.write(this, replaced<bool>(list, layerIndex, value, SettingAccess::jsonBool));
    }
    // Sends the signals for all lists, including those the object had no key for, so displays of
    // the layer refresh completely.
    updatePara();
    emit processModeChanged();
}

// Tests the values in the manager, not the lists of this object, because saveSetup() calls it
// before it syncs. The first failure found is shown in a box with a single button, and the result
// is false; true means that no tested layer broke a rule.
bool LayerParameter::dataCheck()
{
    CLayerParaManager *manager = CLayerParaManager::instance();
    const int layers = CGlobalParameter::instance()->blockLayer;
    QString message;
    // Starts at layer 1, so layer 0 is not tested, and with a blockLayer of 1 or less the result
    // is true at once. The loop ends as soon as a message is set, so the user sees one failure at
    // a time, that of the lowest layer.
    for (int i = 1; i < layers && message.isEmpty(); ++i) {
        // value() returns 0 for an index beyond the list. A list that is too short is therefore
        // reported like a count or speed of 0 and does not cause an invalid access.
        const int repeat = manager->repeatCnt().value(i);
        const int turn = manager->turnCnt().value(i);
        const double lowFreq = manager->lowFreq().value(i);
        const double jumpVel = manager->flyJumpDesVel().value(i);
        const double procVel = manager->flyProcDesVel().value(i);
        // Work mode 1 adds a rule: the process speed must exceed the platform speed by more than
        // 0.000001. With 200 against 100 the layer passes, with 100 against 100 it is refused. In
        // the other modes the two speeds need only be positive.
        const int workMode = manager->flyScanWorkMode().value(i);
        // The order of the tests decides which message a layer with several faults gets. Doubles
        // are compared with 0.000001 in place of 0, so a tiny remainder counts as zero. The two
        // speeds are tested singly first, so the comparison of both comes last and works with
        // positive values.
        if (repeat < 1)
            message = checkMessage(QT_TRANSLATE_NOOP("QObject", "图层%d重复切割次数(%.d)不能小于1！"), i, repeat);
        else if (turn < 1)
            message = checkMessage(QT_TRANSLATE_NOOP("QObject", "图层%d轮流切割次数(%.d)不能小于1！"), i, turn);
        else if (lowFreq <= 0.000001)
            message = checkMessage(QT_TRANSLATE_NOOP("QObject", "图层%d最低频率(%.3f)不能小于0！"), i, lowFreq);
        else if (jumpVel <= 0.000001)
            message = checkMessage(QT_TRANSLATE_NOOP("QObject", "图层%d平台最大速度(%.3f)不能小于0！"), i, jumpVel);
        else if (procVel <= 0.000001)
            message = checkMessage(QT_TRANSLATE_NOOP("QObject", "图层%d飞行加工速度(%.3f)不能小于0！"), i, procVel);
        else if (workMode == 1 && procVel - jumpVel <= 0.000001)
            message = checkMessage(QT_TRANSLATE_NOOP("QObject", "无限视野2模式图层%d飞行加工速度(%.3f)不能小于平台最大速度(%.3f)！"), i,
                                   procVel, jumpVel);
    }
    if (message.isEmpty())
        return true;
    // There is only one button, so the answer carries nothing and is not read.
    KInteraction::askWithButtons(QMessageBox::Warning, QString(), message,
                                 {{QMessageBox::Ok, tr("确定")}});
    return false;
}

// The path is chosen by the user and is used as it is, without the name check of namedPath(). A
// cancelled dialog gives an empty path and changes nothing. The values are loaded but not saved to
// the settings; that takes a call of saveSetup().
void LayerParameter::importLayerParameter()
{
    const QString path = KInteraction::openFileName(tr("导入工艺参数"), programFolder() + QStringLiteral("/data/layerParameter"),
                                                    QStringLiteral("Varnok Store (*.json)"));
    if (!path.isEmpty())
        loadSetFile(path);
}

// Exports the lists of this object. toJson() runs only after a file was chosen, so a cancelled
// dialog neither rounds the values nor sends signals.
void LayerParameter::exportLayerParameter()
{
    const QString path = KInteraction::saveFileName(tr("导出工艺参数"), programFolder() + QStringLiteral("/data/layerParameter"),
                                                    QStringLiteral("Varnok Store (*.json)"));
    if (!path.isEmpty())
        writeSection(path, kSetSection, toJson());
}

// The clipboard is kept after the paste, so one copied layer can be pasted into several others.
// The index is checked in layerFromJson().
void LayerParameter::pasteLayerParameter(int layerIndex)
{
    if (!m_layerClipboard.isEmpty())
        layerFromJson(m_layerClipboard, layerIndex);
}

// Shares its clipboard with copyIndepLayerParaFile(), so the later of the two copies wins. An
// index outside the layers empties the clipboard, since layerToJson() then returns an empty
// object, and the next paste does nothing.
void LayerParameter::copyLayerParameter(int layerIndex)
{
    m_layerClipboard = layerToJson(layerIndex);
}

// Loads the copied set and stores it in the file named by cutFileName(). If that name is refused,
// the set has still been loaded and only the file is not written.
void LayerParameter::pasteConfigFile()
{
    if (m_setClipboard.isEmpty())
        return;
    // Has to come before toJson(), which reads the lists of this object: they get the pasted
    // values through the groupLoaded connection made in connectSeams(). In the other order the
    // file would receive the set that was in use before the paste.
    CLayerParaManager::instance()->fromJson(m_setClipboard);
    const QString path = namedPath(kSetFolder, cutFileName());
    if (!path.isEmpty())
        writeSection(path, kSetSection, toJson());
}

// Pastes into the current layer and then writes that layer to the named file. The file receives
// the whole layer as it stands after the paste, so parameters that the clipboard had no key for
// are in it too, with their present values.
void LayerParameter::pasteIndepLayerParaFile(const QString &fileName)
{
    if (m_layerClipboard.isEmpty())
        return;
    layerFromJson(m_layerClipboard, currentIndex());
    addIndepLayerParaFile(fileName);
}

// Takes the set from this object, not from a file, and puts it into a clipboard of its own:
// copying a layer does not disturb a copied set. As toJson() is used, copying also rounds the
// stored values.
void LayerParameter::copyConfigFile()
{
    m_setClipboard = toJson();
}

// Copies the current layer and at the same time stores it under the given name. No other file is
// read.
void LayerParameter::copyIndepLayerParaFile(const QString &fileName)
{
    m_layerClipboard = layerToJson(currentIndex());
    addIndepLayerParaFile(fileName);
}

// The list that getAllFile() fills is not renewed here, so callers that show it have to call that
// method after adding a set; the same goes for deleteConfigFile().
void LayerParameter::addConfigFile()
{
    const QString path = namedPath(kSetFolder, addFileName());
    if (!path.isEmpty())
        writeSection(path, kSetSection, toJson());
}

// currentIndex() has to be a valid layer, because layerToJson() returns an empty object for any
// other index and the section would be written empty.
void LayerParameter::addIndepLayerParaFile(const QString &fileName)
{
    const QString path = namedPath(kLayerFolder, fileName);
    if (!path.isEmpty())
        writeSection(path, kLayerSection, layerToJson(currentIndex()));
}

// Removes the file without asking, unlike deleteIndepLayerParaFile(), so a question to the user
// has to come from the caller. The loaded values stay in use.
void LayerParameter::deleteConfigFile()
{
    const QString path = namedPath(kSetFolder, delFileName());
    if (!path.isEmpty())
        QFile::remove(path);
}

// The name is checked before the question, so a refused name gives false without a box. True means
// that the user agreed; it does not say whether there was a file to remove.
bool LayerParameter::deleteIndepLayerParaFile(const QString &fileName)
{
    const QString path = namedPath(kLayerFolder, fileName);
    if (path.isEmpty())
        return false;
    const int answer = KInteraction::askWithButtons(QMessageBox::Warning, QString(), tr("点是删除，点否取消"),
                                                    {{QMessageBox::Yes, tr("是")}, {QMessageBox::No, tr("否")}});
    // The answer 0 is taken as yes, and the Yes button stands first in the list above. The order
    // of the buttons must not be changed without changing this test.
    if (answer != 0)
        return false;
    QFile::remove(path);
    return true;
}

// Loads the set named by cutFileName() and makes it the current one; no file is removed or
// altered. False stands for a refused name as well as for a file that cannot be read or holds no
// set.
bool LayerParameter::cutConfigFile()
{
    const QString path = namedPath(kSetFolder, cutFileName());
    return !path.isEmpty() && loadSetFile(path);
}

// Loads a stored layer into the current layer of this object. If the name is refused or the file
// has no such section, nothing changes and the caller is not told.
void LayerParameter::cutIndepLayerParaFile(const QString &fileName)
{
    const QString path = namedPath(kLayerFolder, fileName);
    QJsonObject layer;
    if (!path.isEmpty() && readSection(path, kLayerSection, layer))
        layerFromJson(layer, currentIndex());
}

namespace {

// The folder's regular, visible files in numeric collation order, each
// without its last five characters (".json").
QStringList listedNames(const QString &folder, bool skipStoreFiles)
{
    // Left unsorted because the collator below sets the order. No suffix filter is applied, so the
    // folders should hold only .json files for the cut of five characters to give proper names.
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Unsorted);
    // The C locale's collator compares code points and ignores the numeric
    // mode; digit runs must still compare by value there.
    QCollator collator(QLocale().language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates)
                                                          : QLocale());
    // Makes runs of digits compare as numbers, so "set2" comes before "set10"; plain text order
    // would put "set10" first.
    collator.setNumericMode(true);
    std::sort(files.begin(), files.end(),
              [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    // Compared exactly, letter case included. The spelling "Defalut.json" has to match the file on
    // disk, so a corrected spelling here would make that file appear in the list.
    static const QStringList storeFiles{QStringLiteral("layerParameter.json"), QStringLiteral("默认参数.json"),
                                        QStringLiteral("Defalut.json")};
    QStringList names;
    for (const QString &file : qAsConst(files)) {
        if (skipStoreFiles && storeFiles.contains(file))
            continue;
        // left() returns the whole string for a negative length, so the lower bound matters: a
        // name of two characters becomes empty and does not come through uncut.
        names << file.left(qMax(0, file.size() - 5));
    }
    return names;
}

} // namespace

// Renews the list of set names from the folder. If the folder does not exist the former names and
// count stay. The reserved file names are skipped, so a set stored as "默认参数" does not show up.
void LayerParameter::getAllFile()
{
    if (!QDir(kSetFolder).exists())
        return;
    const QStringList names = listedNames(kSetFolder, true);
    // Set ahead of the count, so a slot that reacts to the count's signal already finds the new
    // names.
    setConfigFileName(names);
    setConfigFileNameCount(names.size());
}

// Works like getAllFile(), but on the folder of single layers, where no file name is reserved and
// all are listed.
void LayerParameter::getAllIndepLayerParaFile()
{
    if (!QDir(kLayerFolder).exists())
        return;
    const QStringList names = listedNames(kLayerFolder, false);
    setIndepLayerParaFileName(names);
    setIndepLayerParaFileNameCount(names.size());
}

void LayerParameter::loadSetup()
{
    Preferences::instance()->loadLayerParameters();
}

// Checks, syncs and saves, in that order. False means that either the check or the writing failed,
// and in both cases the user has already been told, so callers need not show a message of their
// own.
bool LayerParameter::saveSetup()
{
    if (!dataCheck()) {
        // Reached before the sync, so the refused values are not copied into this object by this
        // call.
        Preferences::instance()->layerParaInit();
        return false;
    }
    // The check looked at the manager's values; this brings the same values into this object
    // before the writer runs.
    syncFromParaManager();
    // The writer clears isSave after a logged save: decide on the box first.
    const bool announce = isSave();
    if (!Preferences::instance()->saveLayerParameters()) {
        KNotice::warning(tr("参数保存失败！"));
        return false;
    }
    // A save with isSave unset still returns true, but without the notice, which keeps saves the
    // user did not ask for quiet.
    if (announce)
        KNotice::information(QObject::tr("保存成功"), 1200);
    return true;
}

// Replaces the set inside an existing job file. For a path without a job suffix the && ends the
// expression early, so toJson() is not run and neither rounds nor signals.
bool LayerParameter::saveLayerPara(const QString &fileName)
{
    // Only a file that decodes to a map is rewritten, and atomically.
    return isJobFile(fileName) && setJobFileMember(fileName, kSetSection, toJson());
}

// Takes the set out of a job file and makes it the current one. A wrong suffix, an unreadable or
// undecodable file and a job without a set all end the call with nothing changed and without a
// message.
void LayerParameter::loadLayerPara(const QString &fileName)
{
    if (!isJobFile(fileName))
        return;
    QFile file(fileName);
    QJsonObject job;
    if (!file.open(QIODevice::ReadOnly) || !decodeJobFile(file.readAll(), job))
        return;
    const QJsonValue set = job.value(kSetSection);
    if (!set.isObject())
        return;
    CLayerParaManager::instance()->fromJson(set.toObject());
    // The job's set also replaces the stored settings, so it is still in force after a restart.
    // The call goes to Preferences directly and so shows neither the check's box nor the notice of
    // saveSetup().
    Preferences::instance()->saveLayerParameters();
}

// Returns a copy made under the lock, so the caller can walk through it while another thread adds
// or removes files; it does not follow those changes.
QStringList LayerParameter::ordinateCutFiles() const
{
    QMutexLocker lock(&m_ordinateCutMutex);
    return m_ordinateCutFiles;
}

void LayerParameter::addOrdinateCutFile(int index, const QString &fileName)
{
    QMutexLocker lock(&m_ordinateCutMutex);
    // The bound keeps every index usable: with three files, -1 inserts at the front and 9 is taken
    // as 3, which appends. It is worked out under the same lock as the insertion, so the size
    // cannot change in between. No signal is sent, so callers have to read the list again.
    m_ordinateCutFiles.insert(qBound(0, index, m_ordinateCutFiles.size()), fileName);
}

void LayerParameter::removeOrdinateCutFile(int index)
{
    QMutexLocker lock(&m_ordinateCutMutex);
    // Unlike adding, removing does not bend the index into range: a wrong one is ignored, so no
    // other file is lost by mistake.
    if (index >= 0 && index < m_ordinateCutFiles.size())
        m_ordinateCutFiles.removeAt(index);
}

// Makes the file-local loader available to other classes. The path is used as given, so it is up
// to the caller to choose a suitable one.
bool LayerParameter::loadFileLayerParameter(const QString &fileName)
{
    return loadSetFile(fileName);
}

// Works out the pulse width of the layers from frequency and power. Despite the name it does not
// touch m_dutyCycle; that is the business of the overload that takes a list. Changing frequency or
// power does not start this calculation, so it has to be called afterwards.
void LayerParameter::setDutyCycle()
{
    CLayerParaManager *manager = CLayerParaManager::instance();
    QList<double> pulse = manager->pulse();
    const int layers = CGlobalParameter::instance()->blockLayer;
    // Limited by the length of the pulse list too, since the loop writes into existing entries and
    // does not append.
    for (int i = 0; i < layers && i < pulse.size(); ++i) {
        const QList<int> freq = manager->freq();
        const QList<int> power = manager->power();
        // Stops at the first layer without a frequency or power; the layers from there on keep
        // their former pulse width.
        if (i >= freq.size() || i >= power.size())
            break;
        // For example, a frequency of 20000 at 30 percent: 1000000 / 20000 = 50, and 50 * 30 / 100
        // = 15.
        pulse[i] = pulseWidth(freq.at(i), power.at(i));
    }
    // The manager comes first because it is the source for later syncs; with the value set only in
    // this object, the next syncFromParaManager() would undo it. The call below then brings this
    // object into line without waiting for a load.
    manager->setPulse(pulse);
    setPulse(pulse);
}

// The text is translated at the moment of the call, so the translation should be installed before;
// a later change of language does not alter the name already set.
void LayerParameter::initDefaultFileName()
{
    setAddFileName(QObject::tr("默认参数"));
}

// Rounds the lists of doubles to three decimals, so 0.12345 is kept as 0.123; the int and bool
// lists need no rounding. The values change in place, each list under its own mutex, and no signal
// is sent from here. toJson() therefore calls updatePara() afterwards.
void LayerParameter::roundValues()
{
    // <generated roundValues>
    ParamAccess::roundElements(m_jumpSpeedMutex, m_jumpSpeed, "%.3f");
    ParamAccess::roundElements(m_pulseMutex, m_pulse, "%.3f");
    ParamAccess::roundElements(m_headHeightMutex, m_headHeight, "%.3f");
    ParamAccess::roundElements(m_platformMovZDisMutex, m_platformMovZDis, "%.3f");
    ParamAccess::roundElements(m_flyProcDesVelMutex, m_flyProcDesVel, "%.3f");
    ParamAccess::roundElements(m_flyMaxInterpAccMutex, m_flyMaxInterpAcc, "%.3f");
    ParamAccess::roundElements(m_flyJumpDesVelMutex, m_flyJumpDesVel, "%.3f");
    ParamAccess::roundElements(m_flyFillDistMutex, m_flyFillDist, "%.3f");
    ParamAccess::roundElements(m_flyFillLengthMutex, m_flyFillLength, "%.3f");
    ParamAccess::roundElements(m_lineSpeedMutex, m_lineSpeed, "%.3f");
    ParamAccess::roundElements(m_cutHeadJumpSpeedMutex, m_cutHeadJumpSpeed, "%.3f");
    ParamAccess::roundElements(m_lineAccelerateMutex, m_lineAccelerate, "%.3f");
    ParamAccess::roundElements(m_arcAccelerateMutex, m_arcAccelerate, "%.3f");
    ParamAccess::roundElements(m_dutyCycleMutex, m_dutyCycle, "%.3f");
    ParamAccess::roundElements(m_spwmFsInitPluseWideMutex, m_spwmFsInitPluseWide, "%.3f");
    ParamAccess::roundElements(m_spwmFsPluseWideStepMutex, m_spwmFsPluseWideStep, "%.3f");
    ParamAccess::roundElements(m_powerFactorMutex, m_powerFactor, "%.3f");
    ParamAccess::roundElements(m_speedFactorMutex, m_speedFactor, "%.3f");
    ParamAccess::roundElements(m_lowFreqMutex, m_lowFreq, "%.3f");
    ParamAccess::roundElements(m_pointSpacingFactorMutex, m_pointSpacingFactor, "%.3f");
    ParamAccess::roundElements(m_pulseWidthFactorMutex, m_pulseWidthFactor, "%.3f");
    // </generated>
}

// Announces the lists whether they changed or not, for callers that altered values without signals
// or want displays to read everything again. processMode is left out, so each caller emits
// processModeChanged itself. The values are not touched.
void LayerParameter::updatePara()
{
    // <generated updatePara>
    emit powerChanged();
    emit markSpeedChanged();
    emit freqChanged();
    emit jumpSpeedChanged();
    emit pulseChanged();
    emit jumpDelayChanged();
    emit headHeightChanged();
    emit markDelayChanged();
    emit repeatCntChanged();
    emit polygonDelayChanged();
    emit turnCntChanged();
    emit laserOnDelayChanged();
    emit laserOffDelayChanged();
    emit laserOnDelayMsChanged();
    emit laserOffDelayMsChanged();
    emit layerDelayChanged();
    emit startLineLengthChanged();
    emit backLineLengthChanged();
    emit enablePlatformMoveChanged();
    emit countForPlatformMoveChanged();
    emit platformMovZDisChanged();
    emit noCutTheLayerDirllChanged();
    emit useLengthCompenstateChanged();
    emit flyProcDesVelChanged();
    emit flyMaxInterpAccChanged();
    emit flyJumpDesVelChanged();
    emit flyFillDistChanged();
    emit flyFillLengthChanged();
    emit flyScanWorkModeChanged();
    emit lineSpeedChanged();
    emit cutHeadJumpSpeedChanged();
    emit lineAccelerateChanged();
    emit arcAccelerateChanged();
    emit dutyCycleChanged();
    emit sortIndexChanged();
    emit spwmFsInitPluseWideChanged();
    emit spwmFsPluseWideStepChanged();
    emit enableSpwmFpsChanged();
    emit cutOrderChanged();
    emit flyScanOrderXChanged();
    emit flyScanOrderYChanged();
    emit powerFactorChanged();
    emit speedFactorChanged();
    emit lowFreqChanged();
    emit laserCtrlModeChanged();
    emit flyPathTypeChanged();
    emit pointSpacingFactorChanged();
    emit pulseWidthFactorChanged();
    emit galvoFollowSpeedChanged();
    emit enableGvPsoChanged();
    // </generated>
}

// <generated accessors>
QList<int> LayerParameter::power() const { return SettingAccess::copy(m_powerMutex, m_power); }
// The pattern of all list setters: assign stores the value under the list's mutex and its result
// decides whether the signal goes out. Neither the length nor the values are tested here, and the
// manager is not informed.
void LayerParameter::setPower(const QList<int> & value)
{
    if (SettingAccess::assign(m_powerMutex, m_power, value))
        emit powerChanged();
}

// Returns a copy, as the other list getters do. Changing the returned list has no effect until it
// is passed to the setter, and two getters called in a row may show the states of two different
// moments.
QList<int> LayerParameter::markSpeed() const { return SettingAccess::copy(m_markSpeedMutex, m_markSpeed); }
void LayerParameter::setMarkSpeed(const QList<int> & value)
{
    if (SettingAccess::assign(m_markSpeedMutex, m_markSpeed, value))
        emit markSpeedChanged();
}

// Taken as cycles per second in pulseWidth(), which divides 1000000 by it to get the period in µs.
QList<int> LayerParameter::freq() const { return SettingAccess::copy(m_freqMutex, m_freq); }
void LayerParameter::setFreq(const QList<int> & value)
{
    if (SettingAccess::assign(m_freqMutex, m_freq, value))
        emit freqChanged();
}

QList<double> LayerParameter::jumpSpeed() const { return SettingAccess::copy(m_jumpSpeedMutex, m_jumpSpeed); }
void LayerParameter::setJumpSpeed(const QList<double> & value)
{
    if (SettingAccess::assign(m_jumpSpeedMutex, m_jumpSpeed, value))
        emit jumpSpeedChanged();
}

QList<double> LayerParameter::pulse() const { return SettingAccess::copy(m_pulseMutex, m_pulse); }
// Stores whatever it is given, so the value need not agree with frequency and power;
// setDutyCycle() without arguments makes it agree again.
void LayerParameter::setPulse(const QList<double> & value)
{
    if (SettingAccess::assign(m_pulseMutex, m_pulse, value))
        emit pulseChanged();
}

QList<int> LayerParameter::jumpDelay() const { return SettingAccess::copy(m_jumpDelayMutex, m_jumpDelay); }
void LayerParameter::setJumpDelay(const QList<int> & value)
{
    if (SettingAccess::assign(m_jumpDelayMutex, m_jumpDelay, value))
        emit jumpDelayChanged();
}

QList<double> LayerParameter::headHeight() const { return SettingAccess::copy(m_headHeightMutex, m_headHeight); }
void LayerParameter::setHeadHeight(const QList<double> & value)
{
    if (SettingAccess::assign(m_headHeightMutex, m_headHeight, value))
        emit headHeightChanged();
}

QList<int> LayerParameter::markDelay() const { return SettingAccess::copy(m_markDelayMutex, m_markDelay); }
void LayerParameter::setMarkDelay(const QList<int> & value)
{
    if (SettingAccess::assign(m_markDelayMutex, m_markDelay, value))
        emit markDelayChanged();
}

QList<int> LayerParameter::repeatCnt() const { return SettingAccess::copy(m_repeatCntMutex, m_repeatCnt); }
// Takes counts below 1 as well; it is dataCheck() that refuses them, and it does so when saving
// and for the manager's copy.
void LayerParameter::setRepeatCnt(const QList<int> & value)
{
    if (SettingAccess::assign(m_repeatCntMutex, m_repeatCnt, value))
        emit repeatCntChanged();
}

QList<int> LayerParameter::polygonDelay() const { return SettingAccess::copy(m_polygonDelayMutex, m_polygonDelay); }
void LayerParameter::setPolygonDelay(const QList<int> & value)
{
    if (SettingAccess::assign(m_polygonDelayMutex, m_polygonDelay, value))
        emit polygonDelayChanged();
}

QList<int> LayerParameter::turnCnt() const { return SettingAccess::copy(m_turnCntMutex, m_turnCnt); }
void LayerParameter::setTurnCnt(const QList<int> & value)
{
    if (SettingAccess::assign(m_turnCntMutex, m_turnCnt, value))
        emit turnCntChanged();
}

QList<int> LayerParameter::laserOnDelay() const { return SettingAccess::copy(m_laserOnDelayMutex, m_laserOnDelay); }
void LayerParameter::setLaserOnDelay(const QList<int> & value)
{
    if (SettingAccess::assign(m_laserOnDelayMutex, m_laserOnDelay, value))
        emit laserOnDelayChanged();
}

QList<int> LayerParameter::laserOffDelay() const { return SettingAccess::copy(m_laserOffDelayMutex, m_laserOffDelay); }
void LayerParameter::setLaserOffDelay(const QList<int> & value)
{
    if (SettingAccess::assign(m_laserOffDelayMutex, m_laserOffDelay, value))
        emit laserOffDelayChanged();
}

QList<int> LayerParameter::laserOnDelayMs() const { return SettingAccess::copy(m_laserOnDelayMsMutex, m_laserOnDelayMs); }
void LayerParameter::setLaserOnDelayMs(const QList<int> & value)
{
    if (SettingAccess::assign(m_laserOnDelayMsMutex, m_laserOnDelayMs, value))
        emit laserOnDelayMsChanged();
}

QList<int> LayerParameter::laserOffDelayMs() const { return SettingAccess::copy(m_laserOffDelayMsMutex, m_laserOffDelayMs); }
void LayerParameter::setLaserOffDelayMs(const QList<int> & value)
{
    if (SettingAccess::assign(m_laserOffDelayMsMutex, m_laserOffDelayMs, value))
        emit laserOffDelayMsChanged();
}

QList<int> LayerParameter::layerDelay() const { return SettingAccess::copy(m_layerDelayMutex, m_layerDelay); }
void LayerParameter::setLayerDelay(const QList<int> & value)
{
    if (SettingAccess::assign(m_layerDelayMutex, m_layerDelay, value))
        emit layerDelayChanged();
}

QList<int> LayerParameter::startLineLength() const { return SettingAccess::copy(m_startLineLengthMutex, m_startLineLength); }
void LayerParameter::setStartLineLength(const QList<int> & value)
{
    if (SettingAccess::assign(m_startLineLengthMutex, m_startLineLength, value))
        emit startLineLengthChanged();
}

QList<int> LayerParameter::backLineLength() const { return SettingAccess::copy(m_backLineLengthMutex, m_backLineLength); }
void LayerParameter::setBackLineLength(const QList<int> & value)
{
    if (SettingAccess::assign(m_backLineLengthMutex, m_backLineLength, value))
        emit backLineLengthChanged();
}

QList<bool> LayerParameter::enablePlatformMove() const { return SettingAccess::copy(m_enablePlatformMoveMutex, m_enablePlatformMove); }
void LayerParameter::setEnablePlatformMove(const QList<bool> & value)
{
    if (SettingAccess::assign(m_enablePlatformMoveMutex, m_enablePlatformMove, value))
        emit enablePlatformMoveChanged();
}

QList<int> LayerParameter::countForPlatformMove() const { return SettingAccess::copy(m_countForPlatformMoveMutex, m_countForPlatformMove); }
void LayerParameter::setCountForPlatformMove(const QList<int> & value)
{
    if (SettingAccess::assign(m_countForPlatformMoveMutex, m_countForPlatformMove, value))
        emit countForPlatformMoveChanged();
}

QList<double> LayerParameter::platformMovZDis() const { return SettingAccess::copy(m_platformMovZDisMutex, m_platformMovZDis); }
void LayerParameter::setPlatformMovZDis(const QList<double> & value)
{
    if (SettingAccess::assign(m_platformMovZDisMutex, m_platformMovZDis, value))
        emit platformMovZDisChanged();
}

QList<bool> LayerParameter::noCutTheLayerDirll() const { return SettingAccess::copy(m_noCutTheLayerDirllMutex, m_noCutTheLayerDirll); }
void LayerParameter::setNoCutTheLayerDirll(const QList<bool> & value)
{
    if (SettingAccess::assign(m_noCutTheLayerDirllMutex, m_noCutTheLayerDirll, value))
        emit noCutTheLayerDirllChanged();
}

QList<bool> LayerParameter::useLengthCompenstate() const { return SettingAccess::copy(m_useLengthCompenstateMutex, m_useLengthCompenstate); }
void LayerParameter::setUseLengthCompenstate(const QList<bool> & value)
{
    if (SettingAccess::assign(m_useLengthCompenstateMutex, m_useLengthCompenstate, value))
        emit useLengthCompenstateChanged();
}

QList<double> LayerParameter::flyProcDesVel() const { return SettingAccess::copy(m_flyProcDesVelMutex, m_flyProcDesVel); }
void LayerParameter::setFlyProcDesVel(const QList<double> & value)
{
    if (SettingAccess::assign(m_flyProcDesVelMutex, m_flyProcDesVel, value))
        emit flyProcDesVelChanged();
}

QList<double> LayerParameter::flyMaxInterpAcc() const { return SettingAccess::copy(m_flyMaxInterpAccMutex, m_flyMaxInterpAcc); }
void LayerParameter::setFlyMaxInterpAcc(const QList<double> & value)
{
    if (SettingAccess::assign(m_flyMaxInterpAccMutex, m_flyMaxInterpAcc, value))
        emit flyMaxInterpAccChanged();
}

QList<double> LayerParameter::flyJumpDesVel() const { return SettingAccess::copy(m_flyJumpDesVelMutex, m_flyJumpDesVel); }
// Compared with flyProcDesVel for layers in work mode 1, so raising this speed can make a later
// save fail although the value itself is positive.
void LayerParameter::setFlyJumpDesVel(const QList<double> & value)
{
    if (SettingAccess::assign(m_flyJumpDesVelMutex, m_flyJumpDesVel, value))
        emit flyJumpDesVelChanged();
}

QList<double> LayerParameter::flyFillDist() const { return SettingAccess::copy(m_flyFillDistMutex, m_flyFillDist); }
void LayerParameter::setFlyFillDist(const QList<double> & value)
{
    if (SettingAccess::assign(m_flyFillDistMutex, m_flyFillDist, value))
        emit flyFillDistChanged();
}

QList<double> LayerParameter::flyFillLength() const { return SettingAccess::copy(m_flyFillLengthMutex, m_flyFillLength); }
void LayerParameter::setFlyFillLength(const QList<double> & value)
{
    if (SettingAccess::assign(m_flyFillLengthMutex, m_flyFillLength, value))
        emit flyFillLengthChanged();
}

QList<int> LayerParameter::processMode() const { return SettingAccess::copy(m_processModeMutex, m_processMode); }
// One of the places that announce processMode; updatePara() does not, so code that relies on that
// method must listen to this signal too.
void LayerParameter::setProcessMode(const QList<int> & value)
{
    if (SettingAccess::assign(m_processModeMutex, m_processMode, value))
        emit processModeChanged();
}

QList<int> LayerParameter::flyScanWorkMode() const { return SettingAccess::copy(m_flyScanWorkModeMutex, m_flyScanWorkMode); }
// The value 1 brings in the additional speed rule of dataCheck(), so switching a layer to it may
// call for new speeds first.
void LayerParameter::setFlyScanWorkMode(const QList<int> & value)
{
    if (SettingAccess::assign(m_flyScanWorkModeMutex, m_flyScanWorkMode, value))
        emit flyScanWorkModeChanged();
}

QList<double> LayerParameter::lineSpeed() const { return SettingAccess::copy(m_lineSpeedMutex, m_lineSpeed); }
void LayerParameter::setLineSpeed(const QList<double> & value)
{
    if (SettingAccess::assign(m_lineSpeedMutex, m_lineSpeed, value))
        emit lineSpeedChanged();
}

QList<double> LayerParameter::cutHeadJumpSpeed() const { return SettingAccess::copy(m_cutHeadJumpSpeedMutex, m_cutHeadJumpSpeed); }
void LayerParameter::setCutHeadJumpSpeed(const QList<double> & value)
{
    if (SettingAccess::assign(m_cutHeadJumpSpeedMutex, m_cutHeadJumpSpeed, value))
        emit cutHeadJumpSpeedChanged();
}

QList<double> LayerParameter::lineAccelerate() const { return SettingAccess::copy(m_lineAccelerateMutex, m_lineAccelerate); }
void LayerParameter::setLineAccelerate(const QList<double> & value)
{
    if (SettingAccess::assign(m_lineAccelerateMutex, m_lineAccelerate, value))
        emit lineAccelerateChanged();
}

QList<double> LayerParameter::arcAccelerate() const { return SettingAccess::copy(m_arcAccelerateMutex, m_arcAccelerate); }
void LayerParameter::setArcAccelerate(const QList<double> & value)
{
    if (SettingAccess::assign(m_arcAccelerateMutex, m_arcAccelerate, value))
        emit arcAccelerateChanged();
}

QList<double> LayerParameter::dutyCycle() const { return SettingAccess::copy(m_dutyCycleMutex, m_dutyCycle); }
// Stores the given list and nothing more. The overload without arguments is a different operation:
// it computes the pulse widths and leaves this list as it is.
void LayerParameter::setDutyCycle(const QList<double> & value)
{
    if (SettingAccess::assign(m_dutyCycleMutex, m_dutyCycle, value))
        emit dutyCycleChanged();
}

QList<int> LayerParameter::sortIndex() const { return SettingAccess::copy(m_sortIndexMutex, m_sortIndex); }
void LayerParameter::setSortIndex(const QList<int> & value)
{
    if (SettingAccess::assign(m_sortIndexMutex, m_sortIndex, value))
        emit sortIndexChanged();
}

QList<double> LayerParameter::spwmFsInitPluseWide() const { return SettingAccess::copy(m_spwmFsInitPluseWideMutex, m_spwmFsInitPluseWide); }
void LayerParameter::setSpwmFsInitPluseWide(const QList<double> & value)
{
    if (SettingAccess::assign(m_spwmFsInitPluseWideMutex, m_spwmFsInitPluseWide, value))
        emit spwmFsInitPluseWideChanged();
}

QList<double> LayerParameter::spwmFsPluseWideStep() const { return SettingAccess::copy(m_spwmFsPluseWideStepMutex, m_spwmFsPluseWideStep); }
void LayerParameter::setSpwmFsPluseWideStep(const QList<double> & value)
{
    if (SettingAccess::assign(m_spwmFsPluseWideStepMutex, m_spwmFsPluseWideStep, value))
        emit spwmFsPluseWideStepChanged();
}

QList<bool> LayerParameter::enableSpwmFps() const { return SettingAccess::copy(m_enableSpwmFpsMutex, m_enableSpwmFps); }
void LayerParameter::setEnableSpwmFps(const QList<bool> & value)
{
    if (SettingAccess::assign(m_enableSpwmFpsMutex, m_enableSpwmFps, value))
        emit enableSpwmFpsChanged();
}

QList<int> LayerParameter::cutOrder() const { return SettingAccess::copy(m_cutOrderMutex, m_cutOrder); }
void LayerParameter::setCutOrder(const QList<int> & value)
{
    if (SettingAccess::assign(m_cutOrderMutex, m_cutOrder, value))
        emit cutOrderChanged();
}

QList<int> LayerParameter::flyScanOrderX() const { return SettingAccess::copy(m_flyScanOrderXMutex, m_flyScanOrderX); }
void LayerParameter::setFlyScanOrderX(const QList<int> & value)
{
    if (SettingAccess::assign(m_flyScanOrderXMutex, m_flyScanOrderX, value))
        emit flyScanOrderXChanged();
}

QList<int> LayerParameter::flyScanOrderY() const { return SettingAccess::copy(m_flyScanOrderYMutex, m_flyScanOrderY); }
void LayerParameter::setFlyScanOrderY(const QList<int> & value)
{
    if (SettingAccess::assign(m_flyScanOrderYMutex, m_flyScanOrderY, value))
        emit flyScanOrderYChanged();
}

QList<double> LayerParameter::powerFactor() const { return SettingAccess::copy(m_powerFactorMutex, m_powerFactor); }
void LayerParameter::setPowerFactor(const QList<double> & value)
{
    if (SettingAccess::assign(m_powerFactorMutex, m_powerFactor, value))
        emit powerFactorChanged();
}

QList<double> LayerParameter::speedFactor() const { return SettingAccess::copy(m_speedFactorMutex, m_speedFactor); }
void LayerParameter::setSpeedFactor(const QList<double> & value)
{
    if (SettingAccess::assign(m_speedFactorMutex, m_speedFactor, value))
        emit speedFactorChanged();
}

QList<double> LayerParameter::lowFreq() const { return SettingAccess::copy(m_lowFreqMutex, m_lowFreq); }
// Values up to 0.000001 are refused by dataCheck() for the layers from 1 on, so 0 cannot serve as
// a way to switch the limit off.
void LayerParameter::setLowFreq(const QList<double> & value)
{
    if (SettingAccess::assign(m_lowFreqMutex, m_lowFreq, value))
        emit lowFreqChanged();
}

QList<int> LayerParameter::laserCtrlMode() const { return SettingAccess::copy(m_laserCtrlModeMutex, m_laserCtrlMode); }
void LayerParameter::setLaserCtrlMode(const QList<int> & value)
{
    if (SettingAccess::assign(m_laserCtrlModeMutex, m_laserCtrlMode, value))
        emit laserCtrlModeChanged();
}

QList<int> LayerParameter::flyPathType() const { return SettingAccess::copy(m_flyPathTypeMutex, m_flyPathType); }
void LayerParameter::setFlyPathType(const QList<int> & value)
{
    if (SettingAccess::assign(m_flyPathTypeMutex, m_flyPathType, value))
        emit flyPathTypeChanged();
}

QList<double> LayerParameter::pointSpacingFactor() const { return SettingAccess::copy(m_pointSpacingFactorMutex, m_pointSpacingFactor); }
void LayerParameter::setPointSpacingFactor(const QList<double> & value)
{
    if (SettingAccess::assign(m_pointSpacingFactorMutex, m_pointSpacingFactor, value))
        emit pointSpacingFactorChanged();
}

QList<double> LayerParameter::pulseWidthFactor() const { return SettingAccess::copy(m_pulseWidthFactorMutex, m_pulseWidthFactor); }
void LayerParameter::setPulseWidthFactor(const QList<double> & value)
{
    if (SettingAccess::assign(m_pulseWidthFactorMutex, m_pulseWidthFactor, value))
        emit pulseWidthFactorChanged();
}

QList<int> LayerParameter::galvoFollowSpeed() const { return SettingAccess::copy(m_galvoFollowSpeedMutex, m_galvoFollowSpeed); }
void LayerParameter::setGalvoFollowSpeed(const QList<int> & value)
{
    if (SettingAccess::assign(m_galvoFollowSpeedMutex, m_galvoFollowSpeed, value))
        emit galvoFollowSpeedChanged();
}

QList<bool> LayerParameter::enableGvPso() const { return SettingAccess::copy(m_enableGvPsoMutex, m_enableGvPso); }
void LayerParameter::setEnableGvPso(const QList<bool> & value)
{
    if (SettingAccess::assign(m_enableGvPsoMutex, m_enableGvPso, value))
        emit enableGvPsoChanged();
}

QStringList LayerParameter::configFileName() const { return SettingAccess::copy(m_configFileNameMutex, m_configFileName); }
// Filled by getAllFile() with names that have lost their ".json", the form that namedPath()
// expects. The count is a separate property and has to be set along with it.
void LayerParameter::setConfigFileName(const QStringList & value)
{
    if (SettingAccess::assign(m_configFileNameMutex, m_configFileName, value))
        emit configFileNameChanged();
}

QStringList LayerParameter::indepLayerParaFileName() const { return SettingAccess::copy(m_indepLayerParaFileNameMutex, m_indepLayerParaFileName); }
void LayerParameter::setIndepLayerParaFileName(const QStringList & value)
{
    if (SettingAccess::assign(m_indepLayerParaFileNameMutex, m_indepLayerParaFileName, value))
        emit indepLayerParaFileNameChanged();
}

int LayerParameter::configFileNameCount() const { return m_configFileNameCount.load(); }
void LayerParameter::setConfigFileNameCount(int value)
{
    // exchange() stores the new value and returns the former one in a single step, so of two
    // threads that set the same new value only one sends the signal. The other scalar setters work
    // the same way.
    if (m_configFileNameCount.exchange(value) == value)
        return;
    emit configFileNameCountChanged();
}

int LayerParameter::indepLayerParaFileNameCount() const { return m_indepLayerParaFileNameCount.load(); }
void LayerParameter::setIndepLayerParaFileNameCount(int value)
{
    if (m_indepLayerParaFileNameCount.exchange(value) == value)
        return;
    emit indepLayerParaFileNameCountChanged();
}

int LayerParameter::currentIndex() const { return m_currentIndex.load(); }
// Any number is accepted; the range is checked where the index is used, in layerToJson() and
// layerFromJson(). The change of the index moves no values, but it decides which layer the file
// methods for single layers read and write.
void LayerParameter::setCurrentIndex(int value)
{
    if (m_currentIndex.exchange(value) == value)
        return;
    emit currentIndexChanged();
}

QString LayerParameter::addFileName() const { return SettingAccess::copy(m_addFileNameMutex, m_addFileName); }
// The name is not tested here. namedPath() does so when a file is to be written, so a bad name
// shows its effect only then.
void LayerParameter::setAddFileName(const QString & value)
{
    if (SettingAccess::assign(m_addFileNameMutex, m_addFileName, value))
        emit addFileNameChanged();
}

QString LayerParameter::delFileName() const { return SettingAccess::copy(m_delFileNameMutex, m_delFileName); }
void LayerParameter::setDelFileName(const QString & value)
{
    if (SettingAccess::assign(m_delFileNameMutex, m_delFileName, value))
        emit delFileNameChanged();
}

QString LayerParameter::cutFileName() const { return SettingAccess::copy(m_cutFileNameMutex, m_cutFileName); }
// Used twice: cutConfigFile() loads the set of this name, and pasteConfigFile() writes to it.
// Setting the name alone loads nothing.
void LayerParameter::setCutFileName(const QString & value)
{
    if (SettingAccess::assign(m_cutFileNameMutex, m_cutFileName, value))
        emit cutFileNameChanged();
}

bool LayerParameter::isSave() const { return m_isSave.load(); }
// Asks for the notice after a successful save. It has to be set before each save that should be
// announced, since the writer clears it.
void LayerParameter::setIsSave(bool value)
{
    if (m_isSave.exchange(value) == value)
        return;
    emit isSaveChanged();
}

bool LayerParameter::useOrdinateCut() const { return m_useOrdinateCut.load(); }
void LayerParameter::setUseOrdinateCut(bool value)
{
    if (m_useOrdinateCut.exchange(value) == value)
        return;
    emit useOrdinateCutChanged();
}

int LayerParameter::ordinateCutIndex() const { return m_ordinateCutIndex.load(); }
// Independent of the list of files: addOrdinateCutFile() and removeOrdinateCutFile() do not adjust
// it, so a caller that changes the list has to see to the index itself.
void LayerParameter::setOrdinateCutIndex(int value)
{
    if (m_ordinateCutIndex.exchange(value) == value)
        return;
    emit ordinateCutIndexChanged();
}

bool LayerParameter::ctrlEnable() const { return m_ctrlEnable.load(); }
// Follows AdminLogin through the connection in connectSeams(); a value set from elsewhere lasts
// until the next layerCtrlEnable signal.
void LayerParameter::setCtrlEnable(bool value)
{
    if (m_ctrlEnable.exchange(value) == value)
        return;
    emit ctrlEnableChanged();
}
// </generated>

void LayerParameter::connectSeams()
{
    // The initialiser of a static runs once, also when several threads arrive together, so
    // repeated calls are harmless. Without it a second call would connect again and each load
    // would be handled twice.
    static const bool connected = [] {
        CLayerParaManager *manager = CLayerParaManager::instance();
        // Connected directly, so the handler runs in the thread that emits and is done before the
        // emit returns. Methods that load a set and read this object right after it, such as
        // pasteConfigFile(), depend on that; a queued connection would let them read the former
        // values.
        QObject::connect(
            manager, &CLayerParaManager::groupLoaded, manager,
            [] {
                LayerParameter *layers = instance();
                // The copy comes first, as the signals sent by the next two calls make readers
                // fetch the lists. Those calls are needed in addition, because the setters stay
                // silent for a list that did not change.
                layers->syncFromParaManager();
                layers->updatePara();
                emit layers->processModeChanged();
            },
            Qt::DirectConnection);
        AdminLogin *login = AdminLogin::instance();
        // instance() is looked up when the signal arrives and is not captured, so this connection
        // by itself does not create the object.
        QObject::connect(
            login, &AdminLogin::layerCtrlEnable, login, [](bool enable) { instance()->setCtrlEnable(enable); },
            Qt::DirectConnection);
        Preferences::plugSection(QStringLiteral("layerParameter"), Preferences::sectionFlaggedBy<LayerParameter>());
        Preferences::LayerSetNames names;
        // Handed over as functions and not as values, so Preferences gets the names as they are at
        // the time it asks and can change the name for adding.
        names.addFileName = [] { return instance()->addFileName(); };
        names.setAddFileName = [](const QString &name) { instance()->setAddFileName(name); };
        names.cutFileName = [] { return instance()->cutFileName(); };
        // The functions are moved out of names, which must not be used after this line.
        Preferences::plugLayerSetNames(std::move(names));
        return true;
    }();
    // The variable exists only for its initialiser; this keeps the compiler from warning that it
    // is not used.
    Q_UNUSED(connected);
}

/*
 * Checks the five device groups (camera, galvo, laser, platform, motor), which live in a manager
 * object and a back-end setting object that mirror one another. Loading runs from a JSON section
 * into the manager and on into the back-end; saving runs from the back-end through toJson into the
 * store. The tests compare property names, defaults, conversions, rounding and change signals
 * along both paths. Many of them share the process-wide singletons and expect these to start at
 * their defaults, so such a test needs a process in which no earlier test has changed them.
 */
#include "machineparams/CCameraParaManager.h"
#include "machineparams/CGalvoParaManager.h"
#include "machineparams/CLaserParaManager.h"
#include "machineparams/CMotorParaManager.h"
#include "machineparams/CPlatformParaManager.h"
#include "machineparams/CameraSettingParameter.h"
#include "machineparams/GalvoSettingParameter.h"
#include "machineparams/VarnokFile.h"
#include "machineparams/LaserSettingParameter.h"
#include "machineparams/MotorSettingParameter.h"
#include "machineparams/PlatformSettingParameter.h"
#include "machineparams/Preferences.h"

#include "ParamTestSupport.h"
#include "VarnokTest.h"

#include <QDir>
#include <QJsonArray>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using SettingsTest::NotifyCounter;

namespace {

// One property per line as name, type and initial value. These 39 names are also the stored camera
// section, so the same number returns in the signal and toJson counts below; a new stored property
// changes the table and both counts.
const QString kCameraKeys = QStringLiteral(R"(
ccdType int 1
imageWidth double 1280
imageHeight double 960
testLeng double 2
useCol bool false
noCharacterCorrect bool false
kcr double 200
ZFCC double 0
headHeight double 0
ZFCC2 double 0
headHeight2 double 0
cutHeadHeight double 0
multiCCDLocation bool false
OBSC_X double 0
OBSC_Y double 0
leftCCDID int 0
OBSC_X2 double 0
OBSC_Y2 double 0
rightCCDID int 0
useFill bool false
useCrus bool false
useCircle bool false
usetestShape bool true
depictSize double 20
repeatCnt double 1
distance double 0.1
testShape int 0
usingCCDID int 0
kcr2 double 200
freeCcdAxisWPos double 0
powerLight int 30
powerLight2 int 30
searchAround bool false
searchRadius double 3
accurateMarkLocMode bool false
markLocAllowance int 20
markLocatorFaileMoreModeRecognise bool false
recognizeDelay double 800
maxRecognizeDelay double 2000
)");

// Back-end properties that are not part of the stored section. They are kept apart so that the
// back-end's table is simply the stored table with these lines appended.
const QString kCameraRunTime = QStringLiteral(R"(
curPlatNo int 1
ctrlEnable bool false
startEnable bool true
)");

// The 54 stored galvo names. The file names carry a dash instead of a value because their default
// depends on the program folder; CorrectionFilesLieInTheProgramFolder checks it.
const QString kGalvoKeys = QStringLiteral(R"(
minJumpDelay int 0
laserOnDelay int 20
jumpLengthLimit int 0
laserOffDelay int 150
jumpSpeed int 5000
polygonDelay int 20
markSpeed int 150
jumpDelay int 260
markDelay int 150
calibFactor double 810
ownFile QString -
ownFile2 QString -
maxBlockWidth double 50
maxBlockHeight double 50
minBlockWidth double 10
minBlockHeight double 10
linearTransM11 double 1
linearTransM12 double 0
linearTransM21 double 0
linearTransM22 double 1
linearTransM11_2 double 1
linearTransM12_2 double 0
linearTransM21_2 double 0
linearTransM22_2 double 1
linearTransXO double 0
linearTransYO double 0
linearTransX1 double 0
linearTransY1 double 0
galvoCaliKnx double 1
galvoCaliKpx double 1
galvoCaliKny double 1
galvoCaliKpy double 1
galvoCaliDnx double 0
galvoCaliDpx double 0
galvoCaliDny double 0
galvoCaliDpy double 0
galvoCaliTnx double 0
galvoCaliTpx double 0
galvoCaliTny double 0
galvoCaliTpy double 0
calibFactor2 double 810
galvoCaliKnx2 double 1
galvoCaliKpx2 double 1
galvoCaliKny2 double 1
galvoCaliKpy2 double 1
galvoCaliDnx2 double 0
galvoCaliDpx2 double 0
galvoCaliDny2 double 0
galvoCaliDpy2 double 0
galvoCaliTnx2 double 0
galvoCaliTpx2 double 0
galvoCaliTny2 double 0
galvoCaliTpy2 double 0
laserFocus double 50
)");

// Written out in full rather than as stored names plus an appendix, because the extra properties
// sit between the stored ones and minBlockHeight comes before minBlockWidth here. It adds 16 names
// to the 54, among them the direction flags and isSave, which must stay out of the JSON.
const QString kGalvoBackend = QStringLiteral(R"(
minJumpDelay int 0
laserOnDelay int 20
jumpLengthLimit int 0
laserOffDelay int 150
jumpSpeed int 5000
polygonDelay int 20
markSpeed int 150
jumpDelay int 260
markDelay int 150
corFile QString -
corFile2 QString -
ownFile QString -
ownFile2 QString -
maxBlockWidth double 50
maxBlockHeight double 50
minBlockHeight double 10
minBlockWidth double 10
laserFocus double 50
linearTransM11 double 1
linearTransM12 double 0
linearTransM21 double 0
linearTransM22 double 1
linearTransM11_2 double 1
linearTransM12_2 double 0
linearTransM21_2 double 0
linearTransM22_2 double 1
linearTransXO double 0
linearTransYO double 0
linearTransX1 double 0
linearTransY1 double 0
calibFactor double 810
caliTheroy double 0
caliActual double 0
galvoCaliKnx double 1
galvoCaliKpx double 1
galvoCaliKny double 1
galvoCaliKpy double 1
galvoCaliDnx double 0
galvoCaliDpx double 0
galvoCaliDny double 0
galvoCaliDpy double 0
galvoCaliTnx double 0
galvoCaliTpx double 0
galvoCaliTny double 0
galvoCaliTpy double 0
galvoCaliRvx bool false
galvoCaliRvy bool false
galvoCaliSwtXY bool false
calibFactor2 double 810
caliTheroy2 double 0
caliActual2 double 0
galvoCaliKnx2 double 1
galvoCaliKpx2 double 1
galvoCaliKny2 double 1
galvoCaliKpy2 double 1
galvoCaliDnx2 double 0
galvoCaliDpx2 double 0
galvoCaliDny2 double 0
galvoCaliDpy2 double 0
galvoCaliTnx2 double 0
galvoCaliTpx2 double 0
galvoCaliTny2 double 0
galvoCaliTpy2 double 0
galvoCaliRvx2 bool false
galvoCaliRvy2 bool false
galvoCaliSwtXY2 bool false
scannerNo int 1
isSave bool false
ctrlEnable bool false
rotateEnable bool false
)");

// The manager calls the pulse width laserPulse, while the back-end and the stored JSON call it
// pulse. This table therefore cannot serve as the list of stored laser keys.
const QString kLaserKeys = QStringLiteral(R"(
laserType int 0
powerTurnOver bool false
laserPort int 1
laserPort2 int 1
laserIS double 34
ldWorkTemperature double 30
powerPercent double 50
laserFreq double 50000
laserIS2 double 31
laserIS1 double 31
laserCommPara QString "9600,N,8,1"
interfaceMode int 0
currentMode int 0
laserStatus QString ""
dutyCycle double 50
laserPulse double 1
powerCtrl bool false
pulseCtrl bool false
freqCtrl bool false
on_offCtrl bool false
laserOnTimes double 5
enableLaserOnTimes bool true
)");

// Holds the 22 stored values under the back-end's names, with pulse for laserPulse, plus nine
// values that are not stored, such as progressBarPercent and commandRunning.
const QString kLaserBackend = QStringLiteral(R"(
laserType int 0
laserCommPara QString "9600,N,8,1"
laserPort int 1
laserPort2 int 1
interfaceMode int 0
laserIS double 34
ldWorkTemperature double 30
laserIS1 double 31
laserIS2 double 31
laserFreq double 50000
powerPercent double 50
dutyCycle double 50
pulse double 1
progressBarPercent double 0
powerTurnOver bool false
currentMode int 0
laserStatus QString ""
progressBarText QString ""
fiberLaserOpenText QString ""
fiberLaserESText QString ""
fiberLaserMOText QString ""
redLightStatus bool true
powerCtrl bool false
pulseCtrl bool false
freqCtrl bool false
on_offCtrl bool false
laserOnTimes double 5
enableLaserOnTimes bool true
stoped bool false
ctrlEnable bool false
commandRunning bool false
)");

// The 25 stored platform names, shared by the manager and, with the run-time lines below, the
// back-end. The spelling of platfromZeroIndex is the property's name and the stored key, so it has
// to stay as it is.
const QString kPlatformKeys = QStringLiteral(R"(
cutRangeLeft double 0
cutRangeTop double 500
cutRangeRight double 500
cutRangeBottom double 0
cutRangeLeft2 double 0
cutRangeTop2 double 500
cutRangeRight2 double 500
cutRangeBottom2 double 0
locPosAbsX double 0
locPosAbsY double 0
locPosAbsX2 double 0
locPosAbsY2 double 0
fetchPosAbsX double 0
fetchPosAbsY double 0
fetchPosAbsX2 double 0
fetchPosAbsY2 double 0
loadPosAbsX double 0
loadPosAbsY double 0
loadPosAbsX2 double 0
loadPosAbsY2 double 0
deviceName QString "123"
cutHeadExDistX double 0
cutHeadOffsetX double 0
cutHeadOffsetY double 0
platfromZeroIndex int 1
)");

const QString kPlatformRunTime = QStringLiteral(R"(
curPlatNo int 1
ctrlEnable bool false
updateProceArange bool false
getAbsPosType int 0
)");

// The order matters for the generated motor table, which lists the axes of a stem in this
// sequence. The suffixes are also used to build property names at run time.
const QStringList kAxes = {"X", "Y", "Z", "W", "X2", "Y2", "Z2", "W2"};

// Stem by stem, each with its eight axes; then the two machine switches.
QString motorKeys()
{
    // The zValue column applies to Z and Z2, the value column to the other six axes. Text values
    // carry their own quotes, so motorSpeed with Z2 becomes the line: motorSpeedZ2 QString "30".
    const struct {
        const char *stem, *type, *value, *zValue;
    } stems[] = {
        {"measurePrecision", "double", "1000", "1000"}, {"jogDirectReverse", "bool", "false", "false"},
        {"motorSpeed", "QString", "\"150\"", "\"30\""},  {"motorManualSpeed", "QString", "\"100\"", "\"10\""},
        {"homeSpeed", "QString", "\"20\"", "\"10\""},    {"motorLimitSpeed", "QString", "\"50\"", "\"20\""},
        {"softPosLimit", "int", "0", "0"},               {"softNegLimit", "int", "0", "0"},
        {"useSoftPosLimit", "bool", "false", "false"},   {"useSoftNegLimit", "bool", "false", "false"},
    };
    QString table;
    for (const auto &s : stems)
        for (const QString &axis : kAxes)
            table += QStringLiteral("%1%2 %3 %4\n")
                         .arg(QLatin1String(s.stem), axis, QLatin1String(s.type),
                              QLatin1String(axis.startsWith('Z') ? s.zValue : s.value));
    // Ten stems times eight axes give 80 lines, and these two switches bring the total to 82, the
    // count expected of the stored motor section.
    return table + QStringLiteral("dragonDoorDoubleDriver bool false\nmasterAxis2 bool false\n");
}

// The stored names of a table (its first column).
QStringList keysOf(const QString &table)
{
    QStringList keys;
    // The raw tables begin with a line break, so empty parts are skipped; otherwise the list would
    // start with an empty key.
    for (const QString &line : table.split('\n', Qt::SkipEmptyParts))
        keys << line.section(' ', 0, 0);
    return keys;
}


} // namespace

// Uses freshly built objects instead of the singletons, so the initial values are not affected by
// what another test has loaded.
TEST(DeviceGroups, PropertyTablesAndInitialValues)
{
    ParamTest::expectPropertyTable(CCameraParaManager(), kCameraKeys);
    ParamTest::expectPropertyTable(CameraSettingParameter(), kCameraKeys + kCameraRunTime);
    ParamTest::expectPropertyTable(CGalvoParaManager(), kGalvoKeys);
    ParamTest::expectPropertyTable(GalvoSettingParameter(), kGalvoBackend);
    ParamTest::expectPropertyTable(CLaserParaManager(), kLaserKeys);
    ParamTest::expectPropertyTable(LaserSettingParameter(), kLaserBackend);
    ParamTest::expectPropertyTable(CPlatformParaManager(), kPlatformKeys);
    ParamTest::expectPropertyTable(PlatformSettingParameter(), kPlatformKeys + kPlatformRunTime);
    ParamTest::expectPropertyTable(CMotorParaManager(), motorKeys());
    // The motor back-end differs from its manager by a single run-time property, so it is appended
    // here without a table of its own.
    ParamTest::expectPropertyTable(MotorSettingParameter(), motorKeys() + QStringLiteral("ctrlEnable bool false\n"));
    EXPECT_EQ(GalvoSettingParameter::instance(), GalvoSettingParameter::instance());
    EXPECT_EQ(CMotorParaManager::instance(), CMotorParaManager::instance());
}

TEST(DeviceGroups, CorrectionFilesLieInTheProgramFolder)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Set before the two objects are built, and they are local ones, because a singleton might
    // already exist with a name worked out for another folder. With a folder /tmp/x the expected
    // name is /tmp/x/StdCor.txt, for both heads alike.
    qputenv("VARNOK_APP_DIR", folder.path().toUtf8());
    const QString expected = folder.path() + QStringLiteral("/StdCor.txt");
    CGalvoParaManager manager;
    EXPECT_EQ(manager.ownFile(), expected);
    EXPECT_EQ(manager.ownFile2(), expected);
    GalvoSettingParameter galvo;
    for (const QString &name : {galvo.corFile(), galvo.corFile2(), galvo.ownFile(), galvo.ownFile2()})
        EXPECT_EQ(name, expected);
}

TEST(DeviceGroups, MotorDefaults)
{
    // Reads the typed getters for samples from both columns of the stem table: W2 and Y2 take the
    // common value, Z and Z2 the lower one.
    CMotorParaManager motor;
    EXPECT_EQ(motor.motorSpeedX(), QStringLiteral("150"));
    EXPECT_EQ(motor.motorSpeedZ(), QStringLiteral("30"));
    EXPECT_EQ(motor.motorSpeedZ2(), QStringLiteral("30"));
    EXPECT_EQ(motor.motorManualSpeedZ(), QStringLiteral("10"));
    EXPECT_EQ(motor.homeSpeedW2(), QStringLiteral("20"));
    EXPECT_EQ(motor.homeSpeedZ2(), QStringLiteral("10"));
    EXPECT_EQ(motor.motorLimitSpeedZ(), QStringLiteral("20"));
    EXPECT_EQ(motor.motorLimitSpeedY2(), QStringLiteral("50"));
    for (const QString &axis : kAxes) {
        // The property is looked up by its text name. Qt answers an unknown name with an invalid
        // variant, which reads as 0 or false, so a renamed stem must be changed here by hand; the
        // zero and false checks below would not notice it.
        EXPECT_EQ(motor.property(("measurePrecision" + axis).toLatin1()).toDouble(), 1000.0);
        for (const char *stem : {"softPosLimit", "softNegLimit"})
            EXPECT_EQ(motor.property((stem + axis).toLatin1()).toInt(), 0);
        for (const char *stem : {"useSoftPosLimit", "useSoftNegLimit"})
            EXPECT_FALSE(motor.property((stem + axis).toLatin1()).toBool());
    }
}

TEST(DeviceGroups, LoadingConversions)
{
    CMotorParaManager *motor = CMotorParaManager::instance();
    CCameraParaManager *camera = CCameraParaManager::instance();
    CGalvoParaManager *galvo = CGalvoParaManager::instance();
    // The counters have to be attached before the first load, since they only see signals emitted
    // from then on.
    NotifyCounter motorSignals(motor);
    NotifyCounter cameraSignals(camera);
    NotifyCounter galvoSignals(galvo);
    // Kept from before any load, to prove later that a section without ownFile leaves the computed
    // name alone.
    const QString computed = galvo->ownFile();

    // Each entry pairs a property with a JSON value, some of the wrong kind. A number for a text
    // gives an empty text, a fraction for an int gives 0 and a number for a bool gives false;
    // nothing is converted across kinds, and the old value is not kept either.
    motor->fromJson({{"motorSpeedX", 150}, {"softPosLimitX", 12.5}, {"softNegLimitX", 12},
                     {"jogDirectReverseY", 1}, {"measurePrecisionZ", 1000.0}, {"motorManualSpeedY", "80.5"}});
    EXPECT_EQ(motor->motorSpeedX(), QString());
    EXPECT_EQ(motor->softPosLimitX(), 0);
    EXPECT_EQ(motor->softNegLimitX(), 12);
    EXPECT_FALSE(motor->jogDirectReverseY());
    EXPECT_EQ(motor->motorManualSpeedY(), QStringLiteral("80.5"));
    EXPECT_EQ(motorSignals.count("measurePrecisionZ"), 0); // equal: no signal
    EXPECT_EQ(motorSignals.count("softPosLimitX"), 0);      // 0 already
    EXPECT_EQ(motorSignals.count("jogDirectReverseY"), 0);  // false already
    EXPECT_EQ(motorSignals.count("motorSpeedX"), 1);        // a changed motor text is signalled
    EXPECT_EQ(motorSignals.count("motorManualSpeedY"), 1);
    // The three are motorSpeedX (150 to empty), motorManualSpeedY (100 to 80.5) and softNegLimitX
    // (0 to 12). The other three entries end at the value already held.
    EXPECT_EQ(motorSignals.total(), 3);

    // The spy sits on the back-end although the load goes to the manager: the signal shows that
    // fromJson carries the new values across by itself.
    QSignalSpy viewScale(CameraSettingParameter::instance(), &CameraSettingParameter::pixelsPerMMSynced);
    camera->fromJson({{"ccdType", 2.5}, {"kcr", 150.5}});
    // The default is 1, so the 0 proves that the fraction 2.5 replaced it rather than being
    // ignored.
    EXPECT_EQ(camera->ccdType(), 0);
    EXPECT_EQ(camera->kcr(), 150.5);
    ASSERT_EQ(viewScale.count(), 1); // the vision view's scale
    EXPECT_EQ(viewScale.at(0).at(0).toDouble(), 150.5);

    // Texts of the other device groups load without a signal.
    galvo->fromJson({{"markSpeed", 300}});
    EXPECT_EQ(galvo->ownFile(), computed); // no ownFile in the section: the computed name stays
    galvo->fromJson({{"ownFile", "D:/cor/b.txt"}, {"ownFile2", 7}});
    EXPECT_EQ(galvo->ownFile(), QStringLiteral("D:/cor/b.txt"));
    // The number 7 is no text, so the name becomes empty. A key that is present but of the wrong
    // kind thus differs from a missing key, which keeps the old name.
    EXPECT_EQ(galvo->ownFile2(), QString());
    EXPECT_EQ(galvoSignals.count("ownFile"), 0);
    EXPECT_EQ(galvoSignals.count("ownFile2"), 0);
    EXPECT_EQ(galvoSignals.count("markSpeed"), 1);
    EXPECT_EQ(GalvoSettingParameter::instance()->ownFile(), QStringLiteral("D:/cor/b.txt"));
    // Comes from the first of the two loads. The second section had no markSpeed, and its absence
    // did not reset the value to 150.
    EXPECT_EQ(GalvoSettingParameter::instance()->markSpeed(), 300);

    CLaserParaManager *laser = CLaserParaManager::instance();
    // Both names are given on purpose: only pulse is read from the section, so the 99 under
    // laserPulse must have no effect.
    laser->fromJson({{"pulse", 7.25}, {"laserPulse", 99}, {"laserCommPara", "115200,N,8,1"}});
    EXPECT_EQ(laser->laserPulse(), 7.25);
    EXPECT_EQ(LaserSettingParameter::instance()->pulse(), 7.25);
    EXPECT_EQ(LaserSettingParameter::instance()->laserCommPara(), QStringLiteral("115200,N,8,1"));
}

// An empty section changes nothing in a manager, yet the load must still make the back-end
// announce its stored properties, so that whatever is bound to them is refreshed even when the
// values are equal.
TEST(DeviceGroups, EmptySectionsRefreshEveryBackEnd)
{
    struct Case {
        QObject *manager;
        QObject *backend;
        void (*load)();
        // Number of stored properties of the group, which is also the number of back-end signals
        // expected from one load.
        int stored;
    } cases[] = {
        {CGalvoParaManager::instance(), GalvoSettingParameter::instance(),
         [] { CGalvoParaManager::instance()->fromJson({}); }, 54},
        {CCameraParaManager::instance(), CameraSettingParameter::instance(),
         [] { CCameraParaManager::instance()->fromJson({}); }, 39},
        {CLaserParaManager::instance(), LaserSettingParameter::instance(),
         [] { CLaserParaManager::instance()->fromJson({}); }, 22},
        {CPlatformParaManager::instance(), PlatformSettingParameter::instance(),
         [] { CPlatformParaManager::instance()->fromJson({}); }, 25},
        {CMotorParaManager::instance(), MotorSettingParameter::instance(),
         [] { CMotorParaManager::instance()->fromJson({}); }, 82},
    };
    // Spans the whole loop, so the single signal expected at the end also shows that the other
    // four groups do not trigger the scale.
    QSignalSpy viewScale(CameraSettingParameter::instance(), &CameraSettingParameter::pixelsPerMMSynced);
    for (const Case &c : cases) {
        NotifyCounter managerSignals(c.manager);
        NotifyCounter backendSignals(c.backend);
        c.load();
        EXPECT_EQ(managerSignals.total(), 0) << c.manager->metaObject()->className();
        EXPECT_EQ(backendSignals.total(), c.stored) << c.backend->metaObject()->className();
        // The total alone could hide one property signalled twice and another left out; together
        // with this check it means that many different properties, once each.
        for (const QString &name : backendSignals.emitted())
            EXPECT_EQ(backendSignals.count(name.toLatin1()), 1) << name.toStdString();
        // A run-time state must not be announced by a load, because loading parameters does not
        // alter it.
        EXPECT_EQ(backendSignals.count("ctrlEnable"), 0);
    }
    ASSERT_EQ(viewScale.count(), 1);
    EXPECT_EQ(viewScale.at(0).at(0).toDouble(), 200.0); // the camera sync hands on the manager's kcr
}

// In the exact rows, rvx is set when m11 or m21 is -1, rvy when m12 or m22 is -1, and swap when
// the ones lie off the diagonal. For example 0 1 -1 0 has m21 = -1, which gives rvx and swap. A
// matrix that fits none of the eight patterns, such as 0.5 0 0 1, yields rvy alone. A deviation of
// 0.0000005 still counts as a match, 0.0000011 does not.
TEST(DeviceGroups, DirectionFlagsFromTheMatrices)
{
    const struct {
        double m11, m12, m21, m22;
        bool rvx, rvy, swap;
    } table[] = {
        {1, 0, 0, 1, false, false, false},     {0, 1, -1, 0, true, false, true},
        {-1, 0, 0, -1, true, true, false},     {0, -1, 1, 0, false, true, true},
        {0, 1, 1, 0, false, false, true},      {-1, 0, 0, 1, true, false, false},
        {0, -1, -1, 0, true, true, true},      {1, 0, 0, -1, false, true, false},
        {0.5, 0, 0, 1, false, true, false},    {1.0000005, 0, 0, 1, false, false, false},
        {1, 0, 0, 0.9999995, false, false, false}, {1, 0.0000011, 0, 1, false, true, false},
    };
    // One object serves all rows, so flags from the previous row are still set when the next
    // begins; updateDirectionFlags has to clear them as well as set them.
    GalvoSettingParameter galvo;
    for (const auto &row : table) {
        for (int head : {1, 2}) {
            // The second head's suffix is _2 for the matrix but plain 2 for the flags, hence two
            // variables. Setting a misspelt name would only create a dynamic property in Qt and
            // leave the real matrix unchanged.
            const QByteArray s = head == 1 ? "" : "_2";
            const QByteArray f = head == 1 ? "" : "2";
            // The other head gets a different matrix, so the heads stay apart.
            const QByteArray o = head == 1 ? "_2" : "";
            // This matrix, 0 -1 -1 0, sets all three flags of its head, so a mix-up of the heads
            // shows against rows that expect false.
            galvo.setProperty("linearTransM11" + o, 0.0);
            galvo.setProperty("linearTransM12" + o, -1.0);
            galvo.setProperty("linearTransM21" + o, -1.0);
            galvo.setProperty("linearTransM22" + o, 0.0);
            galvo.setProperty("linearTransM11" + s, row.m11);
            galvo.setProperty("linearTransM12" + s, row.m12);
            galvo.setProperty("linearTransM21" + s, row.m21);
            galvo.setProperty("linearTransM22" + s, row.m22);
            // Called once after both matrices are complete; that one call must work out the flags
            // of both heads.
            galvo.updateDirectionFlags();
            const std::string where = "head " + std::to_string(head) + " [" + std::to_string(row.m11) + " "
                                      + std::to_string(row.m12) + "; " + std::to_string(row.m21) + " "
                                      + std::to_string(row.m22) + "]";
            EXPECT_EQ(galvo.property("galvoCaliRvx" + f).toBool(), row.rvx) << where;
            EXPECT_EQ(galvo.property("galvoCaliRvy" + f).toBool(), row.rvy) << where;
            EXPECT_EQ(galvo.property("galvoCaliSwtXY" + f).toBool(), row.swap) << where;
            // The flag suffix of the other head, whose matrix has to give true whatever the
            // current row holds.
            const QByteArray g = head == 1 ? "2" : "";
            EXPECT_TRUE(galvo.property("galvoCaliRvx" + g).toBool()) << where;
            EXPECT_TRUE(galvo.property("galvoCaliSwtXY" + g).toBool()) << where;
        }
    }
}

// Covers two effects of toJson: it returns the cleaned values and also writes them back into the
// back-end, with a change signal where the value moved.
TEST(DeviceGroups, ToJsonRoundsAndNamesTheFiles)
{
    GalvoSettingParameter *galvo = GalvoSettingParameter::instance();
    galvo->setOwnFile(QStringLiteral("C:\\cor\\a.txt"));
    galvo->setGalvoCaliKnx(1.23456);
    // The two factors are rounded differently: 810.12345 is stored as 810.123 for the first and as
    // 810.1235 for the second.
    galvo->setCalibFactor(810.12345);
    galvo->setCalibFactor2(810.12345);
    galvo->setCaliTheroy2(1.23456); // not rounded
    // Switched on so that its absence from the JSON below is tested with a value other than the
    // default.
    galvo->setGalvoCaliRvx(true);
    // Created after setOwnFile, so the one signal it counts is the change from backslashes to
    // slashes made by toJson.
    QSignalSpy ownFile(galvo, &GalvoSettingParameter::ownFileChanged);
    const QJsonObject g = galvo->toJson();
    EXPECT_EQ(g.value("ownFile").toString(), QStringLiteral("C:/cor/a.txt"));
    EXPECT_EQ(galvo->ownFile(), QStringLiteral("C:/cor/a.txt"));
    EXPECT_EQ(ownFile.count(), 1);
    EXPECT_EQ(g.value("galvoCaliKnx").toDouble(), 1.2346);
    EXPECT_EQ(g.value("calibFactor").toDouble(), 810.123);
    EXPECT_EQ(g.value("calibFactor2").toDouble(), 810.1235);
    EXPECT_EQ(galvo->calibFactor2(), 810.1235);
    EXPECT_EQ(galvo->caliTheroy2(), 1.23456);
    // The size together with the loop over the 54 known names proves that the section holds
    // exactly these keys and no others.
    EXPECT_EQ(g.size(), 54);
    for (const QString &key : keysOf(kGalvoKeys))
        EXPECT_TRUE(g.contains(key)) << key.toStdString();
    for (const char *flag : {"galvoCaliRvx", "galvoCaliRvy", "galvoCaliSwtXY", "galvoCaliRvx2", "galvoCaliRvy2",
                             "galvoCaliSwtXY2", "scannerNo", "isSave", "corFile"})
        EXPECT_FALSE(g.contains(flag)) << flag;

    LaserSettingParameter *laser = LaserSettingParameter::instance();
    laser->setPulse(2.00049);
    const QJsonObject l = laser->toJson();
    EXPECT_EQ(l.size(), 22);
    EXPECT_TRUE(l.contains("pulse"));
    EXPECT_FALSE(l.contains("laserPulse"));
    EXPECT_EQ(l.value("pulse").toDouble(), 2.0);
    // Still the default, which holds only while no earlier test in this process has loaded another
    // text; LoadingConversions, for one, leaves 115200,N,8,1 behind.
    EXPECT_EQ(l.value("laserCommPara").toString(), QStringLiteral("9600,N,8,1"));

    MotorSettingParameter *motor = MotorSettingParameter::instance();
    QSignalSpy precision(motor, &MotorSettingParameter::measurePrecisionXChanged);
    motor->setMeasurePrecisionX(1000.0004);
    // Drops the signal of the setter itself. What is counted afterwards is the correction from
    // 1000.0004 to 1000.0 during toJson.
    precision.clear();
    const QJsonObject m = motor->toJson();
    EXPECT_EQ(motor->measurePrecisionX(), 1000.0);
    EXPECT_EQ(precision.count(), 1);
    EXPECT_EQ(m.size(), 82);
    EXPECT_TRUE(m.value("motorSpeedX").isString());
    EXPECT_FALSE(m.contains("ctrlEnable"));

    PlatformSettingParameter *platform = PlatformSettingParameter::instance();
    platform->setLocPosAbsX2(12.34567);
    const QJsonObject p = platform->toJson();
    EXPECT_EQ(p.size(), 25);
    EXPECT_EQ(p.value("locPosAbsX2").toDouble(), 12.346);
    EXPECT_EQ(p.value("deviceName").toString(), QStringLiteral("123"));

    CameraSettingParameter *camera = CameraSettingParameter::instance();
    camera->setOBSC_X(-0.12345);
    const QJsonObject c = camera->toJson();
    EXPECT_EQ(c.size(), 39);
    EXPECT_EQ(c.value("OBSC_X").toDouble(), -0.123);
    EXPECT_FALSE(c.contains("startEnable"));
}

TEST(DeviceGroups, DeviceTableOnTheStore)
{
    ParamTest::createStore();
    Preferences *preferences = Preferences::instance();
    GalvoSettingParameter *galvo = GalvoSettingParameter::instance();
    // Starts collecting messages before the first save, because the test also relies on a message
    // not appearing.
    VarnokTest::MessageCapture log;
    // The two edits take different routes. The pulse is set straight in the back-end, while the
    // motor speed is set in the manager and has to be synchronised, since saving takes the
    // back-end's values.
    LaserSettingParameter::instance()->setPulse(7.5);
    CMotorParaManager::instance()->setMotorSpeedY(QStringLiteral("222"));
    MotorSettingParameter::instance()->syncFromParaManager();

    EXPECT_TRUE(preferences->saveDeviceParameters());
    // isSave is still false here, so the save succeeds without the success message. Once it is set
    // below, the message appears once and the flag falls back to false.
    EXPECT_EQ(log.count(QStringLiteral("设备参数保存成功")), 0);
    const QJsonObject stored = ParamTest::storedTable("VarnokDeviceParaData");
    // QJsonObject returns its keys sorted, so the expected list is alphabetical and says nothing
    // about the order of writing.
    EXPECT_EQ(stored.keys(), (QStringList{"cameraParameter", "galvoParameter", "laserParameter", "motorParameter",
                                          "platformParameter"}));
    EXPECT_EQ(stored.value("galvoParameter").toObject().size(), 54);
    EXPECT_EQ(stored.value("laserParameter").toObject().value("pulse").toDouble(), 7.5);
    EXPECT_EQ(stored.value("motorParameter").toObject().value("motorSpeedY").toString(), QStringLiteral("222"));
    QString text;
    ASSERT_TRUE(VarnokFile::instance()->readJson(text, 1));
    EXPECT_TRUE(text.startsWith(QStringLiteral("{\n    \"cameraParameter\": {\n        \""))); // indented form

    galvo->setIsSave(true);
    EXPECT_TRUE(preferences->saveDeviceParameters());
    EXPECT_EQ(log.count(QStringLiteral("设备参数保存成功")), 1);
    EXPECT_FALSE(galvo->isSave());

    // An unsaved edit in a manager is dropped by the reload.
    CMotorParaManager::instance()->setMotorSpeedY(QStringLiteral("999"));
    CGalvoParaManager::instance()->setMarkSpeed(777);
    // Reads the stored sections into the managers and on into the back-ends, so 999 gives way to
    // the saved 222 and 777 to the saved 150 on both sides.
    preferences->deviceParaInit();
    EXPECT_EQ(CMotorParaManager::instance()->motorSpeedY(), QStringLiteral("222"));
    EXPECT_EQ(MotorSettingParameter::instance()->motorSpeedY(), QStringLiteral("222"));
    EXPECT_EQ(CGalvoParaManager::instance()->markSpeed(), 150);
    EXPECT_EQ(galvo->markSpeed(), 150);
    // Only the back-end was given 7.5, so the manager can have it only from the stored pulse key.
    EXPECT_EQ(CLaserParaManager::instance()->laserPulse(), 7.5);

    // A lost save: reported, not announced, isSave kept.
    ParamTest::python(QStringLiteral("import sqlite3, sys\n"
                                     "c = sqlite3.connect(sys.argv[1])\n"
                                     "c.execute('drop table VarnokDeviceParaData')\n"
                                     "c.commit()\n"));
    // Set so that the missing success message below is due to the failed write; with the flag off
    // it would be missing anyway. The log is cleared because it still holds the message of the
    // earlier save.
    galvo->setIsSave(true);
    log.clear();
    EXPECT_FALSE(preferences->saveDeviceParameters());
    EXPECT_EQ(log.count(QStringLiteral("参数保存失败：VarnokDeviceParaData")), 1);
    EXPECT_EQ(log.count(QStringLiteral("设备参数保存成功")), 0);
    EXPECT_TRUE(galvo->isSave());
}

// The saved pulse width survives a restart: a second process loads the same file.
TEST(DeviceGroups, PulseWidthSurvivesARestart)
{
    // The test plays both processes. Without the variable it saves and starts itself again; with
    // it, it only loads and checks.
    const QByteArray storeDir = qgetenv("VARNOK_RESTART_STORE");
    if (!storeDir.isEmpty()) {
        // The restarted program: load table 1 from the first process's store.
        ASSERT_TRUE(QDir::setCurrent(QString::fromUtf8(storeDir)));
        VarnokFile::instance()->openDatabase();
        Preferences::instance()->deviceParaInit();
        // The default is 1, so 12.5 in this new process can come only from the file.
        EXPECT_EQ(CLaserParaManager::instance()->laserPulse(), 12.5);
        EXPECT_EQ(LaserSettingParameter::instance()->pulse(), 12.5);
        // Keeps the restarted process from creating a store and starting yet another copy of
        // itself.
        return;
    }
    ParamTest::createStore();
    CLaserParaManager::instance()->setLaserPulse(12.5);
    // Without this the back-end would still hold its old pulse, and that is the value the save
    // would write.
    LaserSettingParameter::instance()->syncFromParaManager();
    ASSERT_TRUE(Preferences::instance()->saveDeviceParameters());

    QProcess restarted;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set only in the child's environment, so this process keeps its own role.
    env.insert(QStringLiteral("VARNOK_RESTART_STORE"), QDir::currentPath());
    restarted.setProcessEnvironment(env);
    // The filter repeats this test's name and must be changed along with it, or the child would
    // find no test to run.
    restarted.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=DeviceGroups.PulseWidthSurvivesARestart")});
    ASSERT_TRUE(restarted.waitForFinished(30000));
    EXPECT_EQ(restarted.exitCode(), 0) << restarted.readAllStandardOutput().toStdString();
    // An exit code of 0 is not enough, since a run in which the filter matches nothing also ends
    // with 0. This text shows that one test really ran and passed.
    EXPECT_TRUE(restarted.readAllStandardOutput().contains("[  PASSED  ] 1 test"));
}

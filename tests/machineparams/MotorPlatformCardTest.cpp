// The motor and platform settings against the card simulator: writing the
// axes and speeds to the card, limits and positions taken from it, the saves,
// the processing range, the galvo correction line and the two dialogs.

#include "app/uiStyle.h"
#include "automation/CapPara.h"
#include "common/KNotifyChannel.h"
#include "common/KWait.h"
#include "layers/CStatusIO.h"
#include "machineparams/CGlobalParaManager.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CHardwareConfigManager.h"
#include "machineparams/CMotorParaManager.h"
#include "machineparams/CPlatformParaManager.h"
#include "machineparams/CameraSettingParameter.h"
#include "machineparams/CapParaManager.h"
#include "machineparams/GalvoSettingParameter.h"
#include "machineparams/MotorSettingParameter.h"
#include "machineparams/PlatformSettingParameter.h"
#include "machineparams/Preferences.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIMCCBase.h"
#include "motion/MccBinding.h"
#include "settings/KDeviceConfig.h"
#include "tools/cardsim/CardSimEngine.h"
#include "tools/cardsim/CardSimRunner.h"

#include "DialogTestSupport.h"
#include "ParamTestSupport.h"
#include "VarnokTest.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Fixture that runs the settings objects against an in-process card simulator. The settings
// objects are singletons, so the members below only point at them and never own them; what a test
// sets on them is not undone in TearDown. The simulator is the one object rebuilt for every test.
class CardSettings : public ::testing::Test
{
protected:
    // The order matters: the port exists only once the simulator listens, and the link settings
    // need that port before openCard() connects with them.
    void SetUp() override
    {
        // A factor of zero takes the delays out of KWait so the tests run fast. It is process-wide
        // state, which is why TearDown puts it back to 1.0.
        KWait::setTimeScale(0.0);
        qputenv("VARNOK_PELCARD_LIBRARY", PELCARD_LIBRARY_PATH);
        ParamTest::createStore();
        sim = std::make_unique<CardSimRunner>();
        // Port 0 lets the system pick a free port, so parallel runs do not collide; a returned 0
        // means listening failed.
        const quint16 port = sim->listen(0);
        ASSERT_NE(port, 0);
        TMCCPara::setCardLinkSettings(QStringLiteral("127.0.0.1"), port);
        openCard();
    }
    // Reverse of the set-up: the card closes while the simulator can still answer, and the library
    // is unbound only after both are done. Tests may already have closed the card or dropped the
    // simulator, so this runs on that state too.
    void TearDown() override
    {
        card()->Close();
        sim.reset();
        unbindMccLibrary();
        KWait::setTimeScale(1.0);
    }
    HIMCCBase *card() const { return CMotionControlManager::instance()->card(); }
    // Connects the card and starts each test on platform 1 with an empty request log. The three
    // calls are chained, so a failing step keeps the later ones from running. The assertion leaves
    // only this helper; the calling test carries on.
    void openCard()
    {
        ASSERT_TRUE(card()->SetPara(CMotionControlManager::cardRecord()) && card()->Config() && card()->Open());
        CMotionControlManager::instance()->setCurPlatNo(1);
        (*sim)->clearLog();
    }
    // Picks the speed assignments out of the request log, keeping the order in which they were
    // sent, so callers can compare against a list and check sequence as well as content.
    QList<QByteArray> speedCommands() const
    {
        QList<QByteArray> out;
        for (const QByteArray &r : (*sim)->requests())
            if (r.startsWith('I') && (r.contains("24=") || r.contains("25=")))
                out << r;
        return out;
    }
    // Spins the event loop until the simulated motor stops. Returns false if it is still moving
    // after three seconds, so callers have to check the result.
    bool waitStill(int motor)
    {
        return QTest::qWaitFor([&] { return !(*sim)->isMotorMoving(motor); }, 3000);
    }
    // The motion manager and the platform settings each keep their own current platform number.
    // Both must change together, or positions would be read for one platform and stored for the
    // other.
    void platform(int no)
    {
        CMotionControlManager::instance()->setCurPlatNo(no);
        PlatformSettingParameter::instance()->setCurPlatNo(no);
    }

    // Tests reach the simulator engine through (*sim)->. Resetting the pointer in the middle of a
    // test is how a lost connection is produced.
    std::unique_ptr<CardSimRunner> sim;
    MotorSettingParameter *motor = MotorSettingParameter::instance();
    CMotorParaManager *motorManager = CMotorParaManager::instance();
    PlatformSettingParameter *plat = PlatformSettingParameter::instance();
    CPlatformParaManager *platManager = CPlatformParaManager::instance();
};

// The speed commands for untouched settings, in sending order: motors 1 to 8 for the 24 group,
// then 1 to 8 for the 25 group. Comparisons are order-sensitive, so a new axis or a changed
// default has to be entered at its exact place.
const QList<QByteArray> defaultSpeeds{"I124=100", "I224=100", "I324=10", "I424=100", "I524=100", "I624=100",
                                      "I724=10",  "I824=100", "I125=20",  "I225=20",  "I325=10", "I425=20",
                                      "I525=20",  "I625=20",  "I725=10",  "I825=20"};

} // namespace

TEST_F(CardSettings, MccInitRedefinesAxesAndSendsSpeeds)
{
    // The limits are given digits that occur in no other setting here, so a plain text search
    // through the requests is enough to show that soft limits are not sent to the card.
    motorManager->setSoftPosLimitX2(777);
    motorManager->setSoftNegLimitW2(-778);
    // Only Z2 gets a new scale. Its axis definition must then carry 2500 while W2 keeps the
    // default 1000, which shows that each axis uses its own value.
    motorManager->setMeasurePrecisionZ2(2500.0);
    motor->mccInit();
    const QList<QByteArray> sent = (*sim)->requests();
    EXPECT_TRUE(sent.contains("#7->2500Z2")) << "Z2 and W2 are defined again";
    EXPECT_TRUE(sent.contains("#8->1000W2"));
    EXPECT_EQ(speedCommands(), defaultSpeeds);
    // speedCommands() drops everything else, so it cannot tell where the speeds stood. The last
    // sixteen raw requests are compared as well to prove that nothing follows them.
    EXPECT_EQ(sent.mid(sent.size() - 16), defaultSpeeds); // the speeds close the sequence
    for (const QByteArray &r : sent)
        EXPECT_FALSE(r.contains("777") || r.contains("778")) << r.constData();
    EXPECT_EQ(motor->softPosLimitX2(), 777); // taken over from the manager

    // A text that is no plain number is left out; the rest still go.
    const struct
    {
        const char *text;
        bool sent;
    } cases[] = {{"12.5", true}, {"-2", true}, {"abc", false}, {"1e3", false}, {"1.2.3", false}, {"5 ", false}};
    // Each text replaces the previous one in the same setting, the manual speed of motor 2. With
    // "12.5" all 16 commands go out, including I224=12.5; with "1e3" the I224 line is missing and
    // 15 remain. Exponents and trailing blanks count as invalid here, a leading minus does not.
    for (const auto &c : cases) {
        motorManager->setMotorManualSpeedY(QString::fromLatin1(c.text));
        (*sim)->clearLog();
        motor->mccInit();
        const QList<QByteArray> speeds = speedCommands();
        EXPECT_EQ(speeds.size(), c.sent ? 16 : 15) << c.text;
        EXPECT_EQ(speeds.contains("I224=" + QByteArray(c.text)), c.sent) << c.text;
        // The first motor's speed still leads the list, so a rejected text for motor 2 does not
        // disturb the commands around it.
        EXPECT_EQ(speeds.first(), QByteArray("I124=100"));
    }
}

TEST_F(CardSettings, HardwareCheckAsksTheCard)
{
    VarnokTest::ScriptedDialogs dialogs;
    EXPECT_TRUE(motor->hardwareCheck());
    EXPECT_TRUE((*sim)->requests().contains("ver"));
    EXPECT_TRUE(dialogs.messages().isEmpty());
    // Destroying the simulator cuts the link under a card object that still believes it is open.
    // The check has to notice this by asking, and report it once, with an empty title.
    sim.reset();
    EXPECT_FALSE(motor->hardwareCheck());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("MCC连接已断开!电机初始化参数写入失败！"));
    EXPECT_TRUE(dialogs.messages().at(0).title.isEmpty());
}

TEST_F(CardSettings, SoftLimitsFromThePosition)
{
    // Counts are divided by the scale of 1000 and cut off towards zero, not rounded or floored:
    // -12700 gives -12.7 and then -12, where flooring would give -13. Both 999 and -999 end at 0.
    const struct
    {
        double counts;
        int limit;
    } cases[] = {{-12700.0, -12}, {12700.0, 12}, {999.0, 0}, {-999.0, 0}, {250000.0, 250}};
    for (const auto &c : cases) {
        (*sim)->setMotorPosition(1, c.counts);
        (*sim)->setMotorPosition(4, c.counts);
        // 55 is the result of none of the cases, so a getter that silently left the old value
        // would be caught.
        motor->setSoftPosLimitX(55);
        motor->setSoftNegLimitW(55);
        motor->getSoftPosLimitX();
        motor->getSoftNegLimitW();
        EXPECT_EQ(motor->softPosLimitX(), c.limit) << c.counts;
        EXPECT_EQ(motor->softNegLimitW(), c.limit) << c.counts;
    }
    // An axis the card does not define, or a card that is down, leaves the value.
    ASSERT_TRUE(card()->SendCommand(QStringLiteral("#2->0J")));
    motor->setSoftPosLimitY(33);
    motor->getSoftPosLimitY();
    EXPECT_EQ(motor->softPosLimitY(), 33);
    card()->Close();
    motor->getSoftNegLimitX();
    EXPECT_EQ(motor->softNegLimitX(), 0);
    // The zero checked just before could also be a value written by mistake. Repeating the call
    // with -40 shows that a closed card really leaves the limit untouched.
    motor->setSoftNegLimitX(-40);
    motor->getSoftNegLimitX();
    EXPECT_EQ(motor->softNegLimitX(), -40);
}

TEST_F(CardSettings, MotorSaveConfirmsEveryWrite)
{
    VarnokTest::ScriptedDialogs dialogs;
    // The excess is below a thousandth and must be gone after saving, both from the live value and
    // from the stored JSON.
    motorManager->setMeasurePrecisionX(1000.0004);
    QSignalSpy scale(motor, &MotorSettingParameter::measurePrecisionXChanged);
    motor->saveSetup();
    motor->saveSetup(); // nothing changed: confirmed all the same
    ASSERT_EQ(dialogs.messages().size(), 2);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("保存成功"));
    EXPECT_EQ(dialogs.messages().at(1).text, QStringLiteral("保存成功"));
    EXPECT_EQ(motor->measurePrecisionX(), 1000.0);
    // At least one notification is required, not exactly one, since the value may pass through an
    // intermediate step during a save.
    EXPECT_GE(scale.count(), 1);
    EXPECT_EQ(ParamTest::storedTable(QStringLiteral("VarnokDeviceParaData"))
                  .value(QStringLiteral("motorParameter")).toObject().value(QStringLiteral("measurePrecisionX")).toDouble(),
              1000.0);

    // Dropping the table behind the program's back makes the next write fail, which reaches the
    // error branch without any test hook in the saving code.
    ParamTest::python(QStringLiteral("import sqlite3, sys\n"
                                     "c = sqlite3.connect(sys.argv[1])\n"
                                     "c.execute('drop table VarnokDeviceParaData')\n"
                                     "c.commit()\n"));
    motor->saveSetup();
    ASSERT_EQ(dialogs.messages().size(), 3);
    EXPECT_EQ(dialogs.messages().at(2).text, QStringLiteral("参数保存失败！"));
}

TEST_F(CardSettings, ProcessingRangeFollowsTheZero)
{
    KDeviceConfig *config = KDeviceConfig::instance();
    QStringList order;
    QObject::connect(config, &KDeviceConfig::cutRangeLeftChanged, [&] { order << "left"; });
    QObject::connect(config, &KDeviceConfig::cutRangeRightChanged, [&] { order << "right"; });
    QObject::connect(config, &KDeviceConfig::cutRangeBottomChanged, [&] { order << "bottom"; });
    QObject::connect(config, &KDeviceConfig::cutRangeTopChanged, [&] { order << "top"; });
    QObject::connect(KNotifyChannel::instance(), &KNotifyChannel::notifyUpdate, [&] { order << "canvas"; });

    CMotionControlManager::instance()->setRelZeroByCoord(100.0, 50.0);
    plat->updateProcArange();
    // The canvas is notified only after all four edges are set, so a redraw triggered by it never
    // works with a half-updated range.
    EXPECT_EQ(order, (QStringList{"left", "right", "bottom", "top", "canvas"}));
    // Each edge is the platform range minus the zero. With a range of 0 to 500 on both axes and
    // the zero at (100, 50): left 0 - 100 = -100, right 500 - 100 = 400, bottom 0 - 50 = -50, top
    // 500 - 50 = 450.
    EXPECT_EQ(config->cutRangeLeft(), -100.0);
    EXPECT_EQ(config->cutRangeRight(), 400.0);
    EXPECT_EQ(config->cutRangeBottom(), -50.0);
    EXPECT_EQ(config->cutRangeTop(), 450.0);

    // Platform 2: its own range and zero, the same four values.
    platform(2);
    plat->setCutRangeLeft2(10.0);
    plat->setCutRangeRight2(210.0);
    plat->setCutRangeBottom2(20.0);
    plat->setCutRangeTop2(320.0);
    CMotionControlManager::instance()->setRelZeroByCoord(5.0, 7.0);
    plat->updateProcArange();
    // The same subtraction with platform 2's own numbers: 10 - 5 = 5, 210 - 5 = 205, 20 - 7 = 13
    // and 320 - 7 = 313.
    EXPECT_EQ(config->cutRangeLeft(), 5.0);
    EXPECT_EQ(config->cutRangeRight(), 205.0);
    EXPECT_EQ(config->cutRangeBottom(), 13.0);
    EXPECT_EQ(config->cutRangeTop(), 313.0);

    // A save logs the change once and clears the flag.
    platform(1);
    VarnokTest::ScriptedDialogs dialogs;
    VarnokTest::MessageCapture log;
    plat->saveSetup();
    EXPECT_EQ(log.count(QStringLiteral("修改加工范围")), 1);
    EXPECT_FALSE(plat->updateProceArange());
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("保存成功"));
    const QJsonObject stored = ParamTest::storedTable(QStringLiteral("VarnokDeviceParaData"))
                                   .value(QStringLiteral("platformParameter")).toObject();
    // Without this check the missing keys below would prove nothing, because an empty object
    // contains no key at all.
    EXPECT_FALSE(stored.isEmpty());
    // These are run-time state, such as the selected platform and the unlocked flag, and must not
    // come back from the store at the next start.
    for (const char *key : {"curPlatNo", "ctrlEnable", "updateProceArange", "getAbsPosType"})
        EXPECT_FALSE(stored.contains(QLatin1String(key))) << key;

    ParamTest::python(QStringLiteral("import sqlite3, sys\n"
                                     "c = sqlite3.connect(sys.argv[1])\n"
                                     "c.execute('drop table VarnokDeviceParaData')\n"
                                     "c.commit()\n"));
    plat->saveSetup();
    EXPECT_EQ(dialogs.messages().last().text, QStringLiteral("参数保存失败！"));
    // The range change is logged even when the save fails, so the count rises from one to two.
    EXPECT_EQ(log.count(QStringLiteral("修改加工范围")), 2);
}

TEST_F(CardSettings, PositionsTakenFromTheMachine)
{
    (*sim)->setMotorPosition(1, 123456.78);
    (*sim)->setMotorPosition(2, -7000.4);
    plat->getLocPosAbs();
    // Counts become units by the scale of 1000 and are rounded to three decimals: 123456.78 gives
    // 123.45678 and then 123.457; -7000.4 gives -7.0004 and then -7.0.
    EXPECT_EQ(plat->locPosAbsX(), 123.457);
    EXPECT_EQ(plat->locPosAbsY(), -7.0);

    // The relative zero is added back: the pair is absolute.
    CMotionControlManager::instance()->setRelZeroByCoord(3.0, 4.0);
    plat->getFetchPosAbs();
    EXPECT_EQ(plat->fetchPosAbsX(), 123.457);
    EXPECT_EQ(plat->fetchPosAbsY(), -7.0);

    // Camera position on platform 2 of machine type 1 without multiCCDLocation:
    // the first camera's offsets.
    CHardwareConfig::instance()->setAxisCtrlMode(1);
    // The card takes its parameters through SetPara(), so they are handed over again after the
    // axis mode has changed.
    ASSERT_TRUE(card()->SetPara(CMotionControlManager::cardRecord()));
    CameraSettingParameter *camera = CameraSettingParameter::instance();
    camera->setMultiCCDLocation(false);
    camera->setOBSC_X(1.5);
    camera->setOBSC_Y(-2.5);
    // The second camera's offsets are deliberately far from the first's, so the result shows at
    // once which pair was added.
    camera->setOBSC_X2(100.0);
    camera->setOBSC_Y2(100.0);
    platform(2);
    CMotionControlManager::instance()->setRelZeroByCoord(0.0, 0.0);
    (*sim)->setMotorPosition(1, 10000.0); // platform 2's X is motor 1 in this mode
    (*sim)->setMotorPosition(4, 20000.0); // and its Y motor 4
    // Type 1 adds the camera offsets to the machine position: 10 + 1.5 = 11.5 and 20 - 2.5 = 17.5.
    // With multiCCDLocation on, the second camera's pair is used instead, giving 10 + 100 = 110
    // and 20 + 100 = 120.
    plat->setGetAbsPosType(1);
    plat->getLoadPosAbs();
    EXPECT_EQ(plat->loadPosAbsX2(), 11.5);
    EXPECT_EQ(plat->loadPosAbsY2(), 17.5);
    camera->setMultiCCDLocation(true);
    plat->getLoadPosAbs();
    EXPECT_EQ(plat->loadPosAbsX2(), 110.0);
    EXPECT_EQ(plat->loadPosAbsY2(), 120.0);

    // A card that is down leaves the pair.
    card()->Close();
    plat->getLoadPosAbs();
    EXPECT_EQ(plat->loadPosAbsX2(), 110.0);
    EXPECT_EQ(plat->loadPosAbsY2(), 120.0);
}

TEST_F(CardSettings, MoveToAbsolutePosition)
{
    // A zero away from the origin is needed here: with (0, 0), forgetting it or adding it twice
    // would send the same commands.
    CMotionControlManager::instance()->setRelZeroByCoord(10.0, 20.0);
    (*sim)->clearLog();
    plat->moveToAbs(30.0, 25.0);
    // In work coordinates (30 - 10, 25 - 20), to which the card object adds the zero.
    EXPECT_EQ((*sim)->requests(), (QList<QByteArray>{"#1j=30000.0000", "#2j=25000.0000"}));
    double x = 0, y = 0;
    // The move command only starts the motors. Reading the position before both have stopped would
    // return a point on the way.
    ASSERT_TRUE(waitStill(1) && waitStill(2));
    ASSERT_TRUE(CMotionControlManager::instance()->getPositionAbs(&x, &y));
    EXPECT_EQ(QPointF(x, y), QPointF(30.0, 25.0));
}

TEST_F(CardSettings, GalvoCorrectionLine)
{
    GalvoSettingParameter *galvo = GalvoSettingParameter::instance();
    // Untouched settings give the baseline line, against which the changes further down stand out
    // field by field.
    galvo->sendCorrectionParameters(1, false);
    EXPECT_EQ((*sim)->requests().last(),
              QByteArray("SGCP 1 BSX50.000 BSY50.000 LF50.000 KNX1.000 KPX1.000 KNY1.000 KPY1.000 DNX0.000 DPX0.000 "
                         "DNY0.000 DPY0.000 TNX0.000 TPX0.000 TNY0.000 TPY0.000 SWT0 RVX0 RVY0"));

    // Setters without a suffix feed head 1, those ending in 2 feed head 2. Block width and laser
    // focus have no such split and must appear in the lines of both heads.
    galvo->setGalvoCaliRvx(true);
    galvo->setGalvoCaliSwtXY(true);
    galvo->setGalvoCaliKnx2(1.25);
    galvo->setGalvoCaliTpy2(-0.25);
    galvo->setGalvoCaliRvy2(true);
    galvo->setMaxBlockWidth(60.0);
    galvo->setLaserFocus(163.5);
    const struct
    {
        int head;
        bool switches;
        const char *line;
    } cases[] = {
        {1, false, "SGCP 1 BSX60.000 BSY50.000 LF163.500 KNX1.000 KPX1.000 KNY1.000 KPY1.000 DNX0.000 DPX0.000 "
                   "DNY0.000 DPY0.000 TNX0.000 TPX0.000 TNY0.000 TPY0.000 SWT0 RVX0 RVY0"},
        {1, true, "SGCP 1 BSX60.000 BSY50.000 LF163.500 KNX1.000 KPX1.000 KNY1.000 KPY1.000 DNX0.000 DPX0.000 "
                  "DNY0.000 DPY0.000 TNX0.000 TPX0.000 TNY0.000 TPY0.000 SWT1 RVX1 RVY0"},
        {2, true, "SGCP 2 BSX60.000 BSY50.000 LF163.500 KNX1.250 KPX1.000 KNY1.000 KPY1.000 DNX0.000 DPX0.000 "
                  "DNY0.000 DPY0.000 TNX0.000 TPX0.000 TNY0.000 TPY-0.250 SWT0 RVX0 RVY1"},
    };
    // The second argument decides whether the switches count: head 1 has SWT and RVX turned on,
    // yet its first line shows both as 0. Head 2 sends SWT0 even with switches enabled, because
    // only head 1's was set, and it alone carries KNX1.250, TPY-0.250 and RVY1.
    for (const auto &c : cases) {
        galvo->sendCorrectionParameters(c.head, c.switches);
        EXPECT_EQ((*sim)->requests().last(), QByteArray(c.line)) << c.head << c.switches;
    }
}

// --- dialogs -----------------------------------------------------------------

namespace {

// Adds the real QML dialogs on top of the connected card, so a click can be followed through the
// settings objects to the request log.
class SettingsDialogs : public CardSettings
{
protected:
    void SetUp() override
    {
        CardSettings::SetUp();
        const QString dir = qEnvironmentVariable("VARNOK_APP_DIR");
        QDir().mkpath(dir);
        // The dialogs check the typed password against this file. It is a local object, so it is
        // flushed and closed when SetUp returns, before a test loads a dialog.
        QFile defaults(dir + QStringLiteral("/defaults.ini"));
        ASSERT_TRUE(defaults.open(QIODevice::WriteOnly));
        defaults.write("[passwords]\nservice=kom482\n");
    }
    // Builds a dialog with the context names its QML refers to; a name left out would be undefined
    // there. A load failure is recorded with the QML errors, but the view is still returned.
    std::unique_ptr<ParamTest::DialogView> load(const char *file)
    {
        auto view = std::make_unique<ParamTest::DialogView>(
            QString::fromLatin1(file),
            std::vector<std::pair<const char *, QObject *>>{
                {"motorParameter", motor},
                {"motorParaManager", motorManager},
                {"platformParameter", plat},
                {"platformParaManager", platManager},
                {"galvoParameter", GalvoSettingParameter::instance()},
                {"hardwareConfig", CHardwareConfig::instance()},
                {"hardwareConfigManager", CHardwareConfigManager::instance()},
                {"preferences", Preferences::instance()},
                {"statusIO", CStatusIO::instance()},
                {"globalParameter", CGlobalParameter::instance()},
                {"globalParaManager", CGlobalParaManager::instance()},
                {"capPara", CapPara::instance()},
                {"capParaManager", CapParaManager::instance()},
                {"uiStyle", &style}});
        EXPECT_TRUE(view->ready()) << view->errors().toStdString();
        return view;
    }
    // The password window lives in the window's overlay, beside the dialog.
    static QQuickItem *overlayItem(ParamTest::DialogView &view, const char *name)
    {
        // The search starts at the window's content item because one from the dialog's root would
        // miss the overlay. The result is null while the item does not exist.
        return ParamTest::DialogView::find(view.view()->contentItem(), QString::fromLatin1(name));
    }
    // Opens the password window and confirms the given text. Whether it was accepted is left to
    // the caller, which lets the same helper serve the right and the wrong password.
    static void enterPassword(ParamTest::DialogView &view, const QString &text)
    {
        view.click(QStringLiteral("passwordButton"));
        // The window appears some time after the click, so the field is polled until it exists and
        // is visible; touching it earlier could mean using a null item.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QQuickItem *field = overlayItem(view, "passwordField");
                return field && field->isVisible();
            },
            2000));
        overlayItem(view, "passwordField")->setProperty("text", text);
        QQuickItem *ok = overlayItem(view, "passwordOkButton");
        ASSERT_NE(ok, nullptr);
        // The click goes to the window itself, which needs scene coordinates, while the button's
        // size is in its own.
        const QPointF centre = ok->mapToScene(QPointF(ok->width() / 2, ok->height() / 2));
        QTest::mouseClick(view.view(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    // The text has to match the one written to the defaults file in SetUp.
    void unlock(ParamTest::DialogView &view) { enterPassword(view, QStringLiteral("kom482")); }

    uiStyle style;
};

} // namespace

TEST_F(SettingsDialogs, MotorDialog)
{
    VarnokTest::ScriptedDialogs dialogs;
    // The flag lives in a singleton and may still be set from an earlier test, so the locked state
    // is forced before loading.
    motor->setCtrlEnable(false);
    auto view = load("MotorParameter.qml");
    ASSERT_TRUE(view->root());
    EXPECT_FALSE(view->item(QStringLiteral("field_motorSpeedX"))->isEnabled());
    EXPECT_TRUE(view->item(QStringLiteral("get_softPosLimitX"))->isVisible());

    unlock(*view);
    EXPECT_TRUE(motor->ctrlEnable());
    EXPECT_TRUE(view->item(QStringLiteral("field_motorSpeedX"))->isEnabled());
    view->type(QStringLiteral("field_motorSpeedX"), QStringLiteral("180"));
    view->type(QStringLiteral("field_softPosLimitY"), QStringLiteral("410.7"));
    view->type(QStringLiteral("field_measurePrecisionZ"), QStringLiteral("x"));
    // Typing changes the manager only; the working settings follow at save. A limit keeps whole
    // units, so 410.7 becomes 410, and text that is no number leaves the scale at 1000.
    EXPECT_EQ(motorManager->motorSpeedX(), QStringLiteral("180"));
    EXPECT_EQ(motorManager->softPosLimitY(), 410);
    EXPECT_EQ(motorManager->measurePrecisionZ(), 1000.0);

    (*sim)->setMotorPosition(1, -12700.0);
    view->click(QStringLiteral("get_softNegLimitX"));
    EXPECT_EQ(motor->softNegLimitX(), -12);

    // Save: stored, confirmed, then written to the card.
    (*sim)->clearLog();
    view->click(QStringLiteral("saveButton"));
    EXPECT_EQ(motor->motorSpeedX(), QStringLiteral("180"));
    EXPECT_TRUE((*sim)->requests().contains("ver"));
    // The new motorSpeedX is saved but is not among the speeds sent at initialisation, so the
    // command list stays at its defaults.
    EXPECT_EQ(speedCommands(), defaultSpeeds);

    // Platform 2: the second platform's axes, no get buttons.
    plat->setCurPlatNo(2);
    // Changing the platform rebuilds the fields asynchronously. Those of platform 1 are removed
    // from the item tree, whereas the get buttons of platform 2 exist but stay hidden.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return ParamTest::DialogView::find(view->root(), QStringLiteral("field_motorSpeedX2")) != nullptr; },
        2000));
    EXPECT_EQ(ParamTest::DialogView::find(view->root(), QStringLiteral("field_motorSpeedX")), nullptr);
    EXPECT_FALSE(view->item(QStringLiteral("get_softPosLimitX2"))->isVisible());
    view->type(QStringLiteral("field_motorManualSpeedW2"), QStringLiteral("66"));
    EXPECT_EQ(motorManager->motorManualSpeedW2(), QStringLiteral("66"));
}

TEST_F(SettingsDialogs, WrongPasswordKeepsTheFieldsLocked)
{
    VarnokTest::ScriptedDialogs dialogs;
    plat->setCtrlEnable(false);
    auto view = load("PlatformParameter.qml");
    // Differs from the valid password in letter case only, so this also pins down that the
    // comparison is case-sensitive.
    enterPassword(*view, QStringLiteral("KOM482"));
    EXPECT_FALSE(plat->ctrlEnable());
    EXPECT_FALSE(view->item(QStringLiteral("field_locPosAbsX"))->isEnabled());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("密码输入错误！请重新输入。"));
}

TEST_F(SettingsDialogs, PlatformDialog)
{
    VarnokTest::ScriptedDialogs dialogs;
    CHardwareConfig::instance()->setAxisCtrlMode(0);
    auto view = load("PlatformParameter.qml");
    EXPECT_TRUE(view->item(QStringLiteral("deviceNameRow"))->isVisible());
    EXPECT_FALSE(view->item(QStringLiteral("cutHeadGroup"))->isVisible());
    unlock(*view);
    ASSERT_TRUE(plat->ctrlEnable());

    view->type(QStringLiteral("field_cutRangeRight"), QStringLiteral("640"));
    EXPECT_EQ(platManager->cutRangeRight(), 640.0);
    (*sim)->setMotorPosition(1, 5000.0);
    (*sim)->setMotorPosition(2, 6000.0);
    GalvoSettingParameter::instance()->setIsSave(false);
    // The button first selects how the position is taken, then reads it: type 0 is the bare
    // machine position, here 5 and 6. The camera button below selects type 1 and adds the offset,
    // 5 + 1 = 6.
    view->click(QStringLiteral("current_loc"));
    EXPECT_EQ(plat->getAbsPosType(), 0);
    EXPECT_EQ(plat->locPosAbsX(), 5.0);
    EXPECT_EQ(plat->locPosAbsY(), 6.0);
    CameraSettingParameter::instance()->setOBSC_X(1.0);
    view->click(QStringLiteral("camera_fetch"));
    EXPECT_EQ(plat->getAbsPosType(), 1);
    EXPECT_EQ(plat->fetchPosAbsX(), 6.0);

    (*sim)->clearLog();
    view->click(QStringLiteral("move_loc"));
    // The target is the stored locating position of 5, not the fetch position of 6 that was taken
    // last.
    EXPECT_TRUE((*sim)->requests().contains("#1j=5000.0000"));

    view->click(QStringLiteral("saveButton"));
    EXPECT_EQ(plat->cutRangeRight(), 640.0);
    // The save also refreshes the processing range, so the typed edge reaches the device
    // configuration without a separate call.
    EXPECT_EQ(KDeviceConfig::instance()->cutRangeRight(), 640.0);
    EXPECT_EQ(dialogs.messages().last().text, QStringLiteral("保存成功"));

    // Platform 2 shows its own pairs; machine type 3 the cut-head group.
    plat->setCurPlatNo(2);
    // Both changes are made while the dialog is open, so it has to follow the settings without
    // being loaded again.
    CHardwareConfig::instance()->setAxisCtrlMode(3);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return ParamTest::DialogView::find(view->root(), QStringLiteral("field_locPosAbsX2")) != nullptr; },
        2000));
    EXPECT_TRUE(view->item(QStringLiteral("cutHeadGroup"))->isVisible());
    EXPECT_FALSE(view->item(QStringLiteral("deviceNameRow"))->isVisible());
}

TEST_F(SettingsDialogs, HardwareDialogSaveWritesTheMotorsToTheCard)
{
    VarnokTest::ScriptedDialogs dialogs;
    auto view = load("HardwareConfigDialog.qml");
    (*sim)->clearLog();
    view->click(QStringLiteral("saveButton"));
    const QList<QByteArray> sent = (*sim)->requests();
    ASSERT_TRUE(sent.contains("ver"));
    // The link is checked before any speed is written. A missing speed command would give index -1
    // and fail here too, as "ver" is already known to be present.
    EXPECT_GT(sent.indexOf("I124=100"), sent.indexOf("ver"));
    EXPECT_EQ(speedCommands(), defaultSpeeds);
}

// The galvo settings' operator slots: the calibration factor, the coefficient
// ranges, reset and defaults, the direction flags written into the matrices,
// and against the card simulator the direction test, the import of a
// correction file and the save.

#include "app/uiStyle.h"
#include "common/KWait.h"
#include "common/ProgramFolder.h"
#include "machineparams/CGalvoParaManager.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/GalvoSettingParameter.h"
#include "machineparams/LaserSettingParameter.h"
#include "motion/CGalvoCorTable.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIMCCBase.h"
#include "motion/HIScanner.h"
#include "motion/MCC_ORV_SCANSDG.h"
#include "motion/MccBinding.h"
#include "motion/TScannerPara.h"
#include "process/KCutter.h"
#include "tools/cardsim/CardSimEngine.h"
#include "tools/cardsim/CardSimRunner.h"

#include "DialogTestSupport.h"
#include "ParamTestSupport.h"
#include "tests/lasers/RecordingScanner.h"
#include "VarnokTest.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

GalvoSettingParameter *galvo()
{
    return GalvoSettingParameter::instance();
}

CGalvoParaManager *manager()
{
    return CGalvoParaManager::instance();
}

} // namespace

// --- values ------------------------------------------------------------------

TEST(GalvoSettings, CalibrationFactorFromTheMeasuredLine)
{
    const struct
    {
        int head;
        double factor, theory, actual;
        double newFactor, theoryAfter, actualAfter;
    } rows[] = {
        {1, 810, 50, 49.5, 819, 0, 0},       // 818.18… rounds up
        {1, 810, 50, 0, 810, 50, 0},         // no measurement: nothing changes
        {1, 810, 0.0000005, 49.5, 810, 0.0000005, 49.5},
        {1, 810, 50, 50.5, 802, 0, 0},       // 801.98… rounds up
        {2, 810, 100, 99, 819, 0, 0},
        {2, 810, 100, -0.0000001, 810, 100, -0.0000001},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << "head " << r.head << " " << r.theory << "/" << r.actual);
        GalvoSettingParameter p;
        if (r.head == 1) {
            p.setCalibFactor(r.factor);
            p.setCaliTheroy(r.theory);
            p.setCaliActual(r.actual);
            p.calculateCaliFactor();
            EXPECT_EQ(p.calibFactor(), r.newFactor);
            EXPECT_EQ(p.caliTheroy(), r.theoryAfter);
            EXPECT_EQ(p.caliActual(), r.actualAfter);
            EXPECT_EQ(p.calibFactor2(), 810.0);
        } else {
            p.setCalibFactor2(r.factor);
            p.setCaliTheroy2(r.theory);
            p.setCaliActual2(r.actual);
            p.calculateCaliFactor2();
            EXPECT_EQ(p.calibFactor2(), r.newFactor);
            EXPECT_EQ(p.caliTheroy2(), r.theoryAfter);
            EXPECT_EQ(p.caliActual2(), r.actualAfter);
            EXPECT_EQ(p.calibFactor(), 810.0);
        }
    }
}

TEST(GalvoSettings, CoefficientsOutsideTheirRangesAreReset)
{
    GalvoSettingParameter p;
    // The bounds belong to the ranges.
    p.setGalvoCaliKnx(1.5);
    p.setGalvoCaliKpx(0.5);
    p.setGalvoCaliDnx(-5);
    p.setGalvoCaliDpx(5);
    p.setGalvoCaliTnx(0.1);
    p.setGalvoCaliTpx(-0.1);
    // Outside, and a NaN.
    p.setGalvoCaliKny(1.5001);
    p.setGalvoCaliKpy(std::nan(""));
    p.setGalvoCaliDny(-5.01);
    p.setGalvoCaliTny(-0.11);
    p.setGalvoCaliTpy(0.2);
    // Head 2 is left to its own check.
    p.setGalvoCaliKnx2(7);
    p.setGalvoCaliTpx2(-1);

    p.saveCaliPara();
    EXPECT_EQ(p.galvoCaliKnx(), 1.5);
    EXPECT_EQ(p.galvoCaliKpx(), 0.5);
    EXPECT_EQ(p.galvoCaliDnx(), -5.0);
    EXPECT_EQ(p.galvoCaliDpx(), 5.0);
    EXPECT_EQ(p.galvoCaliTnx(), 0.1);
    EXPECT_EQ(p.galvoCaliTpx(), -0.1);
    EXPECT_EQ(p.galvoCaliKny(), 1.0);
    EXPECT_EQ(p.galvoCaliKpy(), 1.0);
    EXPECT_EQ(p.galvoCaliDny(), 0.0);
    EXPECT_EQ(p.galvoCaliTny(), 0.0);
    EXPECT_EQ(p.galvoCaliTpy(), 0.0);
    EXPECT_EQ(p.galvoCaliKnx2(), 7.0);
    EXPECT_EQ(p.galvoCaliTpx2(), -1.0);

    p.saveCaliPara2();
    EXPECT_EQ(p.galvoCaliKnx2(), 1.0);
    EXPECT_EQ(p.galvoCaliTpx2(), 0.0);
}

TEST(GalvoSettings, ResetAsksAndResetsTheHeadShown)
{
    VarnokTest::ScriptedDialogs dialogs;
    GalvoSettingParameter p;
    const auto spoil = [&p] {
        p.setGalvoCaliRvx(true);
        p.setGalvoCaliSwtXY(true);
        p.setGalvoCaliKnx(1.2);
        p.setGalvoCaliDpy(3);
        p.setGalvoCaliTny(0.05);
        p.setGalvoCaliRvy2(true);
        p.setGalvoCaliKpy2(0.8);
        p.setGalvoCaliDnx2(-2);
        p.setGalvoCaliTpx2(0.01);
        p.setLinearTransM11_2(0);
        p.setLinearTransM12_2(1);
    };
    spoil();
    p.setScannerNo(2);

    // "否" and a closed box change nothing.
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Cancel}) {
        dialogs.answerNextMessage(answer);
        p.reset();
        EXPECT_TRUE(p.galvoCaliRvy2());
        EXPECT_EQ(p.galvoCaliKpy2(), 0.8);
    }
    ASSERT_EQ(dialogs.messages().size(), 2);
    EXPECT_EQ(dialogs.messages().at(0).title, QString());
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("是否重置振镜校正参数？"));
    EXPECT_EQ(dialogs.messages().at(0).buttons, QMessageBox::Yes | QMessageBox::No);

    // "是" with head 2 shown: head 2 only, its matrix untouched.
    dialogs.answerNextMessage(QMessageBox::Yes);
    p.reset();
    EXPECT_FALSE(p.galvoCaliRvy2());
    EXPECT_EQ(p.galvoCaliKpy2(), 1.0);
    EXPECT_EQ(p.galvoCaliDnx2(), 0.0);
    EXPECT_EQ(p.galvoCaliTpx2(), 0.0);
    EXPECT_EQ(p.linearTransM12_2(), 1.0);
    EXPECT_TRUE(p.galvoCaliRvx());
    EXPECT_EQ(p.galvoCaliKnx(), 1.2);

    // Head 1 shown.
    p.setScannerNo(1);
    dialogs.answerNextMessage(QMessageBox::Yes);
    p.reset();
    EXPECT_FALSE(p.galvoCaliRvx());
    EXPECT_FALSE(p.galvoCaliSwtXY());
    EXPECT_EQ(p.galvoCaliKnx(), 1.0);
    EXPECT_EQ(p.galvoCaliDpy(), 0.0);
    EXPECT_EQ(p.galvoCaliTny(), 0.0);

    // Any other head number: nothing.
    spoil();
    p.setScannerNo(3);
    dialogs.answerNextMessage(QMessageBox::Yes);
    p.reset();
    EXPECT_TRUE(p.galvoCaliRvx());
    EXPECT_TRUE(p.galvoCaliRvy2());
}

TEST(GalvoSettings, DefaultTestParametersOnThisObjectOnly)
{
    GalvoSettingParameter p;
    p.setMinJumpDelay(5);
    p.setLaserOnDelay(1);
    p.setJumpLengthLimit(9);
    p.setLaserOffDelay(2);
    p.setJumpSpeed(3);
    p.setPolygonDelay(4);
    p.setMarkSpeed(6);
    p.setJumpDelay(7);
    p.setMarkDelay(8);
    manager()->setMarkSpeed(6);
    p.setDefaultPara();
    EXPECT_EQ(p.minJumpDelay(), 0);
    EXPECT_EQ(p.laserOnDelay(), 20);
    EXPECT_EQ(p.jumpLengthLimit(), 0);
    EXPECT_EQ(p.laserOffDelay(), 150);
    EXPECT_EQ(p.jumpSpeed(), 5000);
    EXPECT_EQ(p.polygonDelay(), 20);
    EXPECT_EQ(p.markSpeed(), 150);
    EXPECT_EQ(p.jumpDelay(), 260);
    EXPECT_EQ(p.markDelay(), 150);
    EXPECT_EQ(manager()->markSpeed(), 6);
}

TEST(GalvoSettings, FlagsWriteTheMatricesAndComeBackFromThem)
{
    const struct
    {
        bool rvx, rvy, swap;
        double m11, m12, m21, m22;
    } rows[] = {
        {false, false, false, 1, 0, 0, 1},  {true, false, true, 0, 1, -1, 0}, {true, true, false, -1, 0, 0, -1},
        {false, true, true, 0, -1, 1, 0},   {false, false, true, 0, 1, 1, 0}, {true, false, false, -1, 0, 0, 1},
        {true, true, true, 0, -1, -1, 0},   {false, true, false, 1, 0, 0, -1},
    };
    GalvoSettingParameter *p = galvo();
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << r.rvx << r.rvy << r.swap);
        // Head 1 gets the row, head 2 the row's flags swapped round, so each
        // head is seen to write only its own matrix.
        p->setGalvoCaliRvx(r.rvx);
        p->setGalvoCaliRvy(r.rvy);
        p->setGalvoCaliSwtXY(r.swap);
        p->setGalvoCaliRvx2(false);
        p->setGalvoCaliRvy2(false);
        p->setGalvoCaliSwtXY2(false);
        p->applyDirectionFlags(1);
        p->applyDirectionFlags(2);
        EXPECT_EQ(p->linearTransM11(), r.m11);
        EXPECT_EQ(p->linearTransM12(), r.m12);
        EXPECT_EQ(p->linearTransM21(), r.m21);
        EXPECT_EQ(p->linearTransM22(), r.m22);
        EXPECT_EQ(manager()->linearTransM11(), r.m11);
        EXPECT_EQ(manager()->linearTransM12(), r.m12);
        EXPECT_EQ(manager()->linearTransM21(), r.m21);
        EXPECT_EQ(manager()->linearTransM22(), r.m22);
        EXPECT_EQ(manager()->linearTransM11_2(), 1.0);
        EXPECT_EQ(manager()->linearTransM12_2(), 0.0);

        p->setGalvoCaliRvx2(r.rvx);
        p->setGalvoCaliRvy2(r.rvy);
        p->setGalvoCaliSwtXY2(r.swap);
        p->applyDirectionFlags(2);
        EXPECT_EQ(manager()->linearTransM11_2(), r.m11);
        EXPECT_EQ(manager()->linearTransM12_2(), r.m12);
        EXPECT_EQ(manager()->linearTransM21_2(), r.m21);
        EXPECT_EQ(manager()->linearTransM22_2(), r.m22);

        // The next copy from the manager derives the same flags.
        p->setGalvoCaliRvx(!r.rvx);
        p->setGalvoCaliSwtXY2(!r.swap);
        p->syncFromParaManager();
        EXPECT_EQ(p->galvoCaliRvx(), r.rvx);
        EXPECT_EQ(p->galvoCaliRvy(), r.rvy);
        EXPECT_EQ(p->galvoCaliSwtXY(), r.swap);
        EXPECT_EQ(p->galvoCaliRvx2(), r.rvx);
        EXPECT_EQ(p->galvoCaliRvy2(), r.rvy);
        EXPECT_EQ(p->galvoCaliSwtXY2(), r.swap);
    }
}

// The cutter's analog power as scanner lines, and its cut head.
TEST(GalvoSettings, BufferedAnalogPowerAndCutHead)
{
    class LineScanner : public RecordingScanner
    {
    public:
        bool SendLine(const char *line) override
        {
            lines << QByteArray(line);
            return true;
        }
        QList<QByteArray> lines;
    } scanner;
    HIScanner::instance();
    *HIScanner::instance() = &scanner;
    const struct
    {
        double value;
        bool both;
        int head;
        int mode;
        QList<QByteArray> lines;
    } rows[] = {
        {40, true, 1, 0, {"M13D3.2000", "M14D3.2000"}},
        {150, false, 1, 0, {"M13D8.0000"}},              // percent clamped to 100
        {-5, false, 2, 0, {"M14D0.0000"}},
        {std::nan(""), true, 1, 0, {"M13D0.0000", "M14D0.0000"}},
        {3.5, false, 2, 1, {"M14D3.5000"}},              // volts as they are
        {12, false, 1, 1, {"M13D8.0000"}},               // capped at the maximum
        {-1, false, 1, 1, {"M13D8.0000"}},
        {std::nan(""), false, 1, 1, {"M13D0.0000"}},
    };
    CHardwareConfig::instance()->setMaxAnalogVolt(8);
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << r.value << " " << r.both << " " << r.head << " " << r.mode);
        scanner.lines.clear();
        KCutter::instance()->setBufferedAnalogPower(r.value, r.both, r.head, r.mode);
        EXPECT_EQ(scanner.lines, r.lines);
    }
    *HIScanner::instance() = nullptr;

    KCutter *cutter = KCutter::instance();
    EXPECT_EQ(cutter->getCurCutHeadNo(), 1);
    for (const auto &[asked, head] : {std::pair{2, 2}, {1, 1}, {2, 2}, {3, 1}, {0, 1}}) {
        cutter->switchCutHead(asked);
        EXPECT_EQ(cutter->getCurCutHeadNo(), head) << asked;
    }
}

// --- against the card ----------------------------------------------------------

namespace {

// The scanner driver in use, counting the records it is handed.
class CountingScanner : public MCC_ORV_SCANSDG
{
public:
    bool SetScanPara(const TScannerPara &para) override
    {
        ++records;
        if (auto *orv = dynamic_cast<const TOrvScanPara *>(&para))
            record = *orv;
        return MCC_ORV_SCANSDG::SetScanPara(para);
    }
    int records = 0;
    TOrvScanPara record;
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class GalvoCard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KWait::setTimeScale(0.0);
        qputenv("VARNOK_PELCARD_LIBRARY", PELCARD_LIBRARY_PATH);
        ParamTest::createStore();
        ASSERT_TRUE(QDir().mkpath(programFolder() + QStringLiteral("/Log/WarningLog")));
        sim = std::make_unique<CardSimRunner>();
        const quint16 port = sim->listen(0);
        ASSERT_NE(port, 0);
        TMCCPara::setCardLinkSettings(QStringLiteral("127.0.0.1"), port);
        ASSERT_TRUE(card()->SetPara(CMotionControlManager::cardRecord()) && card()->Config() && card()->Open());
        (*sim)->setIVariable(30, 1);
        (*sim)->setGalvoDrainRate(1e9);
        (*sim)->setTimeScale(0.05); // the lines' dwells as fast as the tests' waits

        HIScanner::instance(); // the holder's own driver first, then ours in its place
        scanner = std::make_unique<CountingScanner>();
        TOrvScanPara p;
        p.pMcc = card();
        p.bPackLines = true;
        p.nCaliFactor = 1000;
        ASSERT_TRUE(scanner->SetScanPara(p));
        ASSERT_TRUE(scanner->Init());
        scanner->records = 0;
        *HIScanner::instance() = scanner.get();

        CHardwareConfig::instance()->setMaxAnalogVolt(10);
        LaserSettingParameter::instance()->setPowerPercent(40);
        (*sim)->clearLog();
        (*sim)->clearGalvoLines();
    }
    void TearDown() override
    {
        *HIScanner::instance() = nullptr;
        scanner.reset();
        card()->Close();
        sim.reset();
        unbindMccLibrary();
        qunsetenv("VARNOK_MCC_RECV_TIMEOUT_MS");
        KWait::setTimeScale(1.0);
    }
    static HIMCCBase *card() { return CMotionControlManager::instance()->card(); }
    QList<QByteArray> requests() const { return (*sim)->requests(); }
    // The requests that begin with prefix, in order.
    QList<QByteArray> sent(const QByteArray &prefix) const
    {
        QList<QByteArray> out;
        for (const QByteArray &r : requests())
            if (r.startsWith(prefix))
                out << r;
        return out;
    }
    // The eight soft-limit commands of the galvo motors for ±counts.
    static QList<QByteArray> limits(int counts)
    {
        QList<QByteArray> out;
        for (int motor = 9; motor <= 12; ++motor)
            out << "I" + QByteArray::number(motor) + "13=" + QByteArray::number(-counts)
                << "I" + QByteArray::number(motor) + "14=" + QByteArray::number(counts);
        return out;
    }
    QList<QByteArray> limitCommands() const
    {
        QList<QByteArray> out;
        for (const QByteArray &r : requests())
            if (r.startsWith("I9") || r.startsWith("I10") || r.startsWith("I11") || r.startsWith("I12"))
                if (r.contains("13=") || r.contains("14="))
                    out << r;
        return out;
    }
    // Jumps ("J") and marks ("M") of the galvo lines with their targets, told
    // apart by the speed in force.
    QStringList moves(int jumpSpeed) const
    {
        QStringList out;
        bool jump = true;
        for (const QByteArray &line : (*sim)->galvoLines()) {
            if (line.startsWith("G06D"))
                jump = line == "G06D" + QByteArray::number(jumpSpeed);
            else if (line.startsWith("G01"))
                out << QString::fromLatin1((jump ? "J " : "M ") + line.mid(3));
        }
        return out;
    }
    static QByteArray sgcp(int head, const char *switches)
    {
        return "SGCP " + QByteArray::number(head)
            + " BSX50.000 BSY50.000 LF50.000 KNX1.000 KPX1.000 KNY1.000 KPY1.000 DNX0.000 DPX0.000 DNY0.000 "
              "DPY0.000 TNX0.000 TPX0.000 TNY0.000 TPY0.000 "
            + switches;
    }

    std::unique_ptr<CardSimRunner> sim;
    std::unique_ptr<CountingScanner> scanner;
    VarnokTest::ScriptedDialogs dialogs;
    VarnokTest::MessageCapture log;
};

const QStringList figure{
    "J X-10.0000Y0.0000", "M X12.0000Y0.0000",  "J X12.0000Y4.0000", "M X10.0000Y-4.0000",
    "J X10.0000Y4.0000",  "M X12.0000Y-4.0000", "J X0.0000Y-10.0000", "M X0.0000Y10.0000",
    "M X-4.0000Y14.0000", "J X0.0000Y10.0000",  "M X4.0000Y14.0000",  "J X0.0000Y0.0000",
};

} // namespace

TEST_F(GalvoCard, DirectionTestMarksTheFigureWithTheSwitchesOff)
{
    KWait::setTimeScale(0.05);
    GalvoSettingParameter *p = galvo();
    p->setMarkSpeed(123);
    p->setJumpSpeed(4567);
    p->setJumpDelay(271);
    p->setLaserOnDelay(31);
    p->setLaserOffDelay(161);
    p->setMarkDelay(171);
    p->setPolygonDelay(23);
    p->setGalvoCaliRvx(true);
    p->setGalvoCaliSwtXY(true);

    p->testCaliDirection();

    // Limits cleared first, the half field (25 mm at 810 bit/mm) last.
    EXPECT_EQ(limitCommands(), limits(0) + limits(20250));
    EXPECT_EQ(requests().mid(0, 8), limits(0));
    EXPECT_EQ(requests().mid(requests().size() - 8), limits(20250));
    EXPECT_EQ(sent("SGCP"), (QList<QByteArray>{sgcp(1, "SWT0 RVX0 RVY0"), sgcp(1, "SWT1 RVX1 RVY0")}));
    EXPECT_EQ(sent("#3D"), QList<QByteArray>{"#3D4.0000"});
    EXPECT_EQ(sent("#4D"), QList<QByteArray>{"#4D4.0000"});
    const QList<QByteArray> order = requests();
    EXPECT_LT(order.indexOf(sgcp(1, "SWT0 RVX0 RVY0")), order.indexOf("#3D4.0000"));
    EXPECT_LT(order.indexOf("#4D4.0000"), order.indexOf("open gmbuf"));
    EXPECT_LT(order.indexOf("close gmbuf", order.indexOf("open gmbuf")), order.indexOf(sgcp(1, "SWT1 RVX1 RVY0")));

    // The buffered power heads the stream; the figure follows with the test's
    // speeds and delays.
    const QList<QByteArray> lines = (*sim)->galvoLines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.mid(0, 2), (QList<QByteArray>{"M13D4.0000", "M14D4.0000"}));
    EXPECT_EQ(moves(4567), figure);
    for (const QByteArray line : {"G06D123", "G04D271", "M1D31", "M2D161", "G04D171", "G04D23"})
        EXPECT_TRUE(lines.contains(line)) << line.constData();
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(GalvoCard, ConfirmationUsesTheSwitchesOfTheCurrentCutHead)
{
    KWait::setTimeScale(0.05);
    GalvoSettingParameter *p = galvo();
    p->setGalvoCaliRvy2(true);
    p->setGalvoCaliKnx2(1.25);
    KCutter::instance()->switchCutHead(2);

    p->confirmationCaliDirection();

    const QByteArray head2 = "SGCP 2 BSX50.000 BSY50.000 LF50.000 KNX1.250 KPX1.000 KNY1.000 KPY1.000 DNX0.000 "
                             "DPX0.000 DNY0.000 DPY0.000 TNX0.000 TPX0.000 TNY0.000 TPY0.000 SWT0 RVX0 RVY1";
    EXPECT_EQ(sent("SGCP"), (QList<QByteArray>{head2, head2}));
    EXPECT_EQ(moves(5000), figure);
    EXPECT_EQ(limitCommands(), limits(0) + limits(20250));
}

TEST_F(GalvoCard, RefusedBufferRestoresTheSwitchesAndLimits)
{
    KWait::setTimeScale(0.05);
    galvo()->setGalvoCaliRvx(true);
    galvo()->setGalvoCaliRvy(true);
    CardSimFault fault;
    fault.kind = CardSimFault::Reply;
    fault.match = "open gmbuf";
    fault.reply = "BUSY 7";
    (*sim)->addFault(fault);

    galvo()->testCaliDirection();

    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).icon, QMessageBox::Warning);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("BUSY 7"));
    EXPECT_EQ(limitCommands(), limits(0) + limits(20250));
    EXPECT_TRUE(moves(5000).isEmpty()) << "nothing marked";
    // The head keeps its directions for the jobs that follow.
    ASSERT_FALSE(sent("SGCP").isEmpty());
    EXPECT_EQ(sent("SGCP").last(), sgcp(1, "SWT0 RVX1 RVY1"));
    const QList<QByteArray> order = requests();
    EXPECT_LT(order.lastIndexOf(sgcp(1, "SWT0 RVX1 RVY1")), order.indexOf("I914=20250"));
}

TEST_F(GalvoCard, SilentCardEndsTheTestAfterTheLimit)
{
    KWait::setTimeScale(0.05); // 30 s become 1.5 s
    qputenv("VARNOK_MCC_RECV_TIMEOUT_MS", "20");
    galvo()->setGalvoCaliSwtXY(true);
    CardSimFault fault;
    fault.kind = CardSimFault::Silence;
    fault.match = "PR";
    fault.times = -1;
    (*sim)->addFault(fault);

    int ticks = 0;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start();
    QElapsedTimer clock;
    clock.start();
    galvo()->testCaliDirection();
    const qint64 took = clock.elapsed();

    EXPECT_GE(took, KWait::scaled(GalvoSettingParameter::directionTestTimeoutMs));
    EXPECT_LT(took, kHangBoundMs);
    EXPECT_GT(ticks, 5) << "the window kept its events during the wait";
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("振镜方向测试超时！"));
    const QList<QByteArray> order = requests();
    const int closed = order.lastIndexOf("close gmbuf");
    const int restored = order.lastIndexOf(sgcp(1, "SWT1 RVX0 RVY0"));
    EXPECT_GT(closed, order.indexOf("open gmbuf"));
    EXPECT_GT(restored, closed);
    EXPECT_GT(order.indexOf("I914=20250"), restored);
    EXPECT_EQ(limitCommands(), limits(0) + limits(20250));
    EXPECT_FALSE((*sim)->galvoBufferOpen());
}

TEST_F(GalvoCard, ImportedCorrectionFileGoesToTheCardAndTheStore)
{
    CGalvoCorTable table;
    table.initGrid(60, 700, 3, 3);
    table.points[4].actualX = 0.25;
    const QString path = VarnokTest::workDir() + QStringLiteral("/imports/Head1.txt");
    ASSERT_TRUE(QDir().mkpath(VarnokTest::workDir() + QStringLiteral("/imports")));
    ASSERT_TRUE(table.save(path));
    const QString before = galvo()->ownFile();

    // Cancelled, and a file that cannot be read: nothing happens.
    dialogs.answerNextFile(QString());
    galvo()->loadCaliFile1();
    dialogs.answerNextFile(VarnokTest::workDir() + QStringLiteral("/imports/missing.txt"));
    galvo()->loadCaliFile1();
    EXPECT_EQ(galvo()->ownFile(), before);
    EXPECT_EQ((*sim)->downloadCount(), 0);
    EXPECT_TRUE(ParamTest::storedTable(QStringLiteral("VarnokDeviceParaData")).isEmpty());
    EXPECT_FALSE(log.contains(QStringLiteral("导入振镜校正文件")));

    dialogs.answerNextFile(path);
    galvo()->loadCaliFile1();
    ASSERT_EQ(dialogs.fileRequests().size(), 3);
    const KInteraction::FileRequest request = dialogs.fileRequests().last();
    EXPECT_EQ(request.mode, KInteraction::OpenFile);
    EXPECT_EQ(request.caption, QStringLiteral("导入振镜校正文件"));
    EXPECT_EQ(request.directory, programFolder());
    EXPECT_EQ(request.filter, QStringLiteral("Varnok load (*.txt)"));

    EXPECT_EQ(galvo()->ownFile(), path);
    EXPECT_EQ(galvo()->ownFile2(), before);
    EXPECT_EQ((*sim)->lastDownload(), table.cardText(1) + '\0');
    EXPECT_EQ(log.count(QStringLiteral("导入振镜校正文件：") + path), 1);
    EXPECT_EQ(ParamTest::storedTable(QStringLiteral("VarnokDeviceParaData"))
                  .value(QStringLiteral("galvoParameter"))
                  .toObject()
                  .value(QStringLiteral("ownFile"))
                  .toString(),
              path);
    // A later save keeps the imported table.
    galvo()->saveSetup();
    EXPECT_EQ(galvo()->ownFile(), path);

    // Head 2 has its own file and table number.
    dialogs.answerNextFile(path);
    galvo()->loadCaliFile2();
    EXPECT_EQ(galvo()->ownFile2(), path);
    EXPECT_EQ((*sim)->lastDownload(), table.cardText(2) + '\0');
}

TEST_F(GalvoCard, SaveStoresRefreshesTheScannerAndConfirms)
{
    // A standard table that is not the identity of this field, to see it rewritten.
    CGalvoCorTable odd;
    odd.initGrid(80, 500, 4, 4);
    const QString stdCor = programFolder() + QStringLiteral("/StdCor.txt");
    ASSERT_TRUE(odd.save(stdCor));
    galvo()->setGalvoCaliRvx(true);
    galvo()->setGalvoCaliSwtXY(true);
    galvo()->setGalvoCaliRvy2(true);
    manager()->setGalvoCaliKnx(1.7);
    manager()->setGalvoCaliTpy2(0.04);
    galvo()->setIsSave(true);

    galvo()->saveSetup();

    // Directions into both matrices, out-of-range values reset, the rest from the manager.
    EXPECT_EQ(galvo()->linearTransM11(), 0.0);
    EXPECT_EQ(galvo()->linearTransM12(), 1.0);
    EXPECT_EQ(galvo()->linearTransM21(), -1.0);
    EXPECT_EQ(galvo()->linearTransM22(), 0.0);
    EXPECT_EQ(manager()->linearTransM12(), 1.0);
    EXPECT_EQ(manager()->linearTransM22_2(), -1.0);
    EXPECT_TRUE(galvo()->galvoCaliRvx());
    EXPECT_TRUE(galvo()->galvoCaliSwtXY());
    EXPECT_TRUE(galvo()->galvoCaliRvy2());
    EXPECT_EQ(galvo()->galvoCaliKnx(), 1.0);
    EXPECT_EQ(galvo()->galvoCaliTpy2(), 0.04);

    // Table 1 and the calibration's section of table 2 stored.
    const QJsonObject stored =
        ParamTest::storedTable(QStringLiteral("VarnokDeviceParaData")).value(QStringLiteral("galvoParameter")).toObject();
    EXPECT_EQ(stored.value(QStringLiteral("linearTransM12")).toDouble(), 1.0);
    EXPECT_EQ(stored.value(QStringLiteral("linearTransM22_2")).toDouble(), -1.0);
    EXPECT_EQ(stored.value(QStringLiteral("galvoCaliKnx")).toDouble(), 1.0);
    EXPECT_TRUE(ParamTest::storedTable(QStringLiteral("VarnokUserParaConfigData"))
                    .contains(QStringLiteral("galvoCalib")));
    EXPECT_EQ(log.count(QStringLiteral("设备参数保存成功")), 1);

    // "ver", then the scanner's new record with its correction line.
    const QList<QByteArray> sentLog = requests();
    const int ver = sentLog.indexOf("ver");
    ASSERT_GE(ver, 0);
    EXPECT_GT(sentLog.indexOf(sgcp(1, "SWT1 RVX1 RVY0")), ver);
    EXPECT_EQ(scanner->records, 1);
    EXPECT_EQ(scanner->record.fLinearTransM12, 1.0);
    EXPECT_EQ(scanner->record.nCaliFactor, 810);

    // The standard table rewritten, the soft limits last.
    CGalvoCorTable identity;
    identity.initGrid(50, 810, 3, 3);
    ASSERT_TRUE(identity.save(VarnokTest::workDir() + QStringLiteral("/identity.txt")));
    EXPECT_EQ(readAll(stdCor), readAll(VarnokTest::workDir() + QStringLiteral("/identity.txt")));
    EXPECT_EQ(sentLog.mid(sentLog.size() - 8), limits(20250));

    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).icon, QMessageBox::Information);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("保存成功"));
    EXPECT_EQ(dialogs.messages().at(0).timeoutMs, 1200);
}

TEST_F(GalvoCard, CardThatDoesNotAnswerKeepsTheScannerRecord)
{
    CGalvoCorTable::initStdCorFile(50, 810);
    CardSimFault fault;
    fault.kind = CardSimFault::Drop;
    fault.match = "ver";
    (*sim)->addFault(fault);
    galvo()->setLaserFocus(42);
    manager()->setLaserFocus(42);

    galvo()->saveSetup();

    EXPECT_EQ(scanner->records, 0);
    EXPECT_TRUE(sent("SGCP").isEmpty());
    EXPECT_EQ(ParamTest::storedTable(QStringLiteral("VarnokDeviceParaData"))
                  .value(QStringLiteral("galvoParameter"))
                  .toObject()
                  .value(QStringLiteral("laserFocus"))
                  .toDouble(),
              42.0);
    EXPECT_EQ(limitCommands(), limits(20250));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("保存成功"));
}

TEST_F(GalvoCard, LostDeviceTableIsReportedAndTheRestStillRuns)
{
    ParamTest::python(QStringLiteral("import sqlite3, sys\n"
                                     "c = sqlite3.connect(sys.argv[1])\n"
                                     "c.execute('drop table VarnokDeviceParaData')\n"
                                     "c.commit()\n"));
    const QString stdCor = programFolder() + QStringLiteral("/StdCor.txt");
    QFile::remove(stdCor);

    galvo()->saveSetup();

    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_EQ(dialogs.messages().last().text, QStringLiteral("参数保存失败！"));
    for (const KInteraction::MessageRequest &m : dialogs.messages())
        EXPECT_NE(m.text, QStringLiteral("保存成功"));
    EXPECT_TRUE(ParamTest::storedTable(QStringLiteral("VarnokUserParaConfigData"))
                    .contains(QStringLiteral("galvoCalib")));
    EXPECT_TRUE(QFile::exists(stdCor));
    EXPECT_EQ(requests().mid(requests().size() - 8), limits(20250));
}

// --- the dialog ----------------------------------------------------------------

namespace {

class GalvoDialog : public GalvoCard
{
protected:
    void SetUp() override
    {
        GalvoCard::SetUp();
        QFile defaults(uiStyle::defaultsFile());
        ASSERT_TRUE(defaults.open(QIODevice::WriteOnly));
        defaults.write("[passwords]\nservice=kom482\n");
        defaults.close();
        ASSERT_TRUE(CGalvoCorTable::initStdCorFile(50, 810));
        galvo()->setCtrlEnable(false);
    }
    void TearDown() override
    {
        view.reset();
        GalvoCard::TearDown();
    }
    void load()
    {
        view = std::make_unique<ParamTest::DialogView>(
            QStringLiteral("GalvoParameter.qml"),
            std::vector<std::pair<const char *, QObject *>>{
                {"galvoParameter", galvo()}, {"galvoParaManager", manager()}, {"uiStyle", &style}});
        ASSERT_TRUE(view->ready()) << view->errors().toStdString();
    }
    QQuickItem *overlayItem(const char *name) const
    {
        return ParamTest::DialogView::find(view->view()->contentItem(), QString::fromLatin1(name));
    }
    void enterPassword(const QString &text)
    {
        view->click(QStringLiteral("passwordButton"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QQuickItem *field = overlayItem("passwordField");
                return field && field->isVisible();
            },
            2000));
        overlayItem("passwordField")->setProperty("text", text);
        QQuickItem *ok = overlayItem("passwordOkButton");
        ASSERT_NE(ok, nullptr);
        ASSERT_TRUE(QMetaObject::invokeMethod(ok, "clicked"));
    }
    bool visible(const char *name) const
    {
        QQuickItem *item = ParamTest::DialogView::find(view->root(), QString::fromLatin1(name));
        return item && item->isVisible();
    }

    uiStyle style;
    std::unique_ptr<ParamTest::DialogView> view;
};

} // namespace

TEST_F(GalvoDialog, ShowsTheColumnOfTheHeadAndUnlocksWithThePassword)
{
    galvo()->setScannerNo(1);
    load();
    EXPECT_TRUE(visible("head1Column"));
    EXPECT_FALSE(visible("head2Column"));
    EXPECT_TRUE(visible("field_laserFocus"));
    galvo()->setScannerNo(2);
    EXPECT_FALSE(visible("head1Column"));
    EXPECT_TRUE(visible("head2Column"));
    EXPECT_TRUE(visible("field_calibFactor2"));
    EXPECT_TRUE(visible("field_galvoCaliTpy2"));
    galvo()->setScannerNo(1);

    // The first group is open, the others wait for the password.
    EXPECT_TRUE(view->item(QStringLiteral("field_markSpeed"))->isEnabled());
    EXPECT_TRUE(view->item(QStringLiteral("defaultButton"))->isEnabled());
    for (const char *name : {"field_maxBlockWidth", "field_calibFactor", "field_galvoCaliDnx", "check_galvoCaliRvx",
                             "testDirectionButton", "resetButton"})
        EXPECT_FALSE(view->item(QString::fromLatin1(name))->isEnabled()) << name;
    enterPassword(QStringLiteral("KOM482"));
    EXPECT_FALSE(galvo()->ctrlEnable());
    EXPECT_FALSE(view->item(QStringLiteral("field_maxBlockWidth"))->isEnabled());
    enterPassword(QStringLiteral("kom482"));
    EXPECT_TRUE(galvo()->ctrlEnable());
    for (const char *name : {"field_maxBlockWidth", "field_calibFactor", "field_galvoCaliDnx", "check_galvoCaliRvx",
                             "testDirectionButton", "resetButton"})
        EXPECT_TRUE(view->item(QString::fromLatin1(name))->isEnabled()) << name;
}

TEST_F(GalvoDialog, EditsGoToTheManagerAndComputedValuesFollow)
{
    galvo()->setJumpDelay(999);
    galvo()->setCtrlEnable(true);
    load();

    view->type(QStringLiteral("field_markSpeed"), QStringLiteral("321"));
    view->type(QStringLiteral("field_maxBlockWidth"), QStringLiteral("60.5"));
    view->type(QStringLiteral("field_galvoCaliDpx"), QStringLiteral("-1.25"));
    view->type(QStringLiteral("field_galvoCaliKny"), QStringLiteral("abc"));
    EXPECT_EQ(manager()->markSpeed(), 321);
    EXPECT_EQ(manager()->maxBlockWidth(), 60.5);
    EXPECT_EQ(manager()->galvoCaliDpx(), -1.25);
    EXPECT_EQ(manager()->galvoCaliKny(), 1.0);
    EXPECT_EQ(galvo()->markSpeed(), 150) << "the back-end takes edits when saved";
    EXPECT_EQ(galvo()->maxBlockWidth(), 50.0);

    // The measured line: lengths only here, the computed factor to both.
    view->type(QStringLiteral("field_caliTheroy"), QStringLiteral("50"));
    view->type(QStringLiteral("field_caliActual"), QStringLiteral("49.5"));
    EXPECT_EQ(galvo()->caliTheroy(), 50.0);
    view->click(QStringLiteral("calculateButton"));
    EXPECT_EQ(galvo()->calibFactor(), 819.0);
    EXPECT_EQ(manager()->calibFactor(), 819.0);
    EXPECT_EQ(galvo()->caliActual(), 0.0);

    // Defaults reach the manager through the fields.
    view->click(QStringLiteral("defaultButton"));
    EXPECT_EQ(galvo()->jumpDelay(), 260);
    EXPECT_EQ(manager()->jumpDelay(), 260);

    // Direction boxes write this object.
    view->click(QStringLiteral("check_galvoCaliSwtXY"));
    EXPECT_TRUE(galvo()->galvoCaliSwtXY());
    EXPECT_FALSE(galvo()->galvoCaliRvx());
}

TEST_F(GalvoDialog, SaveButtonFlagsChecksBothHeadsThenSaves)
{
    load();
    galvo()->setGalvoCaliKnx(2);
    galvo()->setGalvoCaliKnx2(3);
    QStringList recorded;
    QObject::connect(galvo(), &GalvoSettingParameter::isSaveChanged, view->root(),
                     [&] { recorded << QStringLiteral("isSave=%1").arg(galvo()->isSave()); });
    QObject::connect(galvo(), &GalvoSettingParameter::galvoCaliKnxChanged, view->root(),
                     [&] { recorded << QStringLiteral("Knx=%1").arg(galvo()->galvoCaliKnx()); });
    QObject::connect(galvo(), &GalvoSettingParameter::galvoCaliKnx2Changed, view->root(),
                     [&] { recorded << QStringLiteral("Knx2=%1").arg(galvo()->galvoCaliKnx2()); });
    // Only the save's copy from the manager signals an unchanged offset.
    QObject::connect(galvo(), &GalvoSettingParameter::linearTransXOChanged, view->root(),
                     [&] { recorded << QStringLiteral("sync"); });

    view->click(QStringLiteral("saveButton"));

    EXPECT_EQ(recorded, (QStringList{"isSave=1", "Knx=1", "Knx2=1", "sync", "Knx=1", "Knx2=1", "isSave=0"}));
    EXPECT_EQ(log.count(QStringLiteral("设备参数保存成功")), 1);
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_EQ(dialogs.messages().last().text, QStringLiteral("保存成功"));
}

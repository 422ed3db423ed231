#pragma once

// The one-axis flying job as the program runs it: the cutter over the card
// simulator with physical timing, waits and the simulator at time scale 1/20,
// the program's scanner driver on the card in the scanner holder behind a
// recorder of its calls, a recording laser in the laser holder, layer 1 the
// flying layer (power 40, 30 kHz, pulse 7.8, mark 100 mm/s, jump 1000 mm/s,
// one pass), the relative zero (10, 20) and the platform at the machine
// origin. Hole grids are drawn by ezdxf and split with platform flying on;
// the units then run from their path blocks.

#include "DriverCallRecorder.h"
#include "tests/documents/DxfTestSupport.h"
#include "tests/jobedit/SplitFixture.h"
#include "tests/process/BlockMarkingFixture.h"
#include "tests/process/RecordingLaser.h"

#include "VarnokTest.h"
#include "common/KWait.h"
#include "flycut/CFlyScan.h"
#include "flycut/Fly2DCutPara.h"
#include "flycut/FlyCutPara.h"
#include "flycut/FlyCutSeams.h"
#include "flycut/KFlyingCutImp.h"
#include "lasers/CLaserHolder.h"
#include "layers/CUserParaConfig.h"
#include "layers/LayerParameter.h"
#include "machineparams/LaserSettingParameter.h"

#include <memory>

class FlyJobFixture : public BlockMarkingFixture
{
protected:
    static constexpr double timeScale = 0.05;
    static constexpr double zeroX = 10, zeroY = 20;

    // The split of the block tests, run for the drawings of a case.
    class GridDrawing : public SplitFixture
    {
    public:
        void TestBody() override {}
        void begin() { SplitFixture::SetUp(); }
        void end() { SplitFixture::TearDown(); }
        using SplitFixture::boxTexts;
        using SplitFixture::dialogs;
        using SplitFixture::log;
        using SplitFixture::newDialogs;
        using SplitFixture::setUser;
    };

    void SetUp() override
    {
        BlockMarkingFixture::SetUp();
        drawing.begin();
        KFlyingCutImp::connectSeams(); // the split and the run read the real flying settings
        Fly2DCutPara::instance()->setUsePlatFly(true);
        KWait::setTimeScale(timeScale);
        sim->setTimeScale(timeScale);
        sim->setPhysicalTiming(true);
        KCutter::instance()->switchPlatform(1, false);
        KCutter::instance()->setFlyLayer(1);
        KCutter::instance()->setPause(false);
        card.SetZero(zeroX, zeroY);
        standAt(0, 0);
        CUserParaConfig::instance()->setInPlaceTol(0.01);
        CUserParaConfig::instance()->setUseAutoProcess(false);

        FlyCutPara *p = FlyCutPara::instance();
        p->setBUsePluseFlyFunction(false);
        p->setBlockMoveOrderXOrYPrior(true);
        p->setFlyDist(10);
        p->setFlyProcVelMaxX(150);
        p->setFlyProcVelMaxY(150);
        p->setFlyJumpVelX(300);
        p->setFlyJumpVelY(300);
        p->setFlySegDrillTimeRest(0);
        p->setUseTurnCnt(false);
        p->setUseSpotMoveFly(false);
        setFlyLayer(&LayerParameter::markSpeed, &LayerParameter::setMarkSpeed, 100);
        setFlyLayer(&LayerParameter::jumpSpeed, &LayerParameter::setJumpSpeed, 1000.0);
        setFlyLayer(&LayerParameter::power, &LayerParameter::setPower, 40);
        setFlyLayer(&LayerParameter::freq, &LayerParameter::setFreq, 30000);
        setFlyLayer(&LayerParameter::pulse, &LayerParameter::setPulse, 7.8);
        setFlyLayer(&LayerParameter::repeatCnt, &LayerParameter::setRepeatCnt, 1);
        setFlyLayer(&LayerParameter::turnCnt, &LayerParameter::setTurnCnt, 1);
        setFlyLayer(&LayerParameter::enableSpwmFps, &LayerParameter::setEnableSpwmFps, false);
        setFlyLayer(&LayerParameter::jumpDelay, &LayerParameter::setJumpDelay, 0);
        setFlyLayer(&LayerParameter::markDelay, &LayerParameter::setMarkDelay, 0);
        setFlyLayer(&LayerParameter::polygonDelay, &LayerParameter::setPolygonDelay, 0);
        setFlyLayer(&LayerParameter::laserOnDelay, &LayerParameter::setLaserOnDelay, 0);
        setFlyLayer(&LayerParameter::laserOffDelay, &LayerParameter::setLaserOffDelay, 0);
        LaserSettingParameter::instance()->setLaserType(2);
        hw->setAxisCtrlMode(0);

        lasers = CLaserHolder::instance();
        previousLaser = lasers->laser1;
        lasers->laser1 = &laser;
        driver = makeDriver();
        scanner = std::make_unique<DriverCallRecorder>(driver.get());
        useScanner(scanner.get());
        // The line rates the program starts the simulator with, for the runs
        // without physical timing.
        sim->setProgramRate(500);
        sim->setGalvoDrainRate(2000);
        clearLogs();
    }
    void TearDown() override
    {
        useScanner(saved);
        scanner.reset();
        driver.reset();
        lasers->laser1 = previousLaser;
        sim->setPhysicalTiming(false);
        Fly2DCutPara::instance()->setUsePlatFly(false);
        drawing.end();
        BlockMarkingFixture::TearDown();
        // The split's fixture leaves its stand-ins plugged in: the cases
        // after this one in the same process see the program's seams again.
        FlyCutSeams::connect();
    }

    template <typename T, typename V>
    static void setFlyLayer(QList<T> (LayerParameter::*get)() const, void (LayerParameter::*set)(const QList<T> &),
                            V value)
    {
        setLayer(get, set, value, 1);
    }

    // Puts the platform's X and Y motors (1 and 2) at machine coordinates.
    void standAt(double x, double y)
    {
        sim->setMotorPosition(1, x * 1000);
        sim->setMotorPosition(2, y * 1000);
    }
    void clearLogs()
    {
        sim->clearLog();
        sim->clearGalvoLines();
        sim->clearExecutionLog();
        scanner->calls.clear();
    }

    struct Grid
    {
        QList<KBlockRecordPtr> blocks; // in the grid's order
        int rows = 0, cols = 0;
    };
    // A grid of rows x cols blocks of 10 mm with a hole of radius r at each
    // centre (5 + 10 c, 5 + 10 r), drawn by ezdxf on layer 1, opened and split
    // for flying.
    Grid holeGrid(int rows, int cols, double r = 1.0)
    {
        return split(QStringLiteral("for i in range(%1):\n"
                                    "    for j in range(%2):\n"
                                    "        m.add_circle((5 + 10 * i, 5 + 10 * j), %3, dxfattribs={'layer': '1'})\n")
                         .arg(cols)
                         .arg(rows)
                         .arg(r)
                         .toLatin1());
    }
    // The entities the body adds to modelspace `m`, on layer 1, split into
    // blocks of 10 x 10 mm.
    Grid split(const QByteArray &body)
    {
        static int drawings = 0;
        const QString name = QStringLiteral("flygrid%1.dxf").arg(++drawings);
        DxfTest::python("doc = ezdxf.new('R2000')\ndoc.layers.add('1')\nm = doc.modelspace()\n" + body +
                        "doc.saveas('" + name.toLatin1() + "')\n");
        GridDrawing::setUser("blockWidth", 10);
        GridDrawing::setUser("blockHeight", 10);
        for (const char *margin : {"topMargin", "bottomMargin", "leftMargin", "rightMargin"})
            GridDrawing::setUser(margin, 0);
        Grid grid;
        if (!KDocumentManager::instance()->openFile(VarnokTest::workDir() + QLatin1Char('/') + name) ||
            !CSplitBlock::instance()->splitBlock()) {
            ADD_FAILURE() << "the drawing did not open and split";
            return grid;
        }
        const KBlockGrid &g = CDataModelManger::instance()->blockGrids[0];
        grid.blocks = g.blocks;
        grid.rows = g.rows;
        grid.cols = g.cols;
        return grid;
    }
    bool fly(const Grid &grid, std::atomic<bool> *stopFlag = nullptr)
    {
        return scan.flyCut(stopFlag, grid.blocks, grid.rows, grid.cols);
    }

    QList<QByteArray> galvoLinesStartingWith(const QByteArray &prefix) const
    {
        QList<QByteArray> out;
        for (const QByteArray &line : sim->galvoLines())
            if (line.startsWith(prefix))
                out << line;
        return out;
    }
    bool laserEverOn() const
    {
        for (const CardSimExecution &e : sim->executionLog())
            if (e.laserOn)
                return true;
        return false;
    }

    QStringList boxTexts() const { return drawing.boxTexts(); }
    void newDialogs() { drawing.newDialogs(); }
    bool logged(const QString &text) const { return drawing.log->contains(text); }

    GridDrawing drawing;
    CFlyScan scan;
    RecordingLaser laser;
    CLaserHolder *lasers = nullptr;
    HILaser *previousLaser = nullptr;
    std::unique_ptr<MCC_ORV_SCANSDG> driver;
    std::unique_ptr<DriverCallRecorder> scanner;
};

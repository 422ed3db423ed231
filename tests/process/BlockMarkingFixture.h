#pragma once

// The cutter over the simulated card with a scanner of the test's choice in
// the program's scanner holder (restored afterwards), layer 3 set up as a
// plain marking layer (power 50, 20 kHz, no first-pulse ramp, no galvo
// follow) and an empty block centred on the origin. Waits are skipped. The
// coil production is a stand-in the tests set.

#include "CallRecordingScanner.h"
#include "CutterFixture.h"

#include "jobedit/KBlockRecord.h"
#include "layers/LayerParameter.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/LaserSettingParameter.h"
#include "machineparams/Preferences.h"
#include "motion/HIScanner.h"
#include "motion/MCC_ORV_SCANSDG.h"
#include "motion/TScannerPara.h"
#include "tests/jobedit/CoilProductionStandIn.h"

#include <atomic>
#include <memory>

class BlockMarkingFixture : public CutterFixture
{
protected:
    static constexpr int kLayer = 3;

    void SetUp() override
    {
        CutterFixture::SetUp();
        holder = HIScanner::instance();
        saved = *holder;
        useScanner(&recorder);
        LaserSettingParameter::instance()->setLaserType(0);
        hw->setUseDoubleLaser(false);
        hw->setUseDoubleHeadCut(false);
        coil.mode = 0;
        coil.fewerForTiny = 0;
        CGlobalParameter::instance()->setUseModifyStartPt(false);
        Preferences::instance()->setArcStep(20);
        cutter.setProcessMode(0);
        setLayer(&LayerParameter::power, &LayerParameter::setPower, 50);
        setLayer(&LayerParameter::freq, &LayerParameter::setFreq, 20000);
        setLayer(&LayerParameter::markSpeed, &LayerParameter::setMarkSpeed, 100);
        setLayer(&LayerParameter::pulse, &LayerParameter::setPulse, 0.0);
        setLayer(&LayerParameter::enableSpwmFps, &LayerParameter::setEnableSpwmFps, false);
        setLayer(&LayerParameter::enableGvPso, &LayerParameter::setEnableGvPso, false);
        setLayer(&LayerParameter::noCutTheLayerDirll, &LayerParameter::setNoCutTheLayerDirll, false);
        sim->clearLog();
    }
    void TearDown() override
    {
        *holder = saved;
        CutterFixture::TearDown();
    }

    void useScanner(HIScanner *scanner) { *holder = scanner; }

    // The real scanner driver on the simulated card, packing its lines.
    std::unique_ptr<MCC_ORV_SCANSDG> makeDriver()
    {
        auto d = std::make_unique<MCC_ORV_SCANSDG>();
        TOrvScanPara p;
        p.pMcc = &card;
        p.bPackLines = true;
        p.nCaliFactor = 1000;
        EXPECT_TRUE(d->SetScanPara(p));
        EXPECT_TRUE(d->Init());
        return d;
    }

    // Element `layer` of one of the layer lists (the list grown as needed).
    template <typename T, typename V>
    static void setLayer(QList<T> (LayerParameter::*get)() const, void (LayerParameter::*set)(const QList<T> &),
                         V value, int layer = kLayer)
    {
        LayerParameter *p = LayerParameter::instance();
        QList<T> list = (p->*get)();
        while (list.size() <= layer)
            list.append(T());
        list[layer] = T(value);
        (p->*set)(list);
    }

    // A handle of the entity on the layer, added to the block's list.
    KEntityHandle add(KEntity *entity, int layer = kLayer)
    {
        KEntityHandle h(entity);
        h->setLayer(layer);
        block.entities.append(h);
        return h;
    }

    bool mark(int repeats = 1, int turns = 1) { return cutter.markLayer(repeats, turns, stop, block, kLayer); }

    // The card requests that begin with prefix, in order.
    QList<QByteArray> requestsStartingWith(const QByteArray &prefix) const
    {
        QList<QByteArray> out;
        for (const QByteArray &r : requests())
            if (r.startsWith(prefix))
                out << r;
        return out;
    }

    CoilProductionStandIn &coil = CoilProductionStandIn::plugged();
    CallRecordingScanner recorder;
    HIScanner **holder = nullptr;
    HIScanner *saved = nullptr;
    KBlockRecord block;
    std::atomic<bool> stop{false};
};

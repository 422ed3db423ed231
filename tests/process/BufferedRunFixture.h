#pragma once

// The cutter in process mode 3 over the simulated card: layer 1 (and 2) set up
// for a buffered galvo-and-axis run, no focus axis, the cut-head path input on,
// the card's servo period 442.368 and its program running fast.

#include "CutterFixture.h"
#include "CutterRunSupport.h"
#include "VarnokTest.h"

#include "common/KWait.h"
#include "editor/KDrawingView.h"
#include "entities/KEntityPolyline.h"
#include "jobedit/CDataModelManger.h"
#include "layers/LayerParameter.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/LaserSettingParameter.h"
#include "machineparams/MotorSettingParameter.h"
#include "machineparams/PlatformSettingParameter.h"
#include "settings/KDeviceConfig.h"
#include "settings/KUserSetting.h"

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QVector>
#include <atomic>
#include <cmath>

class BufferedRunFixture : public CutterFixture
{
protected:
    static constexpr int kOnDelay = 7;
    static constexpr int kOffDelay = 9;

    void SetUp() override
    {
        CutterFixture::SetUp();
        savedTimeScale = KWait::timeScale();
        KWait::setTimeScale(1.0 / 20); // 20 ms polls take 1 ms
        fastMotors();
        sim->setTimeScale(0.001);
        sim->setProgramRate(2e4); // simulated lines per second: 2e7 per real second
        sim->setGpIn(1, 1 << 6);  // the cut-head path is in place
        sim->setIVariable(10, 442.368);
        resetSettings();
        cutter.setProcessMode(3);
        cutter.setBufferedRunLayer(1);
        KDrawingView::instance(); // on this thread, before the run repaints it
        sim->clearLog();
    }
    void resetSettings()
    {
        hw->setHaveAxisZ(false);
        hw->setMaxAnalogVolt(5.0);
        CGlobalParameter *g = CGlobalParameter::instance();
        g->setNoUseAxisZ(true);
        g->setCircleTolUm(0);
        g->setLowpassFreq(5);
        KUserSetting::instance()->setSplineToPolylineTol(0.01);
        QList<double> counts = QVector<double>(13, 1000.0).toList();
        KDeviceConfig::instance()->setCountPerUnit(counts);
        PlatformSettingParameter::instance()->setCutHeadOffsetX(0);
        PlatformSettingParameter::instance()->setCutHeadOffsetY(0);
        LaserSettingParameter::instance()->setLaserType(0);
        MotorSettingParameter::instance()->setMeasurePrecisionX(-1000);
        for (int k = 1; k <= 2; ++k) {
            set(&LayerParameter::repeatCnt, &LayerParameter::setRepeatCnt, 1, k);
            set(&LayerParameter::turnCnt, &LayerParameter::setTurnCnt, 1, k);
            set(&LayerParameter::headHeight, &LayerParameter::setHeadHeight, 0.0, k);
            set(&LayerParameter::cutHeadJumpSpeed, &LayerParameter::setCutHeadJumpSpeed, 300.0 + k, k);
            set(&LayerParameter::lineSpeed, &LayerParameter::setLineSpeed, 100.0, k);
            set(&LayerParameter::lineAccelerate, &LayerParameter::setLineAccelerate, 2000.0, k);
            set(&LayerParameter::freq, &LayerParameter::setFreq, 20000, k);
            set(&LayerParameter::dutyCycle, &LayerParameter::setDutyCycle, 50.0, k);
            set(&LayerParameter::laserCtrlMode, &LayerParameter::setLaserCtrlMode, 0, k);
            set(&LayerParameter::enableSpwmFps, &LayerParameter::setEnableSpwmFps, false, k);
            set(&LayerParameter::lowFreq, &LayerParameter::setLowFreq, 1000.0, k);
            set(&LayerParameter::powerFactor, &LayerParameter::setPowerFactor, 100.0, k);
            set(&LayerParameter::speedFactor, &LayerParameter::setSpeedFactor, 99.0, k);
            set(&LayerParameter::laserOnDelayMs, &LayerParameter::setLaserOnDelayMs, kOnDelay, k);
            set(&LayerParameter::laserOffDelayMs, &LayerParameter::setLaserOffDelayMs, kOffDelay, k);
        }
    }
    void TearDown() override
    {
        cutter.stop();
        cutter.wait();
        cutter.setPause(false);
        for (auto &list : CDataModelManger::instance()->contourLayerLists)
            list.clear();
        KWait::setTimeScale(savedTimeScale);
        CutterFixture::TearDown();
    }

    // Element `layer` of one of the layer lists (the list grown as needed).
    template <typename T, typename V>
    static void set(QList<T> (LayerParameter::*get)() const, void (LayerParameter::*setter)(const QList<T> &), V value,
                    int layer = 1)
    {
        LayerParameter *p = LayerParameter::instance();
        QList<T> list = (p->*get)();
        while (list.size() <= layer)
            list.append(T());
        list[layer] = T(value);
        (p->*setter)(list);
    }

    // A closed counter-clockwise square put into layer 1's contour list.
    KEntityHandle addSquare(double x, double y, double side, int layer = 1)
    {
        return addEntity(new KEntityPolyline({{x, y, 0}, {x + side, y, 0}, {x + side, y + side, 0}, {x, y + side, 0},
                                              {x, y, 0}}),
                         layer);
    }
    KEntityHandle addEntity(KEntity *entity, int layer = 1)
    {
        KEntityHandle h(entity);
        h->setLayer(layer);
        CDataModelManger::instance()->contourLayerLists[size_t(layer - 1)].append(h);
        return h;
    }

    // Starts the run and waits for it; the result it reported, -1 for none.
    int run() { return CutterRunSupport::run(cutter); }

    // The program texts sent as buffered lines ("$…").
    QList<QByteArray> chunks() const
    {
        QList<QByteArray> out;
        for (const QByteArray &r : requests())
            if (r.startsWith('$'))
                out << r;
        return out;
    }
    int indexOf(const QByteArray &request, int from = 0) const { return requests().indexOf(request, from); }
    int indexOfPrefix(const QByteArray &prefix, int from = 0) const
    {
        const QList<QByteArray> r = requests();
        for (int i = qMax(0, from); i < r.size(); ++i)
            if (r[i].startsWith(prefix))
                return i;
        return -1;
    }

    // The entity's program text as the card gets it: the chunks sent into a
    // freshly opened buffer, then the rest left for the caller.
    QList<QByteArray> entityTexts(KEntityHandle &entity)
    {
        card.SendCommand("close buffer");
        card.SendCommand("open buffer");
        sim->clearLog();
        std::atomic<bool> stop{false};
        QByteArray text("$");
        EXPECT_TRUE(cutter.buildInterpolatedLines(entity, 1, stop, text));
        return chunks() << text;
    }

    // The points of every "G30X…Y…" command in the texts, in order.
    static QList<QPointF> g30Points(const QList<QByteArray> &texts)
    {
        QList<QPointF> out;
        for (const QByteArray &t : texts) {
            for (const QByteArray &c : t.mid(1).split('|')) {
                if (!c.startsWith("G30X"))
                    continue;
                const int y = c.indexOf('Y');
                out << QPointF(c.mid(4, y - 4).toDouble(), c.mid(y + 1).toDouble());
            }
        }
        return out;
    }
    // The laser markers of the texts, in order ("M1D7S1", "M2D9S1").
    static QList<QByteArray> markers(const QList<QByteArray> &texts)
    {
        QList<QByteArray> out;
        for (const QByteArray &t : texts)
            for (const QByteArray &c : t.mid(1).split('|'))
                if (c.startsWith("M1D") || c.startsWith("M2D"))
                    out << c;
        return out;
    }

    VarnokTest::MessageCapture log;
    VarnokTest::ScriptedDialogs dialogs;
    double savedTimeScale = 1.0;
};

#pragma once

// The simulated machine as the vision tests see it: the card simulator in
// process with a camera scene, its card handed to the motion-control manager
// with the status poll running (so KMotionManager's currentX and currentY
// follow the motors), and the scene's cameras handed to the camera stand-in:
// device i of the stand-in (MVS, GigE) draws scene camera i at the motors'
// positions whenever a frame is asked for. Camera 0 starts as 1280 x 960 at
// 200 pixels per mm on motors 1 and 2, centred on the stage reference; the
// motors arrive at once unless a test slows them.

#include "SceneCameras.h"
#include "tests/motion/CardFixture.h"
#include "tests/support/VarnokTest.h"

#include "motion/CMotionControlManager.h"
#include "motion/KMotionManager.h"
#include "tools/camsim/CamSimEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QThread>
#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

class SceneFixture : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        ASSERT_TRUE(open(record(0)));
        manager->setCard(&card);
        manager->setCurPlatNo(1);
        for (int motor = 1; motor <= 8; ++motor)
            sim->setIVariable(motor * 100 + 24, 1e7);
        ASSERT_TRUE(setCamera(0, CardSimSceneCamera()));
        poll = std::thread([this] {
            while (!stopPolling) {
                manager->pollCycle();
                QThread::msleep(pollMs);
            }
        });
    }
    void TearDown() override
    {
        stopPolling = true;
        if (poll.joinable())
            poll.join();
        unhandSceneCameras();
        manager->setCard(nullptr);
        CardFixture::TearDown();
    }

    // Puts a camera into the scene and hands the scene's cameras to the stand-in.
    bool setCamera(int index, const CardSimSceneCamera &camera)
    {
        if (!sim->setSceneCamera(index, camera))
            return false;
        handCameras();
        return true;
    }
    // The stand-in's devices 0 up to the last scene camera, each sized as its
    // camera and drawn by it.
    void handCameras() { handSceneCameras(*sim.operator->()); }
    // Loads a scene file (the simulated machine's: tools/simprofile/scene)
    // and hands its cameras to the stand-in.
    bool loadSceneFile(const QString &file)
    {
        QString error;
        if (!sim->loadScene(file, &error)) {
            ADD_FAILURE() << file.toStdString() << ": " << error.toStdString();
            return false;
        }
        handCameras();
        return true;
    }
    bool addMark(const CardSimSceneMark &mark) { return sim->addSceneMark(mark); }

    // The picture the stand-in serves for a device now, at its full size.
    QImage served(int device)
    {
        const CamSimDevice d = CamSimEngine::instance()->devices().value(device);
        return CamSimEngine::instance()->frameImage(device, ++frame, d.width, d.height);
    }

    // Moves a motor to a position in mm (1000 counts per unit) through the
    // card client, waits until it stands and the status poll has seen it.
    bool moveTo(int motor, double mm)
    {
        QString reply;
        card.GetResponseText(QStringLiteral("#%1j=%2").arg(motor).arg(std::llround(mm * 1000.0)), reply);
        return waitStill(motor) && (motor > 2 || waitFor([&] { return std::fabs(axisMM(motor) - mm) < 1e-6; }));
    }
    // Stands both platform motors at (x, y) mm and waits until the poll shows it.
    bool standAt(double x, double y) { return moveTo(1, x) && moveTo(2, y); }
    // KMotionManager's copy of the platform position.
    static double axisMM(int motor)
    {
        KMotionManager *m = KMotionManager::instance();
        return motor == 1 ? m->currentX() : m->currentY();
    }

    // Pumps this thread's events until the condition holds (bounded).
    static bool waitFor(const std::function<bool()> &condition, qint64 ms = kHangBoundMs)
    {
        QElapsedTimer t;
        t.start();
        while (!condition()) {
            if (t.elapsed() > ms)
                return false;
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
        return true;
    }

    static constexpr int pollMs = 10;
    CMotionControlManager *manager = CMotionControlManager::instance();
    std::thread poll;
    std::atomic<bool> stopPolling{false};
    quint64 frame = 0;
};

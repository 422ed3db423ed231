#pragma once

// The card simulator's scene cameras handed to the camera stand-in: devices 0
// up to the last scene camera, each sized as its camera and drawn by it at
// the motors' positions whenever a frame is asked for; an index without a
// scene camera serves the counter picture. unhandSceneCameras gives the
// stand-in its own configuration back.

#include "tools/camsim/CamSimEngine.h"
#include "tools/cardsim/CardSimEngine.h"

#include <QList>

inline void handSceneCameras(CardSimEngine &sim)
{
    QList<CamSimDevice> devices;
    for (int i = 0; i < CardSimScene::cameraCount; ++i) {
        if (!sim.scene()->hasCamera(i))
            continue;
        while (devices.size() <= i) {
            CamSimDevice d;
            d.modelName = QStringLiteral("CardSim-Camera-%1").arg(devices.size());
            d.serialNumber = QStringLiteral("CSC00%1").arg(devices.size());
            d.counter = true;
            devices << d;
        }
        const CardSimSceneCamera camera = sim.scene()->camera(i);
        devices[i].width = camera.width;
        devices[i].height = camera.height;
        devices[i].counter = false;
    }
    CamSimEngine *cameras = CamSimEngine::instance();
    cameras->setConfiguration(devices);
    for (int i = 0; i < CardSimScene::cameraCount; ++i)
        cameras->setFrameProvider(i, sim.scene()->hasCamera(i) ? sim.cameraFrameProvider(i)
                                                               : CamSimEngine::FrameProvider());
}

inline void unhandSceneCameras()
{
    CamSimEngine *cameras = CamSimEngine::instance();
    for (int i = 0; i < CardSimScene::cameraCount; ++i)
        cameras->setFrameProvider(i, {});
    cameras->useEnvironmentConfiguration();
}

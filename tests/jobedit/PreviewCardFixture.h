#pragma once

// The program's motion-control manager on platform 1, its card a driver
// connected to an in-process card simulator whose moves arrive at once, and
// the camera 10, 5 mm from cut head 1 and -20, 30 mm from head 2 (or
// platform 2). The simulator's log starts empty.

#include "machineparams/CameraSettingParameter.h"
#include "motion/CMotionControlManager.h"
#include "tests/motion/CardFixture.h"

// The camera offsets of the fixture, for a fixture that opens its card itself.
inline void setPreviewCameraOffsets()
{
    CameraSettingParameter *camera = CameraSettingParameter::instance();
    camera->setOBSC_X(10);
    camera->setOBSC_Y(5);
    camera->setOBSC_X2(-20);
    camera->setOBSC_Y2(30);
}

class PreviewCardFixture : public CardFixture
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
        sim->clearLog();
        setPreviewCameraOffsets();
    }
    void TearDown() override
    {
        manager->setCurPlatNo(1);
        manager->setCard(nullptr);
        CardFixture::TearDown();
    }

    CMotionControlManager *manager = CMotionControlManager::instance();
};

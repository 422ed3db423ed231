#pragma once

#include "vision/KVisionView.h"

#include <opencv2/core.hpp>

// The vision view as the program starts it (its live task idle), camera 0 of
// the scene on the stand-in's MVS layer, the own circle search for 0.5 mm
// discs at 200 pixels per mm.
inline void prepareCircleView(KVisionView *view)
{
    view->setRefreshIndex(2);
    view->init();
    view->setTestImage(cv::Mat());
    view->setGammaValue(1.0);
    view->setMirrorX(false);
    view->setMirrorY(false);
    view->setAngle(0);
    view->setCameraIndex(0);
    view->setImgWidth(1280);
    view->setImgHeight(960);
    view->setPixelsPerMM(200);
    view->setRangeW(1);
    view->setRangeH(1);
    view->setTolerance(10);
    view->setByHexsight(false);
    view->setTypeIndex(0);
    view->setCmRadius(0.25);
    view->setEnableThreePoinToCircle(false);
    view->setIsAutoMarkLoc(false);
}

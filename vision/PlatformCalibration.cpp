#include "vision/PlatformCalibration.h"

PlatformCalibration::PlatformCalibration(QObject *parent) : QThread(parent) {}

PlatformCalibration *PlatformCalibration::instance()
{
    static PlatformCalibration calibration;
    return &calibration;
}

/*
 * Holds the process-wide eight-row point table and keeps it in step with the signals of
 * PlatformCalibration, while the row handling itself lies in CalibPointTableModel.
 */
#include "app/PlatformCaliModel.h"

#include "vision/PlatformCalibration.h"

PlatformCaliModel::PlatformCaliModel(QObject *parent) : CalibPointTableModel(8, parent) {}

PlatformCaliModel *PlatformCaliModel::instance()
{
    static PlatformCaliModel model;
    return &model;
}

void PlatformCaliModel::setTableData(int idx, const QVariant &value, int role)
{
    setField(idx, value, role);
}

void PlatformCaliModel::connectSignals()
{
    PlatformCalibration *calibration = PlatformCalibration::instance();
    // onInit, onAppend and onClear are inherited, as this class declares onSetData alone; queued
    // delivery makes the table change in the thread it lives in.
    connect(calibration, &PlatformCalibration::initTableData, this, &PlatformCaliModel::onInit, Qt::QueuedConnection);
    connect(calibration, &PlatformCalibration::showTableData, this, &PlatformCaliModel::onAppend, Qt::QueuedConnection);
    connect(calibration, &PlatformCalibration::clearTableData, this, &PlatformCaliModel::onClear, Qt::QueuedConnection);
    connect(calibration, &PlatformCalibration::setTableData, this, &PlatformCaliModel::onSetData, Qt::QueuedConnection);
}

void PlatformCaliModel::onSetData(int index, const QString &str, int role)
{
    setTableData(index, str, role);
}

/*
 * Keeps the calibration's point table in step with CGalvoCalib, whose signals fill, extend, clear
 * and edit it. Only the editing of a single field is added here; the other slots come from
 * CalibPointTableModel.
 */
#include "app/GalvoCalibTableModel.h"

#include "vision/CGalvoCalib.h"

GalvoCalibTableModel::GalvoCalibTableModel(QObject *parent) : CalibPointTableModel(6, parent) {}

GalvoCalibTableModel *GalvoCalibTableModel::instance()
{
    static GalvoCalibTableModel model;
    return &model;
}

void GalvoCalibTableModel::setGalvoTableData(int idx, const QVariant &value, int role)
{
    setField(idx, value, role);
}

// Call once: repeated connections would run each slot twice. Queued delivery keeps the row changes
// on the model's thread wherever the signal was emitted.
void GalvoCalibTableModel::connectSignals()
{
    CGalvoCalib *calib = CGalvoCalib::instance();
    connect(calib, &CGalvoCalib::initTableData, this, &GalvoCalibTableModel::onInit, Qt::QueuedConnection);
    connect(calib, &CGalvoCalib::showTableData, this, &GalvoCalibTableModel::onAppend, Qt::QueuedConnection);
    connect(calib, &CGalvoCalib::clearTableData, this, &GalvoCalibTableModel::onClear, Qt::QueuedConnection);
    connect(calib, &CGalvoCalib::setTableData, this, &GalvoCalibTableModel::onSetData, Qt::QueuedConnection);
}

void GalvoCalibTableModel::onSetData(int index, const QString &str, int role)
{
    setGalvoTableData(index, str, role);
}

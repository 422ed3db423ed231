/*
 * Keeps one process-wide list of rows, each a text and a colour, and fills it from the signals of
 * PlatformCalibration; the private slots hand over to the same methods that QML can call, so both
 * ways of changing a row end in TextRowListModel.
 */
#include "app/PlatCaliListModel.h"

#include "vision/PlatformCalibration.h"

PlatCaliListModel::PlatCaliListModel(QObject *parent) : TextRowListModel({"strInfo", "strColor"}, parent) {}

PlatCaliListModel *PlatCaliListModel::instance()
{
    static PlatCaliListModel model;
    return &model;
}

void PlatCaliListModel::append(const QString &strInfo, const QString &color)
{
    appendRow({strInfo, color});
}

void PlatCaliListModel::setListData(int idx, const QVariant &value, int role)
{
    setField(idx, value, role);
}

void PlatCaliListModel::removeAt(int index)
{
    removeRowAt(index);
}

void PlatCaliListModel::connectSignals()
{
    // Queued connections run each slot from the event loop of this model's thread, so the rows
    // change there even when the calibration emits from another thread.
    PlatformCalibration *calibration = PlatformCalibration::instance();
    connect(calibration, &PlatformCalibration::showStrInfo, this, &PlatCaliListModel::onAppend, Qt::QueuedConnection);
    connect(calibration, &PlatformCalibration::clearStrInfo, this, &PlatCaliListModel::onClear, Qt::QueuedConnection);
    connect(calibration, &PlatformCalibration::setListData, this, &PlatCaliListModel::onSetData, Qt::QueuedConnection);
}

void PlatCaliListModel::onAppend(const QString &strInfo, const QString &color)
{
    append(strInfo, color);
}

void PlatCaliListModel::onClear()
{
    clear();
}

void PlatCaliListModel::onSetData(int index, const QString &str, int role)
{
    setListData(index, str, role);
}

void PlatCaliListModel::onRemoveAt(int index)
{
    removeAt(index);
}

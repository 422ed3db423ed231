/*
 * Shows the calibration's messages as list rows of text, colour and status word. The signals of
 * CGalvoCalib arrive through queued connections and end in the row functions inherited from
 * TextRowListModel. connectSignals() has to run once before any message appears.
 */
#include "app/GalvoCalibListModel.h"

#include "vision/CGalvoCalib.h"

GalvoCalibListModel::GalvoCalibListModel(QObject *parent)
    : TextRowListModel({"strInfo", "strColor", "strStart"}, parent)
{
}

GalvoCalibListModel *GalvoCalibListModel::instance()
{
    static GalvoCalibListModel model;
    return &model;
}

void GalvoCalibListModel::append(const QString &strInfo, const QString &color, const QString &start)
{
    // The values stand in the order of the field names given to the constructor.
    appendRow({strInfo, color, start});
}

void GalvoCalibListModel::setGalvoListData(int idx, const QVariant &value, int role)
{
    setField(idx, value, role);
}

void GalvoCalibListModel::removeAt(int index)
{
    removeRowAt(index);
}

// Queued, so each change runs later in the event loop of the model's thread, even when the signal
// is emitted from another one. A second call would connect everything twice and each message would
// appear as two rows.
void GalvoCalibListModel::connectSignals()
{
    CGalvoCalib *calib = CGalvoCalib::instance();
    connect(calib, &CGalvoCalib::showStrInfo, this, &GalvoCalibListModel::onAppend, Qt::QueuedConnection);
    connect(calib, &CGalvoCalib::clearStrInfo, this, &GalvoCalibListModel::onClear, Qt::QueuedConnection);
    connect(calib, &CGalvoCalib::setListData, this, &GalvoCalibListModel::onSetData, Qt::QueuedConnection);
    connect(calib, &CGalvoCalib::removeStrInfo, this, &GalvoCalibListModel::removeAt, Qt::QueuedConnection);
}

void GalvoCalibListModel::onAppend(const QString &strInfo, const QString &color, const QString &start)
{
    append(strInfo, color, start);
}

void GalvoCalibListModel::onClear()
{
    clear();
}

void GalvoCalibListModel::onSetData(int index, const QString &str, int role)
{
    setGalvoListData(index, str, role);
}

void GalvoCalibListModel::onRemoveAt(int index)
{
    removeAt(index);
}

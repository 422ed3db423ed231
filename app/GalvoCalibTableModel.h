#pragma once

#include "app/CalibPointTableModel.h"

// Point table of the galvo calibration dialog (QML "tableViewModel"), fed by
// CGalvoCalib; six placeholder rows.
class GalvoCalibTableModel : public CalibPointTableModel
{
    Q_OBJECT

public:
    explicit GalvoCalibTableModel(QObject *parent = nullptr);
    static GalvoCalibTableModel *instance();
    static QString contextName() { return QStringLiteral("tableViewModel"); }

    Q_INVOKABLE void setGalvoTableData(int idx, const QVariant &value, int role = Qt::EditRole);
    void connectSignals();

private slots:
    void onSetData(int index, const QString &str, int role);
};

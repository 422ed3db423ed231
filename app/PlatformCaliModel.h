#pragma once

#include "app/CalibPointTableModel.h"

// Point table of the platform calibration dialog (QML "platformCaliModel"),
// fed by PlatformCalibration; eight placeholder rows.
class PlatformCaliModel : public CalibPointTableModel
{
    Q_OBJECT

public:
    explicit PlatformCaliModel(QObject *parent = nullptr);
    static PlatformCaliModel *instance();
    static QString contextName() { return QStringLiteral("platformCaliModel"); }

    Q_INVOKABLE void setTableData(int idx, const QVariant &value, int role = Qt::EditRole);
    void connectSignals();

private slots:
    void onSetData(int index, const QString &str, int role);
};

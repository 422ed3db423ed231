#pragma once

#include "app/TextRowListModel.h"

// Message list of the platform calibration dialog (QML "platCaliListModel"):
// a text in a colour, fed by PlatformCalibration.
class PlatCaliListModel : public TextRowListModel
{
    Q_OBJECT

public:
    explicit PlatCaliListModel(QObject *parent = nullptr);
    static PlatCaliListModel *instance();
    static QString contextName() { return QStringLiteral("platCaliListModel"); }

    Q_INVOKABLE void append(const QString &strInfo, const QString &color);
    Q_INVOKABLE void setListData(int idx, const QVariant &value, int role = Qt::EditRole);
    Q_INVOKABLE void removeAt(int index);
    // The producer's status text has no field here and is dropped.
    void connectSignals();

private slots:
    void onAppend(const QString &strInfo, const QString &color);
    void onClear();
    void onSetData(int index, const QString &str, int role);
    void onRemoveAt(int index);
};

#pragma once

#include "app/TextRowListModel.h"

// Message list of the galvo calibration dialog (QML "listViewModel"): a text
// in a colour and a status word, fed by CGalvoCalib.
class GalvoCalibListModel : public TextRowListModel
{
    Q_OBJECT

public:
    explicit GalvoCalibListModel(QObject *parent = nullptr);
    static GalvoCalibListModel *instance();
    static QString contextName() { return QStringLiteral("listViewModel"); }

    Q_INVOKABLE void append(const QString &strInfo, const QString &color, const QString &start);
    Q_INVOKABLE void setGalvoListData(int idx, const QVariant &value, int role = Qt::EditRole);
    Q_INVOKABLE void removeAt(int index);
    void connectSignals();

private slots:
    void onAppend(const QString &strInfo, const QString &color, const QString &start = QString());
    void onClear();
    void onSetData(int index, const QString &str, int role);
    void onRemoveAt(int index);
};

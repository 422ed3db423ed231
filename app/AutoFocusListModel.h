#pragma once

#include "app/TextRowListModel.h"

// Message list of the focus dialog (QML "autoFocusListModel"): a text in a
// colour and a status word, fed by CAutoFocus.
class AutoFocusListModel : public TextRowListModel
{
    Q_OBJECT

public:
    explicit AutoFocusListModel(QObject *parent = nullptr);
    static AutoFocusListModel *instance();
    static QString contextName() { return QStringLiteral("autoFocusListModel"); }

    // Stores the text, the colour and an empty status.
    Q_INVOKABLE void append(const QString &strInfo, const QString &color);
    Q_INVOKABLE void setAutoFocusData(int idx, const QVariant &value, int role = Qt::EditRole);
    void connectSignals();

private slots:
    void onAppend(const QString &strInfo, const QString &color);
    void onClear();
    void onSetData(int index, const QString &str, int role);
};

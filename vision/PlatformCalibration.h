#pragma once

#include <QString>
#include <QThread>

// Platform calibration (QML "platformCalibration"): measures the stage's real
// positions over a grid of points with the camera. So far it carries the
// signals that feed the dialog's message list and point table.
class PlatformCalibration : public QThread
{
    Q_OBJECT

public:
    explicit PlatformCalibration(QObject *parent = nullptr);
    static PlatformCalibration *instance();

signals:
    // Message list: append (the status text is not shown), change one field, clear.
    void showStrInfo(QString strInfo, QString color, QString start = QString());
    void setListData(int index, QString str, int role);
    void clearStrInfo();
    // Point table: append a row, change one field (259 actual, 260 offset,
    // 261 colour), clear, refill with placeholder rows.
    void showTableData(QString No, QString theory, QString actual, QString offset);
    void setTableData(int index, QString str, int role);
    void clearTableData();
    void initTableData();
};

#pragma once

#include <QString>
#include <QThread>

// Automatic laser focus (QML "autoFocus"): marks one test pattern per Z height
// so the operator can pick the sharpest. So far it carries the lines it sends
// to the focus dialog's message list.
class CAutoFocus : public QThread
{
    Q_OBJECT

public:
    explicit CAutoFocus(QObject *parent = nullptr);
    static CAutoFocus *instance();

signals:
    // Message list lines: append, clear all, change one field (role 257 text,
    // 258 colour, 259 status such as "[OK]").
    void showInfo(QString strInfo, QString color);
    void clearInfo();
    void setData(int index, QString strInfo, int role);
};

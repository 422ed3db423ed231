#pragma once

#include <QObject>
#include <QString>

// The user interface's notification channel as the layers below the canvas
// reach it. The program re-emits each signal as the canvas's own
// (KDrawingView::notifyMessage, notifyWarning, notifyUpdate) at start-up, so
// the main window shows them as it shows the canvas's.
class KNotifyChannel : public QObject
{
    Q_OBJECT

public:
    explicit KNotifyChannel(QObject *parent = nullptr);
    static KNotifyChannel *instance();

signals:
    void notifyMessage(const QString &text);
    // level 1 for warnings, 0 for a warning without a dialog.
    void notifyWarning(const QString &text, int level);
    // A repaint request.
    void notifyUpdate();
};

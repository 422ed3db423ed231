#pragma once

#include <QQuickPaintedItem>
#include <QString>

// The canvas of the main window and the notification channel of the whole
// system: editor feedback, log messages, warnings and "the drawing changed"
// all travel through its signals to the main window's bottom panel and views.
class KDrawingView : public QQuickPaintedItem
{
    Q_OBJECT

public:
    explicit KDrawingView(QQuickItem *parent = nullptr);
    static KDrawingView *instance();

    void paint(QPainter *painter) override;

signals:
    // One line of editor feedback ("取消", "完成" ...).
    void notifyDrawInfo(const QString &text);
    // The text of an information log message.
    void notifyMessage(const QString &text);
    // A warning for the operator: level 1 from the log handler, 0 from direct callers.
    void notifyWarning(const QString &text, int level);
    // Warning, critical and fatal log texts for the QML views.
    void notifyQmlWarning(const QString &text);
    // The current document or the view changed: repaint.
    void notifyUpdate();
};

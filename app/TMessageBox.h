#pragma once

#include <QMessageBox>
#include <QObject>
#include <QSharedPointer>
#include <QString>

// Modal message boxes that any thread may ask for: the box shows on the GUI
// thread while the caller waits in a local event loop (so the caller's own
// queued events still arrive) until the operator has closed it. With a
// KInteraction message handler installed (tests) the handler answers at once
// on the calling thread.
class TMessageBox : public QObject
{
    Q_OBJECT

public:
    // buttons: 0x14000 "是"/"否", 0x580000 "取消"/"重试"/"忽略", any other "是"/"否"
    // (information and warning always show the one button "确定").
    TMessageBox(const QString &title, const QString &text, int buttons = 0);

    static void information(const QString &title, const QString &text);
    static void warning(const QString &title, const QString &text);

public slots:
    void onInformation();
    void onWarning();

private:
    // Shows the box through the handler or on the GUI thread; the index of the
    // pressed button, -1 when the box was closed otherwise.
    static int ask(const QString &title, const QString &text, int buttons, const char *slot,
                   QMessageBox::Icon icon);
    int showModal(QMessageBox::Icon icon, const QStringList &buttonTexts);

    QString m_title;
    QString m_text;
    int m_buttons = 0;
    QSharedPointer<int> m_result;
};

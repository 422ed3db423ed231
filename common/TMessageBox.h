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
    // Button codes: 0x14000 "是"/"否", 0x580000 "取消"/"重试"/"忽略", any other
    // "是"/"否". information and warning always show the one button "确定".
    static constexpr int YesNo = 0x14000;
    static constexpr int CancelRetryIgnore = 0x580000;

    TMessageBox(const QString &title, const QString &text);
    TMessageBox(const QString &title, const QString &text, int buttons);

    // Waiting forms; the box's title stays empty. critical and
    // warningWithButtons return the index of the pressed button (-1 when no
    // box could be shown). Once the application's event loop has returned
    // they show nothing: the text is logged as a warning and they return -1.
    static void information(const QString &title, const QString &text);
    static void warning(const QString &title, const QString &text);
    static int critical(const QString &title, const QString &text, int buttons);
    static int warningWithButtons(const QString &title, const QString &text, int buttons);

    // Non-waiting forms, on an object made with new: the box is queued on the
    // GUI thread, the call returns at once and the object deletes itself
    // after the box.
    void postInformation();
    void postWarning(bool withButtons);
    void postCritical();

    // Whether the application's event loop has returned (its aboutToQuit).
    static bool eventLoopEnded();

public slots:
    void onInformation();
    void onWarning();
    void onCritical();
    void onWarning2();

private:
    enum Form { InformationBox, WarningBox, CriticalBox, WarningWithButtonsBox };
    static int wait(const QString &title, const QString &text, int buttons, Form form);
    void post(Form form);
    void queue(Form form);
    int ask(Form form) const;
    void finish(int index);

    QString m_title;
    QString m_text;
    int m_buttons = 0;
    QSharedPointer<int> m_result;
};

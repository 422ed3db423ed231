#pragma once

#include <QMessageBox>
#include <QString>

// The program's plain message boxes, for every layer: non-modal ones with the
// one button "确定" that leave at most one box on screen (each new one
// replaces and deletes the previous; a timed one accepts itself after its
// time), and modal ones on the GUI thread. The QML "messageBox" object hands
// its boxes here too, so both share the one box on screen. Every box goes
// through KInteraction, so tests script them.
class KNotice
{
public:
    // Non-modal, on the GUI thread (a call from a worker is handed over);
    // ms > 0 closes the box after that time.
    static void information(const QString &text, int ms = 0);
    static void warning(const QString &text, int ms = 0);
    static void show(QMessageBox::Icon icon, const QString &text, int ms);

    // Modal warning with the one button "确定"; returns when it is closed.
    static void modalWarning(const QString &text);
    // Modal question with "是" and "否" under the given title; true for "是".
    static bool askYesNo(const QString &title, const QString &text);

    // The current non-modal box, or null.
    static QMessageBox *currentBox();
    // Deletes the current box. The program's exit calls it while the
    // application object still exists: a shown box deleted after it crashes.
    static void releaseCurrentBox();
};

// The picture tests of one run share an X server whose pointer no test moves:
// it rests where the server put it (the screen's centre), and every window
// mapped or unmapped over that spot by a parallel test sends the windows
// below it enter and leave events there. A view takes such an enter as a
// hover at that spot (the canvas's mouse marker jumps to it, a button under
// it lights up) at any moment of a test. This filter drops the window
// system's enter and leave events of every window, so views see only the
// pointer the tests drive; crossings a test sends itself pass.
#pragma once

#include <QObject>

class StrayPointerFilter : public QObject
{
public:
    using QObject::QObject;

    // Installs one filter on the application (once per process).
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

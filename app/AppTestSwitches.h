#pragma once

#include "common/KInteraction.h"

#include <QString>

class QWindow;

// Switches for running the whole program under a script, read once at start
// and inactive unless set:
//   VARNOK_TEST_BOX_ANSWERS  every message box is answered at once and its
//       text printed to standard error as "BOX: <text>". The answer is the
//       box's first button, or for a text named in the switch
//       ("<text>=<button>;<text>=<button>", the button a standard button's
//       name such as "No" or a button caption) that button; a text ending
//       in '*' names every box whose text begins with the rest.
//   VARNOK_TEST_BOX_HOLD_MS  with the box switch: each answer is given that
//       many milliseconds after the text is printed, as an operator would.
//   VARNOK_TEST_EXIT_AFTER_MS  the main window is closed through its ordinary
//       close that many milliseconds after it exists.
class AppTestSwitches
{
public:
    // Reads both switches and installs the box handler when asked for.
    static void install();

    // The answer the box switch with this value gives to a request.
    static QMessageBox::StandardButton answer(const QString &switchValue, const KInteraction::MessageRequest &request);

    // Arms the exit switch on the main window (nothing when unset).
    static void armExit(QWindow *window);
};

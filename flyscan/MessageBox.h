#pragma once

// The library's warning and information boxes. A process that can show boxes
// defines
//     extern "C" int OrvFlyScan2DMessageBox(const char *text, const char *title, int icon);
// which the library finds at run time and calls on the calling thread; it
// returns when the operator closed the box. Without it the box goes to
// standard error as "[<title>] <text>" and the operation goes on.

namespace NS_ORV_OFS2 {

enum EMessageIcon
{
    ICON_INFORMATION = 0,
    ICON_WARNING = 1
};

int MessageBox(const char *text, const char *title, int icon);

} // namespace NS_ORV_OFS2

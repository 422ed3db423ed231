// The program's message boxes for the flying-scan library, which looks this
// function up in the running program and calls it on the thread that raised
// the box. It is compiled into the program itself (not into an archive the
// linker may leave out) and exported from it.

#include "common/TMessageBox.h"

#include <QString>

extern "C" __attribute__((visibility("default"))) int OrvFlyScan2DMessageBox(const char *text, const char *title,
                                                                             int icon)
{
    const QString body = QString::fromUtf8(text ? text : "");
    const QString heading = QString::fromUtf8(title ? title : "");
    // Both wait on the calling thread until the operator has closed the box.
    if (icon == 1)
        TMessageBox::warning(heading, body);
    else
        TMessageBox::information(heading, body);
    return 1;
}

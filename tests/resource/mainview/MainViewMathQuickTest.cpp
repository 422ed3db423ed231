// Runs the QML test cases of the canvas view's arithmetic beside this file.
#include <QtQuickTest/quicktest.h>

QUICK_TEST_MAIN(mainviewmath)

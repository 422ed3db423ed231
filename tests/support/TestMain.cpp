// Test main of every test binary: private folders for this process, a
// QApplication (offscreen unless the binary paints through Xvfb), and dialog
// handlers that never block.

#include "common/KInteraction.h"
#include "tests/support/PrivateFolders.h"
#include "tests/support/StrayPointerFilter.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string makeRoot()
{
    return PrivateFolders::makeRoot("varnok-test");
}

// Has to run before QApplication is built and before any test, since rootDir() and workDir() read
// VARNOK_TEST_ROOT and relative paths resolve against the folder entered here. A failed chdir is
// only reported, and the run goes on.
void isolate(const std::string &root)
{
    PrivateFolders::use(root);
    QDir().mkpath(QString::fromStdString(root + "/work"));
    setenv("VARNOK_TEST_ROOT", root.c_str(), 1);
    if (chdir((root + "/work").c_str()) != 0)
        std::perror("chdir");
}

bool listingOnly(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--gtest_list_tests")
            return true;
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (listingOnly(argc, argv))
        return RUN_ALL_TESTS(); // discovery: no folders, no application, no windows

    const std::string root = makeRoot();
    isolate(root);

#ifdef VARNOK_TEST_DISPLAY
    // An empty DISPLAY counts as none, so the binary falls back to offscreen rather than asking
    // xcb for a screen it cannot open.
    const bool haveDisplay = qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsEmpty("DISPLAY");
    // A value the caller set wins, even an empty one.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", haveDisplay ? "xcb" : "offscreen", 1);
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        setenv("QT_QUICK_BACKEND", "software", 1);
    if (!qEnvironmentVariableIsSet("FONTCONFIG_FILE"))
        setenv("FONTCONFIG_FILE", VARNOK_TEST_FONTS_CONF, 1);
#else
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
#endif

    // The platform plugin is chosen while this is built, so the defaults above must be in place by
    // now.
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Brontix"));
    QCoreApplication::setApplicationName(QStringLiteral("VarnokTest"));
#ifdef VARNOK_TEST_DISPLAY
    // Asks which platform was really loaded, so a caller who forces offscreen gets no filter.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        StrayPointerFilter::install();
#endif

    // A box or dialog that a test did not script answers at once.
    KInteraction::setMessageHandler([](const KInteraction::MessageRequest &r) {
        // A box without a default button is cancelled. ScriptedDialogs lays its own handlers over
        // these three and puts them back when it ends.
        return r.defaultButton != QMessageBox::NoButton ? r.defaultButton : QMessageBox::Cancel;
    });
    KInteraction::setFileHandler([](const KInteraction::FileRequest &) { return QStringList(); });
    KInteraction::setTextHandler([](const KInteraction::TextRequest &) { return QString(); });

    const int rc = RUN_ALL_TESTS();
    // Any value of the variable, even an empty one, keeps the folders for inspection.
    if (!qEnvironmentVariableIsSet("VARNOK_KEEP_TEST_DIRS"))
        QDir(QString::fromStdString(root)).removeRecursively();
    return rc;
}

// Test main of every test binary: private folders for this process, a
// QApplication (offscreen unless the binary paints through Xvfb), and dialog
// handlers that never block.

#include "common/KInteraction.h"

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
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/varnok-test-XXXXXX";
    if (!mkdtemp(&pattern[0])) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    return pattern;
}

void isolate(const std::string &root)
{
    const QString r = QString::fromStdString(root);
    const char *dirs[] = {"home", "home/.config", "home/.local/share", "home/.cache", "runtime", "locks", "serial", "work", "app"};
    for (const char *d : dirs)
        QDir().mkpath(r + QLatin1Char('/') + QLatin1String(d));
    QFile::setPermissions(r + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setenv("VARNOK_TEST_ROOT", root.c_str(), 1);
    setenv("HOME", (root + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/home/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/home/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root + "/home/.cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
    // No session bus: without an address the accessibility bridge of xcb has
    // libdbus fork an autolaunch helper, and a fork of a threaded test can
    // hang the child and with it the GUI thread. A path that is not there
    // fails at once.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + root + "/runtime/no-session-bus").c_str(), 1);
    setenv("VARNOK_LOCK_DIR", (root + "/locks").c_str(), 1);
    setenv("VARNOK_SERIAL_DIR", (root + "/serial").c_str(), 1);
    setenv("VARNOK_APP_DIR", (root + "/app").c_str(), 1);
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
    const bool haveDisplay = qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsEmpty("DISPLAY");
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

    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Brontix"));
    QCoreApplication::setApplicationName(QStringLiteral("VarnokTest"));

    // A box or dialog that a test did not script answers at once.
    KInteraction::setMessageHandler([](const KInteraction::MessageRequest &r) {
        return r.defaultButton != QMessageBox::NoButton ? r.defaultButton : QMessageBox::Cancel;
    });
    KInteraction::setFileHandler([](const KInteraction::FileRequest &) { return QStringList(); });
    KInteraction::setTextHandler([](const KInteraction::TextRequest &) { return QString(); });

    const int rc = RUN_ALL_TESTS();
    if (!qEnvironmentVariableIsSet("VARNOK_KEEP_TEST_DIRS"))
        QDir(QString::fromStdString(root)).removeRecursively();
    return rc;
}

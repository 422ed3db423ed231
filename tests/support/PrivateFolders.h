#pragma once

// Private folders for a test or benchmark process: the program's stores,
// settings, locks, serial links and logs go below a fresh temporary folder,
// never into the user's.

#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace PrivateFolders {

// A new folder named prefix-XXXXXX in TMPDIR (else /tmp); exits when none can be made.
inline std::string makeRoot(const char *prefix)
{
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    if (!mkdtemp(&pattern[0])) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    return pattern;
}

// The folders below root and the environment that points the program at them.
inline void use(const std::string &root)
{
    const QString r = QString::fromStdString(root);
    for (const char *d : {"home/.config", "home/.local/share", "home/.cache", "runtime", "locks", "serial", "app"})
        QDir().mkpath(r + QLatin1Char('/') + QLatin1String(d));
    QFile::setPermissions(r + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setenv("HOME", (root + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/home/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/home/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root + "/home/.cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
    // No session bus: without an address the accessibility bridge of xcb has
    // libdbus fork an autolaunch helper, and a fork of a threaded process can
    // hang the child and with it the GUI thread. A path that is not there
    // fails at once.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + root + "/runtime/no-session-bus").c_str(), 1);
    setenv("VARNOK_LOCK_DIR", (root + "/locks").c_str(), 1);
    setenv("VARNOK_SERIAL_DIR", (root + "/serial").c_str(), 1);
    setenv("VARNOK_APP_DIR", (root + "/app").c_str(), 1);
}

} // namespace PrivateFolders

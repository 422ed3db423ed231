// libFuzzer target: a Gerber file read and turned into entities.
#include "documents/GerberFileInterface.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <unistd.h>

static void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The initializer runs once, on the first input, so later runs reuse the path; the process id
    // keeps parallel fuzzers off each other's file.
    static const QString path = [] {
        qInstallMessageHandler(quiet);
        std::freopen("/dev/null", "w", stdout); // "unit: inch"
        return QStringLiteral("/tmp/varnok-fuzz-gerber-%1.gbr").arg(getpid());
    }();
    QFile file(path);
    // Truncating stops a longer earlier input from leaving its tail behind this one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    // Flushes the buffered bytes before readFile opens the same path by name.
    file.close();
    GerberFileInterface gerber;
    if (gerber.readFile(path))
        gerber.toEntities();
    return 0;
}

// libFuzzer target: an Excellon drill file read and turned into entities.
#include "documents/DrillImport.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <unistd.h>

// Each input is written to a temporary file, since the reader takes a path, and is converted to
// entities only if the read succeeds.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Runs once per process; the process id keeps parallel fuzzers from overwriting each other's
    // file.
    static const QString path = [] {
        std::freopen("/dev/null", "w", stdout); // the hole limit's note
        return QStringLiteral("/tmp/varnok-fuzz-drill-%1.drl").arg(getpid());
    }();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    // Starts null because the delete below also runs after a failed read.
    KDrillData *drill = nullptr;
    if (readDrillFile(drill, path, false, KDrillFormat()))
        drillToEntities(drill);
    delete drill;
    return 0;
}

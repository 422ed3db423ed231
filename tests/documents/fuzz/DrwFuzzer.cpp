// libFuzzer target: a DXF file read by the DXF/DWG reading layer into the
// receiver, and its model space converted to entities.
#include "documents/KDrwInterface.h"
#include "documents/dxDataContainer.h"
#include "documents/drw/libdxfrw.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

static void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

static QByteArray inputPath;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    qInstallMessageHandler(quiet);
    inputPath = QFile::encodeName(QDir::tempPath() + QStringLiteral("/fuzz-drw-%1.dxf").arg(getpid()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        QFile file(QFile::decodeName(inputPath));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    dxDataContainer container;
    KDrwInterface receiver;
    receiver.setExpansionLimit(20000); // keeps each run short; the limit itself is tested
    if (receiver.fileImport(inputPath.constData(), &container))
        receiver.toEntities();
    return 0;
}

// libFuzzer target: a plotter file read into a document; each entity it gave
// is flattened once.
#include "documents/KDocument.h"
#include "documents/KPltImport.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

static void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString path = [] {
        qInstallMessageHandler(quiet); // 8-bit PE notes
        return QStringLiteral("/tmp/varnok-fuzz-plt-%1.plt").arg(getpid());
    }();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    KDocument document;
    KPltImport(&document).importFile(path);
    for (const KEntityHandle &entity : document.allEntities())
        entity->toPoints(0.01);
    return 0;
}

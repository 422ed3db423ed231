// libFuzzer target: an Illustrator file read into a document; each entity it
// gave is flattened once.
#include "documents/KAiImport.h"
#include "documents/KDocument.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString path = [] {
        std::freopen("/dev/null", "w", stdout); // "unsupported AI file"
        return QStringLiteral("/tmp/varnok-fuzz-ai-%1.ai").arg(getpid());
    }();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    KDocument document;
    KAiImport(&document).importFile(path);
    for (const KEntityHandle &entity : document.allEntities())
        entity->toPoints(0.01);
    return 0;
}

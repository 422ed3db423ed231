// libFuzzer target: a DXF file read through dxflib into the importer, and what
// it collected committed to a document.
#include "documents/KDocument.h"
#include "documents/KDxfImport.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

static void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Texts are laid out with Qt's fonts.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    qInstallMessageHandler(quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    KDocument document;
    KDxfImport import(&document);
    import.setExpansionLimit(20000); // keeps each run short; the limit itself is tested
    import.readContent(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    import.commitEntities();
    return 0;
}

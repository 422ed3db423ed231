// libFuzzer target: SHX font loading of every file kind and the stroke
// programs of every glyph the input defines.
#include "entities/text/KShxFont.h"
#include "entities/text/ShxGlyphPath.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

// Drops Qt's log output, which would otherwise be printed for malformed fonts on run after run.
static void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The static initializer installs the handler on the first input only; the comma expression
    // supplies the true.
    static bool installed = (qInstallMessageHandler(quiet), true);
    (void)installed;
    KShxFont font;
    // Input is capped at 1 MiB, which also keeps the size within int.
    font.loadData(QByteArray(reinterpret_cast<const char *>(data), int(qMin<size_t>(size, 1 << 20))));
    // Counts defined glyphs, not codes tried, so gaps cost nothing.
    int budget = 64;
    for (int code = 1; code < 256 && budget > 0; ++code) {
        if (font.glyph(quint16(code))) {
            font.strokeProgram(quint16(code), 1.5f, -2.0f, 1.0f, 1.0f);
            --budget;
        }
    }
    for (quint16 code : {quint16(300), quint16(0xD0D6), quint16(0x4E2D), quint16(8709)})
        font.strokeProgram(code, 0, 0, 2.0f, 0.5f);
    shxGlyphPath(QStringLiteral("A"), &font);
    shxGlyphPath(QStringLiteral("中"), &font);
    return 0;
}

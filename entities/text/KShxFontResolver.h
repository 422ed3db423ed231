#pragma once
// Where SHX font files are found: the folder "font" beside the program, or the
// folder set for tests. Only bare file names resolve, and only inside it.
#include <QString>

class KShxFontResolver
{
public:
    // The font folder: set by setFontFolder() or $VARNOK_FONT_DIR, else
    // "<program folder>/font".
    static QString fontFolder();
    // An empty folder returns to the default.
    static void setFontFolder(const QString &folder);

    // The path of the font file fontName inside the folder; empty when the name
    // is not a bare file name or no such file exists. When the exact name is
    // absent a file whose name differs only in case is taken (font names come
    // from drawings made on systems whose file names ignore case).
    static QString resolve(const QString &folder, const QString &fontName);
    static QString resolve(const QString &fontName);

    static bool isBareFileName(const QString &fontName);
};

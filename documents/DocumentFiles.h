#pragma once

#include <QString>

class KDocument;

// The reader and writer chosen by a file's name, case ignored: ".dxf" first,
// then ".dwg", the job suffixes, ".ai", the plotter suffixes (".plt", ".hpgl",
// ".hpg", ".plo"), the Gerber and the drill suffixes. Every entity read goes through document->addEntity. Names that no
// reader or writer takes give false.
bool readDocumentFile(KDocument *document, const QString &path);
bool writeDocumentFile(KDocument *document, const QString &path);

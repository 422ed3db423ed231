#pragma once

#include <QString>

class KDocument;

// The reader and writer chosen by a file's name, case ignored: ".dxf" first,
// then ".dwg", the job suffixes, ".ai", ".plt", the Gerber and the drill
// suffixes. Every entity read goes through document->addEntity. Names that no
// reader or writer takes give false. note, when given, gets what a drawing
// held that nothing draws ("已忽略：…"; empty when nothing).
bool readDocumentFile(KDocument *document, const QString &path, QString *note = nullptr);
bool writeDocumentFile(KDocument *document, const QString &path);

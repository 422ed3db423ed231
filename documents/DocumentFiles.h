#pragma once

#include <QString>

#include <functional>
#include <vector>

class KDocument;

// What a read leaves for the thread that opened the file once the drawing is
// taken: settings the file carries, messages about what was assumed.
using KReadFollowUps = std::vector<std::function<void()>>;

// The reader and writer chosen by a file's name, case ignored: ".dxf" first,
// then ".dwg", the job suffixes, ".ai", the plotter suffixes (".plt", ".hpgl",
// ".hpg", ".plo"), the Gerber and the drill suffixes. Every entity read goes
// through document->addEntity. Names that no reader or writer takes give false.
// note, when given, gets what a drawing held that nothing draws ("已忽略：…";
// empty when nothing). With followUps the read touches nothing beyond the
// document and may run on a worker; the caller runs what it gets afterwards.
bool readDocumentFile(KDocument *document, const QString &path, QString *note = nullptr,
                      KReadFollowUps *followUps = nullptr);
bool writeDocumentFile(KDocument *document, const QString &path);

// Whether the name ends in suffix (".vks"), case ignored.
bool hasFileSuffix(const QString &path, const char *suffix);

// The open dialog's filter: the caller's own filter with the kinds that the
// open dispatch also reads (DWG, Gerber, drill and text files recognised by
// their content) added to its first group ("All files ...") and as groups of
// their own. Each suffix is listed in lower and in upper case: native dialogs
// compare names with case, and PCB programs write both.
QString withImportFilters(const QString &filter);

/*
 * Formats the document and leaves the replacing, and its result, to writeWholeFile().
 */
#include "common/JsonFileWrite.h"

#include "common/WholeFileWrite.h"

bool writeJsonFile(const QString &path, const QJsonDocument &document)
{
    return writeWholeFile(path, document.toJson(QJsonDocument::Indented));
}

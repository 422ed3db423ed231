#pragma once

#include <QJsonDocument>
#include <QString>

// Replaces the file with the document as indented JSON text, only after the
// whole text was written (writeWholeFile): a failed or interrupted write
// leaves the old file as it was. False when the file was not replaced.
bool writeJsonFile(const QString &path, const QJsonDocument &document);

#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file at path with bytes through a temporary file beside it:
// a write that fails midway (full disk, size limit) leaves the old file as it
// was. False when anything was not written.
bool writeWholeFile(const QString &path, const QByteArray &bytes);

#pragma once

#include <QByteArray>
#include <QString>

// The version texts our shared libraries carry in place of a Windows version
// resource: an ELF note of owner "Varnok" whose description holds
// NUL-separated "Key=Value" texts (UTF-8). The file is read, never loaded.
class ElfVersionNote
{
public:
    // The value of key in the file's note; empty for a missing or unreadable
    // file, a file without the note, or any offset or size that does not fit
    // the file.
    static QString read(const QString &path, const QString &key);
    // The same over the bytes of a file.
    static QString read(const QByteArray &file, const QString &key);
};

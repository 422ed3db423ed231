#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;
class QSqlQuery;

// The CSV files of the log and production exports: UTF-8 with a byte-order
// mark, a "No." column numbering the rows from 1, a comma after every field
// and CR LF line ends. A field holding a comma, a double quote or a line
// break is quoted with its quotes doubled; every other field stands as it is.
// A field that begins with '=', '+', '-', '@', a tab or a carriage return is
// written with a leading "'", so a spreadsheet shows it as text, not as a
// formula.
class CsvTableWriter
{
public:
    static QByteArray field(const QString &text);
    static QByteArray headerLine(const QStringList &headers);

    // Writes the mark, the header line and one line per row the executed
    // query still yields; false when the device refused a write or the query
    // stopped on an error.
    static bool write(QIODevice &out, const QStringList &headers, QSqlQuery &rows);
};

/*
 * Turns the rows of an executed SQL query into CSV bytes and sends them to a device in chunks.
 * Each cell passes through field(), which first defuses a formula start and then quotes if needed.
 * Lines gather in one buffer that goes out at 64 KiB and once more at the end, so memory does not
 * grow with the row count. After a failure the device may already hold earlier chunks.
 */
#include "app/CsvTableWriter.h"

#include <QIODevice>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace {

const char kLineEnd[] = "\r\n";
constexpr int kChunkBytes = 1 << 16;

bool needsQuotes(const QString &text)
{
    for (const QChar c : text)
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            return true;
    return false;
}

bool flushChunk(QIODevice &out, QByteArray &chunk)
{
    // A short write counts as a failure too, not only the -1 of an error.
    const bool ok = out.write(chunk) == chunk.size();
    chunk.clear();
    return ok;
}

// A spreadsheet takes a cell that begins so for a formula (a file name
// "=HYPERLINK(...)" taken from a drawing would run as one).
bool looksLikeFormula(const QString &text)
{
    if (text.isEmpty())
        return false;
    const QChar c = text.at(0);
    return c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('@')
        || c == QLatin1Char('\t') || c == QLatin1Char('\r');
}

} // namespace

QByteArray CsvTableWriter::field(const QString &value)
{
    // The apostrophe goes in before the quoting, so it lands inside the quotes: =a,"b" becomes
    // "'=a,""b""". Negative numbers get it as well: -5 is written as '-5.
    const QString text = looksLikeFormula(value) ? QLatin1Char('\'') + value : value;
    if (!needsQuotes(text))
        return text.toUtf8();
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return '"' + quoted.toUtf8() + '"';
}

QByteArray CsvTableWriter::headerLine(const QStringList &headers)
{
    QByteArray line = "No.,";
    for (const QString &header : headers)
        line += field(header) + ',';
    return line + kLineEnd;
}

bool CsvTableWriter::write(QIODevice &out, const QStringList &headers, QSqlQuery &rows)
{
    QByteArray chunk = "\xEF\xBB\xBF" + headerLine(headers);
    chunk.reserve(kChunkBytes + 4096);
    const int columns = rows.record().count();
    qint64 number = 0;
    while (rows.next()) {
        chunk += QByteArray::number(++number) + ',';
        for (int i = 0; i < columns; ++i)
            chunk += field(rows.value(i).toString()) + ',';
        chunk += kLineEnd;
        if (chunk.size() >= kChunkBytes && !flushChunk(out, chunk))
            return false;
    }
    // next() returns false both after the last row and on an error; only lastError() tells them
    // apart.
    if (rows.lastError().isValid())
        return false;
    return flushChunk(out, chunk);
}

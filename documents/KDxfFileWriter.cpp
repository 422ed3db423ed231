/*
 * Writes DXF groups to a QIODevice in place of dxflib's own file stream. The typed methods turn a
 * value into text and pass it to group(), which collects it in m_buffer until a block is full and
 * writeBuffer() hands it over. The destructor writes nothing, so flush() must be called last; it
 * also reports whether any write has failed.
 */
#include "documents/KDxfFileWriter.h"

#include "common/CLocaleFormat.h"

#include <QIODevice>

#include <cstring>

namespace {

// Groups are gathered and handed to the device in blocks of this size.
constexpr int BlockSize = 64 * 1024;

} // namespace

// An empty name makes dxflib's own stream fail to open: nothing is created.
KDxfFileWriter::KDxfFileWriter(QIODevice *device, DL_Codes::version version)
    : DL_WriterA("", version)
    , m_device(device)
{
    m_buffer.reserve(BlockSize + 256);
}

KDxfFileWriter::~KDxfFileWriter() = default;

bool KDxfFileWriter::flush()
{
    writeBuffer();
    return !m_failed;
}

std::string KDxfFileWriter::realText(double value)
{
    std::string text = formatC("%.16f", value);
    const size_t dot = text.find('.');
    if (dot == std::string::npos)
        return text;
    // At least one decimal stays: 2.5 gives "2.5" and 3 gives "3.0". Text without a point, such as
    // an infinity, was returned above.
    size_t end = dot + 2;
    for (size_t i = dot + 1; i < text.size(); ++i) {
        if (text[i] != '0')
            end = i + 1;
    }
    if (end < text.size())
        text.resize(end);
    return text;
}

void KDxfFileWriter::dxfReal(int gc, double value) const
{
    const std::string text = realText(value);
    group(gc, text.data(), text.size());
}

void KDxfFileWriter::dxfInt(int gc, int value) const
{
    const QByteArray text = QByteArray::number(value);
    group(gc, text.constData(), size_t(text.size()));
}

void KDxfFileWriter::dxfHex(int gc, int value) const
{
    const std::string text = formatC("%X", unsigned(value));
    group(gc, text.data(), text.size());
}

void KDxfFileWriter::dxfString(int gc, const char *value) const
{
    // A null pointer writes no group at all, while an empty string writes the code and an empty
    // value line.
    if (value)
        group(gc, value, std::strlen(value));
}

void KDxfFileWriter::dxfString(int gc, const std::string &value) const
{
    group(gc, value.data(), value.size());
}

// One group: the code right-aligned in three columns, then the value, each on its own line.
void KDxfFileWriter::group(int gc, const char *value, size_t length) const
{
    if (m_failed)
        return;
    // Code 0 becomes "  0" and 62 becomes " 62"; codes from 100 on fill the columns themselves.
    if (gc >= 0 && gc < 10)
        m_buffer.append("  ");
    else if (gc >= 0 && gc < 100)
        m_buffer.append(' ');
    m_buffer.append(QByteArray::number(gc));
    m_buffer.append('\n');
    m_buffer.append(value, int(length));
    m_buffer.append('\n');
    if (m_buffer.size() >= BlockSize)
        writeBuffer();
}

void KDxfFileWriter::writeBuffer() const
{
    if (m_failed || m_buffer.isEmpty())
        return;
    // A short write counts as failure. The flag is never reset, so later groups are discarded.
    if (!m_device || m_device->write(m_buffer) != m_buffer.size())
        m_failed = true;
    m_buffer.clear();
}

/*
 * Reads a drawing in two stages: KDwgConverter writes a temporary DXF, then dxfRW feeds it to the
 * receiver, and the skipped records of both are combined.
 */
#include "documents/drw/libdwgr.h"

#include "documents/KDwgConverter.h"
#include "documents/drw/libdxfrw.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

dwgR::dwgR(const char *name) : m_fileName(name ? name : "")
{
}

dwgR::~dwgR() = default;

bool dwgR::read(DRW_Interface *interface_, bool ext)
{
    m_version = DRW::UNKNOWNV;
    m_error = DRW::BAD_NONE;
    const QString path = QFile::decodeName(QByteArray::fromStdString(m_fileName));
    // Removed with its contents when read returns, so the DXF must be fully read before then.
    QTemporaryDir dir;
    if (!interface_ || !QFile::exists(path) || !dir.isValid()) {
        m_error = DRW::BAD_OPEN;
        return false;
    }
    const QString dxf = dir.filePath(QStringLiteral("drawing.dxf"));
    const KDwgConverter::Result result = KDwgConverter::convert(path, dxf);
    // Taken before the success check, so a failed conversion still reports its version and error.
    m_version = DRW::Version(result.version);
    m_error = DRW::error(result.error);
    if (!result.ok)
        return false;
    // What the converter could not read past (the objects section) is not drawn.
    dxfRW reader(QFile::encodeName(dxf).constData());
    reader.setDebug(m_debug);
    if (!reader.read(interface_, ext)) {
        m_error = reader.getError();
        return false;
    }
    // Assignment replaces the earlier list, so the converter's losses must be added afterwards.
    m_skipped = reader.skipped();
    for (const auto &lost : result.dropped)
        m_skipped.add(lost.first, lost.second);
    return true;
}

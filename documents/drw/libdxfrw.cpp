/*
 * Wraps DrwDxfReader for one file name and keeps its version, error and skipped records for the
 * getters.
 */
#include "documents/drw/libdxfrw.h"

#include "documents/drw/DrwDxfReader.h"

#include <QFile>

dxfRW::dxfRW(const char *name) : m_fileName(name ? name : "")
{
}

dxfRW::~dxfRW() = default;

bool dxfRW::read(DRW_Interface *interface_, bool ext)
{
    m_version = DRW::UNKNOWNV;
    m_error = DRW::BAD_NONE;
    if (!interface_) {
        m_error = DRW::BAD_OPEN;
        return false;
    }
    DrwDxfReader reader(interface_, ext);
    bool opened = false;
    const bool ok = reader.readFile(QFile::decodeName(QByteArray::fromStdString(m_fileName)), &opened);
    // Separates a file that would not open from one that failed while being read, which still
    // passes on its details below.
    if (!opened) {
        m_error = DRW::BAD_OPEN;
        return false;
    }
    m_version = reader.version();
    m_error = reader.error();
    m_skipped = reader.skipped();
    return ok;
}

#pragma once

// Reads a DWG drawing into a DRW_Interface: the drawing is converted to DXF
// by the DWG converter (libdxfrw compiled to WebAssembly, run by Node.js)
// and that DXF is read as any other.

#include "documents/KSkippedRecords.h"
#include "documents/drw/drw_base.h"

#include <string>

class DRW_Interface;

class dwgR
{
public:
    explicit dwgR(const char *name);
    ~dwgR();
    dwgR(const dwgR &) = delete;
    dwgR &operator=(const dwgR &) = delete;

    void setDebug(DRW::DebugLevel level) { m_debug = level; }
    bool read(DRW_Interface *interface_, bool ext);
    DRW::Version getVersion() const { return m_version; }
    DRW::error getError() const { return m_error; }
    // What the drawing held that nothing draws.
    const KSkippedRecords &skipped() const { return m_skipped; }

private:
    std::string m_fileName;
    DRW::DebugLevel m_debug = DRW::None;
    DRW::Version m_version = DRW::UNKNOWNV;
    DRW::error m_error = DRW::BAD_NONE;
    KSkippedRecords m_skipped;
};

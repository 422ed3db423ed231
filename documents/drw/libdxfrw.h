#pragma once

// Reads a DXF drawing into a DRW_Interface.

#include "documents/KSkippedRecords.h"
#include "documents/drw/drw_base.h"

#include <string>

class DRW_Interface;

class dxfRW
{
public:
    explicit dxfRW(const char *name);
    ~dxfRW();
    dxfRW(const dxfRW &) = delete;
    dxfRW &operator=(const dxfRW &) = delete;

    void setDebug(DRW::DebugLevel level) { m_debug = level; }
    // Reads the file; with ext the entities come with their extrusion
    // applied, as 2-D world geometry. False with getError() set on failure.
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

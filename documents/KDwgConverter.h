#pragma once

#include <QString>

// Runs the DWG converter (tools/dwg2dxf: libdxfrw compiled to WebAssembly,
// run by Node.js) on one drawing. The program is started with an argument
// list, never through a shell: `node` (or $VARNOK_NODE) with the script
// ($VARNOK_DWG2DXF, else the one of the source tree). After the time-out
// (120 s, or $VARNOK_DWG2DXF_TIMEOUT_MS) the converter is killed.
class KDwgConverter
{
public:
    struct Result
    {
        bool ok = false;
        // libdxfrw's version and error numbers from the converter's report.
        int version = 0;
        int error = 0;
        // Why the conversion failed, for the log; empty on success.
        QString message;
    };

    static Result convert(const QString &dwgPath, const QString &dxfPath);

    static QString nodeProgram();
    static QString scriptPath();
    static int timeoutMs();
};

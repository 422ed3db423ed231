#pragma once

#include <QString>

#include <string>
#include <utility>
#include <vector>

// Runs the DWG converter (tools/dwg2dxf: libdxfrw compiled to WebAssembly,
// run by Node.js) on one drawing. The program is started with an argument
// list, never through a shell: `node` (or $VARNOK_NODE) with the script
// ($VARNOK_DWG2DXF, else the one of the source tree). The caller's event
// loop keeps running while it works (a nested loop), the canvas's progress
// bar (KLongReadProgress) shows it, and closing the bar or cancel() stops
// it. After the bound that fits the file's size ($VARNOK_DWG2DXF_TIMEOUT_MS
// overrides it) the converter is killed: a damaged drawing on which it spins
// fails within seconds.
class KDwgConverter
{
public:
    struct Result
    {
        bool ok = false;
        bool cancelled = false;
        // libdxfrw's version and error numbers from the converter's report.
        int version = 0;
        int error = 0;
        // Model-space entities the converter could not write, by DXF kind.
        std::vector<std::pair<std::string, int>> dropped;
        // Why the conversion failed, for the log; empty on success.
        QString message;
    };

    static Result convert(const QString &dwgPath, const QString &dxfPath);
    // Stops the running conversion (it fails as cancelled); any thread.
    static void cancel();

    static QString nodeProgram();
    static QString scriptPath();
    // The time a drawing of that many bytes may take.
    static int timeoutMs(qint64 fileSize);
};

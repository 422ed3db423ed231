#pragma once

// Helpers of the DXF/DWG import tests through importDxfDwg.

#include "DxfTestSupport.h"

#include "documents/DxfDwgImport.h"

namespace DrwTest {

struct Import
{
    bool ok = false;
    QList<KEntityHandle> entities;
};

inline Import importPath(const QString &path)
{
    Import r;
    r.ok = importDxfDwg(path, r.entities);
    return r;
}

// Writes the DXF text into the work folder under the name and imports it.
inline Import importText(const QByteArray &content, const QString &name = QStringLiteral("drawing.dxf"))
{
    return importPath(VarnokTest::writeFile(name, content));
}

inline QString sampleFile(const QString &name)
{
    return VarnokTest::sharedDir() + QStringLiteral("/fixtures/cad/") + name;
}

} // namespace DrwTest

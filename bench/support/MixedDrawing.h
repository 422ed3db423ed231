#pragma once

// The benchmarks' mixed 100 000-entity drawing: 16 667 each of LINE, ARC,
// CIRCLE, LWPOLYLINE with bulges, SPLINE by fit points and short TEXT (or a
// POINT in place of each text), written by ezdxf into the temporary folder
// the first time it is asked for.

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>

#include <cstdio>

namespace MixedDrawing {

inline const char *const Generator = R"(
import ezdxf, random, sys
random.seed(138)
texts = sys.argv[2] == '1'
doc = ezdxf.new('R2010')
msp = doc.modelspace()
r = lambda a, b: round(random.uniform(a, b), 4)
for i in range(16667):
    x, y = r(0, 2000), r(0, 2000)
    msp.add_line((x, y), (x + r(1, 9), y + r(1, 9)))
    msp.add_arc((x, y), r(1, 5), r(0, 180), r(180, 360))
    msp.add_circle((x, y), r(1, 5))
    msp.add_lwpolyline([(x, y, 0, 0, 0.4), (x + 5, y, 0, 0, 0), (x + 5, y + 5, 0, 0, -0.3)], format='xyseb')
    msp.add_spline([(x, y), (x + 2, y + 3), (x + 5, y + 1), (x + 7, y + 4)])
    if texts:
        msp.add_text('T%d' % (i % 1000), dxfattribs={'height': 2.5, 'insert': (x, y)})
    else:
        msp.add_point((x, y))
doc.saveas(sys.argv[1])
)";

inline QString drawingPath(bool texts)
{
    const QString p = QDir::temp().filePath(texts ? QStringLiteral("varnok-bench-mixed-texts-1.dxf")
                                                  : QStringLiteral("varnok-bench-mixed-1.dxf"));
    if (!QFileInfo::exists(p)) {
        std::fprintf(stderr, "writing %s with ezdxf\n", qPrintable(p));
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"), QString::fromLatin1(Generator), p, texts ? "1" : "0"});
        python.waitForFinished(-1);
        std::fprintf(stderr, "%s", python.readAllStandardError().constData());
    }
    return p;
}

} // namespace MixedDrawing

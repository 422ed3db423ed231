#pragma once

// The drawing the window benchmark opens: n mixed entities, a fifth each of
// LINE, ARC, CIRCLE, LWPOLYLINE (three vertices, bulges) and short TEXT over
// 2000 x 2000 mm, written by ezdxf into the temporary folder the first time
// it is asked for.

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>

#include <cstdio>

namespace WindowDrawing {

inline const char *const Generator = R"(
import ezdxf, random, sys
random.seed(207)
n = int(sys.argv[2]) // 5
doc = ezdxf.new('R2010')
msp = doc.modelspace()
r = lambda a, b: round(random.uniform(a, b), 4)
for i in range(n):
    x, y = r(0, 2000), r(0, 2000)
    msp.add_line((x, y), (x + r(1, 9), y + r(1, 9)))
    msp.add_arc((x + 3, y), r(1, 5), r(0, 180), r(180, 360))
    msp.add_circle((x, y + 3), r(1, 5))
    msp.add_lwpolyline([(x, y, 0, 0, 0.4), (x + 5, y, 0, 0, 0), (x + 5, y + 5, 0, 0, -0.3)], format='xyseb')
    msp.add_text('T%d' % (i % 1000), dxfattribs={'height': 2.5, 'insert': (x + 1, y + 1)})
doc.saveas(sys.argv[1])
)";

inline QString drawingPath(int entities)
{
    const QString p = QDir::temp().filePath(QStringLiteral("varnok-bench-window-%1-1.dxf").arg(entities));
    if (!QFileInfo::exists(p)) {
        std::fprintf(stderr, "writing %s with ezdxf\n", qPrintable(p));
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"), QString::fromLatin1(Generator), p, QString::number(entities)});
        python.waitForFinished(-1);
        std::fprintf(stderr, "%s", python.readAllStandardError().constData());
    }
    return p;
}

} // namespace WindowDrawing

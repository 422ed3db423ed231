#pragma once

// The benchmarks' random drawing: lines, arcs, circles and 10-vertex bulged
// polylines over 2000 x 2000 mm, on layers 1 to 3, made the current document.

#include "documents/KDocumentManager.h"
#include "entities/KEntityArc.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPolyline.h"

#include <QString>
#include <cmath>
#include <random>

namespace RandomDrawing {

constexpr double kExtent = 2000;

inline KEntity *randomEntity(std::mt19937 &rng, int kind)
{
    std::uniform_real_distribution<double> pos(0, kExtent), size(0.5, 15), unit(0, 1), angle(0, 2 * M_PI);
    const double x = pos(rng), y = pos(rng);
    switch (kind) {
    case 0:
        return new KEntityLine(x, y, x + size(rng) * (unit(rng) - 0.5), y + size(rng) * (unit(rng) - 0.5));
    case 1:
        return new KEntityArc(x, y, size(rng) / 2, angle(rng), angle(rng));
    case 2:
        return new KEntityCircle(x, y, size(rng) / 2, 0, false);
    default: {
        QList<KPolylineVertex> v;
        for (int k = 0; k < 10; ++k)
            v.append({x + size(rng), y + size(rng), unit(rng) < 0.3 ? unit(rng) - 0.5 : 0});
        return new KEntityPolyline(v);
    }
    }
}

// Makes the manager's current document the one holding count entities,
// building it through addEntity the first time.
inline void use(int count)
{
    static int current = 0;
    if (current == count)
        return;
    KDocumentManager *manager = KDocumentManager::instance();
    manager->newDocument(QStringLiteral("bench %1").arg(count), true);
    std::mt19937 rng(count);
    for (int i = 0; i < count; ++i) {
        KEntity *e = randomEntity(rng, i % 4);
        e->setLayer(1 + i % 3);
        manager->addEntity(KEntityHandle(e));
    }
    current = count;
}

} // namespace RandomDrawing

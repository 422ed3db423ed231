// The path an entity keeps for painting, on real drawings: painting at any
// zoom leaves the processed paths, the user data and the edit count exactly as
// they were, and what is painted stays within half a pixel of the outline.

#include "DrwTestSupport.h"

#include "documents/DocumentFiles.h"
#include "documents/KDocument.h"
#include "entities/CutPathConversions.h"
#include "entities/EntityFlatten.h"
#include "tests/entities/TestViewPort.h"

#include <QImage>
#include <QPainter>

namespace {

struct Snapshot
{
    std::vector<KPathSegment> fine, coarse;
    QVariantMap userData;
    quint32 flags;
};

std::vector<KPathSegment> segmentsOf(const KCutPath &path)
{
    return std::vector<KPathSegment>(path.segments.begin(), path.segments.end());
}

Snapshot snapshot(const KEntity &e)
{
    return {segmentsOf(e.buildCutPath(0.001)), segmentsOf(e.buildCutPath(0.05)), e.userData(), e.flags()};
}

bool sameSegments(const std::vector<KPathSegment> &a, const std::vector<KPathSegment> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].flags != b[i].flags || std::memcmp(a[i].v, b[i].v, sizeof a[i].v) != 0)
            return false;
    }
    return true;
}

double distanceToPolyline(const QPointF &p, const std::vector<QPointF> &points)
{
    double best = points.empty() ? HUGE_VAL : std::hypot(p.x() - points[0].x(), p.y() - points[0].y());
    for (size_t i = 1; i < points.size(); ++i) {
        const QPointF a = points[i - 1], d = points[i] - a;
        const double length2 = QPointF::dotProduct(d, d);
        const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / length2, 0.0, 1.0) : 0.0;
        const QPointF q = a + t * d;
        best = std::min(best, std::hypot(p.x() - q.x(), p.y() - q.y()));
    }
    return best;
}

// Paints the leaves at the factor with the drawing's box at the origin.
void paintAt(const QList<KEntityHandle> &leaves, const QRectF &box, double factor)
{
    QImage image(400, 400, QImage::Format_RGB32);
    image.fill(Qt::black);
    const QPointF offset(-box.left() * factor, 400 + box.top() * factor);
    TestViewPort::instance()->setFactor(factor);
    TestViewPort::instance()->setOffset(offset);
    QPainter painter(&image);
    painter.setTransform(QTransform(factor, 0, 0, -factor, offset.x(), offset.y()));
    for (const KEntityHandle &e : leaves)
        e->paint(&painter);
}

} // namespace

TEST(PaintedPath, PaintingRealDrawingsLeavesTheirProcessingPathsAlone)
{
    VARNOK_REQUIRE_SHARED();
    const char *drawings[] = {"entities-2d_2000.dxf", "Ellipse_2007.dxf", "Text_2007.dxf", "Polyline_2007.dxf",
                              "Donut_2007.dxf",       "Arc_2007.dxf",     "Polygon_2007.dxf"};
    for (const char *name : drawings) {
        SCOPED_TRACE(name);
        KDocument document;
        ASSERT_TRUE(readDocumentFile(&document, DrwTest::sampleFile(QString::fromLatin1(name))));
        QList<KEntityHandle> leaves;
        QRectF box;
        for (const KEntityHandle &e : document.allEntities()) {
            leaves += flattenEntity(e);
            box |= e->boundingRect();
        }
        ASSERT_FALSE(leaves.isEmpty());
        std::vector<Snapshot> before;
        for (const KEntityHandle &e : leaves)
            before.push_back(snapshot(*e));

        // Fitted, then ever closer, then back out: the kept path is refined
        // as the view needs and stays within half a pixel of the outline.
        const double fit = 400 / std::max({box.width(), box.height(), 1e-3});
        for (const double zoom : {1.0, 30.0, 900.0, 1.0}) {
            const double factor = fit * zoom;
            // The pictures are the canvas's own: no edit that would have
            // the whole drawing walked again for its counts.
            const quint64 edits = KEntity::editCount();
            paintAt(leaves, box, factor);
            EXPECT_EQ(KEntity::editCount(), edits) << "zoom " << zoom;
            for (const KEntityHandle &e : leaves) {
                const std::vector<QPointF> exact = cutPathToPoints(e->buildCutPath(0.001), 0.001);
                const QVector<KPathSegment> &painted = e->paintPath(factor);
                const int step = std::max(1, painted.size() / 40);
                for (int k = 0; k < painted.size(); k += step) {
                    const KPathSegment &s = painted[k];
                    if (s.isArc())
                        continue;
                    const QPointF middle = (s.startPoint() + s.endPoint()) / 2;
                    ASSERT_LE(distanceToPolyline(middle, exact), 0.5 / factor + 0.001 + 1e-9)
                        << "type " << e->type() << " zoom " << zoom;
                }
            }
        }

        for (int i = 0; i < leaves.size(); ++i) {
            const Snapshot after = snapshot(*leaves[i]);
            EXPECT_TRUE(sameSegments(after.fine, before[size_t(i)].fine)) << "leaf " << i;
            EXPECT_TRUE(sameSegments(after.coarse, before[size_t(i)].coarse)) << "leaf " << i;
            EXPECT_EQ(after.userData, before[size_t(i)].userData) << "leaf " << i;
            EXPECT_EQ(after.flags, before[size_t(i)].flags) << "leaf " << i;
        }
        // The exact cached path is the processed one, whatever was painted.
        for (const KEntityHandle &e : leaves)
            EXPECT_TRUE(sameSegments(segmentsOf(e->cutPath()), segmentsOf(e->buildCutPath(0.001))));
    }
}

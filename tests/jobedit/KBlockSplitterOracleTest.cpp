// Splits of random plates and of sample drawings checked against Boost's
// clipping of the sampled input outlines, block by block.

#include "BlockTestSupport.h"

#include "documents/KDocument.h"
#include "documents/KDxfImport.h"
#include "entities/EntityFlatten.h"
#include "entities/KEntityGroup.h"
#include "jobedit/KBlockSplitter.h"
#include "tests/support/VarnokTest.h"

#include <boost/geometry.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <functional>
#include <map>

using namespace BlockTest;

namespace {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BLine = bg::model::linestring<BPoint>;
using BLines = bg::model::multi_linestring<BLine>;
using BBox = bg::model::box<BPoint>;

constexpr double kSampleTol = 0.0005;
constexpr double kJoinTol = 0.02;
constexpr double kBlock = 5;
constexpr double kMargin = 0.37;

BLine toLine(const std::vector<QPointF> &points)
{
    BLine line;
    for (const QPointF &p : points)
        line.push_back(BPoint(p.x(), p.y()));
    return line;
}

double clippedLength(const BLine &line, const BBox &box)
{
    if (line.size() < 2)
        return 0;
    BLines inside;
    bg::intersection(line, box, inside);
    return bg::length(inside);
}

BBox toBox(const QRectF &r)
{
    return BBox(BPoint(r.left(), r.top()), BPoint(r.right(), r.bottom()));
}

// Sampled outlines of the leaves of the entities.
std::vector<BLine> sampledOutlines(const QList<KEntityHandle> &entities)
{
    std::vector<BLine> out;
    for (const KEntityHandle &e : entities)
        for (const KEntityHandle &leaf : flattenEntity(e))
            out.push_back(toLine(leaf->toPoints(kSampleTol)));
    return out;
}

struct Snapshot
{
    KEntity *entity;
    quint32 flags;
    QVariantMap userData;
    QRectF box;
    std::vector<QPointF> points;
};

std::vector<Snapshot> snapshot(const QList<KEntityHandle> &entities)
{
    std::vector<Snapshot> out;
    for (const KEntityHandle &e : entities)
        out.push_back({e.data(), e->flags(), e->userData(), e->boundingRect(), e->toPoints(0.01)});
    return out;
}

void expectUnchanged(const QList<KEntityHandle> &entities, const std::vector<Snapshot> &before)
{
    ASSERT_EQ(std::size_t(entities.size()), before.size());
    for (std::size_t k = 0; k < before.size(); ++k) {
        const KEntityHandle &e = entities[int(k)];
        EXPECT_EQ(e.data(), before[k].entity);
        EXPECT_EQ(e->flags(), before[k].flags);
        EXPECT_EQ(e->userData(), before[k].userData);
        EXPECT_EQ(e->boundingRect(), before[k].box);
        EXPECT_EQ(e->toPoints(0.01), before[k].points);
    }
}

// The indexed distribution gives exactly the blocks of the plain walk;
// the number of entities taken whole.
int expectWalkAgrees(const KBlockSplitter &splitter, const KBlockGrid &g, const QList<KEntityHandle> &entities)
{
    KBlockGrid walked = emptyCopy(g), indexed = emptyCopy(g);
    QList<KEntityHandle> walkRest = entities, indexRest = entities;
    for (const KBlockRecordPtr &b : walked.blocks)
        splitter.takeWholeEntities(*b, walkRest);
    splitter.distributeWholeEntities(indexed, indexRest);
    EXPECT_EQ(walkRest, indexRest);
    int taken = 0;
    for (int k = 0; k < walked.blocks.size(); ++k) {
        const QList<KEntityHandle> &a = walked.blocks[k]->entities, &b = indexed.blocks[k]->entities;
        EXPECT_EQ(a.size(), b.size()) << "block " << k;
        for (int i = 0; i < std::min(a.size(), b.size()); ++i) {
            EXPECT_NE(a[i], b[i]);
            EXPECT_EQ(a[i]->type(), b[i]->type());
            EXPECT_EQ(a[i]->boundingRect(), b[i]->boundingRect());
        }
        taken += a.size();
    }
    return taken;
}

// Classification against a block keeps one of two records closer than
// 0.001, a sampled point next to a crossing or to the point before it, which
// shortens the outline by less than 0.002 each time. The sampled points of
// the input where that can happen in the block.
int mergedPoints(const std::vector<BLine> &input, const QRectF &r)
{
    const QRectF near = r.adjusted(-0.001, -0.001, 0.001, 0.001);
    int n = 0;
    for (const BLine &line : input) {
        for (std::size_t i = 0; i < line.size(); ++i) {
            const double x = line[i].x(), y = line[i].y();
            if (!near.contains(QPointF(x, y)))
                continue;
            const double border = std::min({std::fabs(x - r.left()), std::fabs(x - r.right()), std::fabs(y - r.top()),
                                             std::fabs(y - r.bottom())});
            if (border < 0.001 || (i > 0 && bg::distance(line[i], line[i - 1]) < 0.001))
                ++n;
        }
    }
    return n;
}

// Splits the entities into 5 mm blocks and checks every block's pieces,
// prolongations clipped off, against the input outlines clipped to it.
// Gives the number of entities taken whole.
int checkSplit(const QList<KEntityHandle> &entities)
{
    const std::vector<Snapshot> before = snapshot(entities);
    KBlockSplitter splitter(kBlock, kBlock, 0.02);
    splitter.setMargins(kMargin, kMargin, kMargin, kMargin);
    KBlockGrid g;
    EXPECT_TRUE(splitter.splitIntoBlocks(g, entities, kSampleTol, kJoinTol));
    EXPECT_GT(g.blocks.size(), 1);
    expectUnchanged(entities, before);

    const std::vector<BLine> input = sampledOutlines(entities);
    std::vector<BLines> pieces(std::size_t(g.blocks.size()));
    double total = 0;
    for (int k = 0; k < g.blocks.size(); ++k) {
        const QRectF r = g.blocks[k]->rect();
        const BBox box = toBox(r);
        double ours = 0, reference = 0;
        for (const KEntityHandle &e : g.blocks[k]->entities) {
            const BLine line = toLine(e->toPoints(kSampleTol));
            ours += clippedLength(line, box);
            pieces[std::size_t(k)].push_back(line);
        }
        for (const BLine &line : input)
            reference += clippedLength(line, box);
        EXPECT_NEAR(ours, reference, 1e-6 * std::max(reference, 1.0) + 0.002 * mergedPoints(input, r))
            << "block " << k;
        total += reference;
    }
    EXPECT_GT(total, 0);

    // Every sampled input point lies on a piece of a block holding it (the
    // classification merges points closer than 0.001 to a crossing).
    int lost = 0;
    for (const BLine &line : input) {
        for (const BPoint &p : line) {
            bool found = false;
            for (int k = 0; k < g.blocks.size() && !found; ++k) {
                const QRectF r = g.blocks[k]->rect();
                if (p.x() >= r.left() && p.x() <= r.right() && p.y() >= r.top() && p.y() <= r.bottom()
                    && !pieces[std::size_t(k)].empty())
                    found = bg::distance(p, pieces[std::size_t(k)]) < 0.0011;
            }
            lost += found ? 0 : 1;
        }
    }
    EXPECT_EQ(lost, 0);
    return expectWalkAgrees(splitter, g, entities);
}

class Plate
{
public:
    explicit Plate(unsigned seed) : m_random(seed) {}

    double uniform(double lo, double hi) { return lo + (hi - lo) * (double(m_random()) / 4294967296.0); }

    // Circles, open and closed polylines and a group over a 40 x 40 plate.
    // Joining moves an end by up to the join tolerance, which a comparison of
    // lengths does not allow for; so each outline lies on a layer of its own
    // (pieces of one outline meet exactly at their crossings), and the ends of
    // open polylines keep 0.1 from each other and from the borders of the
    // 5 mm grid (laid from -0.37).
    QList<KEntityHandle> make()
    {
        QList<KEntityHandle> out{square(0, 0, 0.05), square(39.95, 39.95, 0.05)};
        auto add = [&](const std::function<KEntityHandle()> &make) {
            KEntityHandle e;
            do
                e = make();
            while (!crossingsClear(e));
            out << e;
        };
        for (int i = 0; i < 26; ++i)
            add([&] { return circle(uniform(3, 37), uniform(3, 37), uniform(0.3, 3), m_layer); });
        for (int i = 0; i < 20; ++i) {
            add([&] {
                std::vector<QPointF> walk(1, QPointF(uniform(3, 37), uniform(3, 37)));
                const int n = 2 + int(uniform(0, 12));
                for (int k = 0; k < n; ++k) {
                    const double a = uniform(0, 2 * M_PI), d = uniform(0.5, 4);
                    walk.emplace_back(qBound(0.5, walk.back().x() + d * std::cos(a), 39.5),
                                      qBound(0.5, walk.back().y() + d * std::sin(a), 39.5));
                }
                return polyline(walk, m_layer);
            });
        }
        for (int i = 0; i < 15; ++i) {
            add([&] {
                const QPointF c(uniform(4, 36), uniform(4, 36));
                std::vector<double> angles;
                for (int k = 3 + int(uniform(0, 8)); k > 0; --k)
                    angles.push_back(uniform(0, 2 * M_PI));
                std::sort(angles.begin(), angles.end());
                std::vector<QPointF> ring;
                for (double a : angles) {
                    const double r = uniform(0.5, 4);
                    ring.emplace_back(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
                }
                ring.push_back(ring.front());
                return polyline(ring, m_layer);
            });
        }
        add([&] {
            const double x = uniform(5, 30), y = uniform(5, 30);
            return KEntityHandle(new KEntityGroup(
                {circle(x + 3.3, y + 3.1, 2.2, m_layer),
                 polyline({{x, y}, {x + 6, y + 7}, {x + 8, y + 1}, {x, y}}, m_layer)}));
        });
        out[5]->setUserValue("li", QVariantMap{{"t", 1}});
        out[6]->setUsrExt({{"EntType", "CutEnt"}});
        out[7]->setFlag(KEntity::Selected);
        return out;
    }

private:
    static double borderGap(double v)
    {
        const double u = std::fmod(v + kMargin, kBlock);
        return std::min(u, kBlock - u);
    }

    // Keeps an outline whose sampled points keep 0.002 from the grid lines
    // (classification merges points closer than 0.001 to a crossing), whose
    // crossings on one grid line keep 0.1 apart and away from the grid's
    // corners, and whose open ends keep 0.1 from the grid lines and from
    // other ends. Each kept outline takes the next layer.
    bool crossingsClear(const KEntityHandle &e)
    {
        QList<QPointF> ends;
        std::map<std::pair<int, long>, std::vector<double>> crossings; // (axis, line) -> places
        for (const KEntityHandle &leaf : flattenEntity(e)) {
            const std::vector<QPointF> p = leaf->toPoints(kSampleTol);
            for (const QPointF &q : p)
                if (borderGap(q.x()) < 0.002 || borderGap(q.y()) < 0.002)
                    return false;
            for (std::size_t i = 1; i < p.size(); ++i) {
                for (int axis = 0; axis < 2; ++axis) {
                    const double a0 = axis ? p[i - 1].y() : p[i - 1].x(), a1 = axis ? p[i].y() : p[i].x();
                    const double b0 = axis ? p[i - 1].x() : p[i - 1].y(), b1 = axis ? p[i].x() : p[i].y();
                    const long k0 = std::lround(std::floor((a0 + kMargin) / kBlock));
                    const long k1 = std::lround(std::floor((a1 + kMargin) / kBlock));
                    for (long line = std::min(k0, k1) + 1; line <= std::max(k0, k1); ++line) {
                        const double at = line * kBlock - kMargin;
                        const double place = b0 + (b1 - b0) * (at - a0) / (a1 - a0);
                        if (borderGap(place) < 0.1)
                            return false;
                        crossings[{axis, line}].push_back(place);
                    }
                }
            }
            if (!leaf->isClosed() && !p.empty())
                ends << p.front() << p.back();
        }
        for (auto &c : crossings) {
            std::sort(c.second.begin(), c.second.end());
            for (std::size_t i = 1; i < c.second.size(); ++i)
                if (c.second[i] - c.second[i - 1] < 0.1)
                    return false;
        }
        for (const QPointF &p : ends) {
            if (borderGap(p.x()) < 0.1 || borderGap(p.y()) < 0.1)
                return false;
            for (const QPointF &q : m_ends)
                if (QLineF(p, q).length() < 0.1)
                    return false;
        }
        m_ends += ends;
        m_layer = (m_layer + 1) % 64;
        return true;
    }

    std::mt19937 m_random;
    QList<QPointF> m_ends;
    int m_layer = 0;
};

} // namespace

TEST(KBlockSplitterOracle, RandomPlates)
{
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        const QList<KEntityHandle> plate = Plate(seed).make();
        const int whole = checkSplit(plate);
        EXPECT_GT(whole, 3);
        EXPECT_LT(whole, plate.size() - 10);
    }
}

TEST(KBlockSplitterOracle, SampleDrawings)
{
    VARNOK_REQUIRE_SHARED();
    for (const char *name : {"Polyline_2007.dxf", "Ellipse_2007.dxf", "entities-2d_2000.dxf"}) {
        SCOPED_TRACE(name);
        KDocument document;
        KDxfImport import(&document);
        ASSERT_TRUE(import.read(VarnokTest::sharedDir() + QStringLiteral("/fixtures/cad/") + QLatin1String(name)));
        import.commitEntities();
        const QList<KEntityHandle> entities = document.sortedEntities();
        ASSERT_FALSE(entities.isEmpty());
        checkSplit(entities);
    }
}


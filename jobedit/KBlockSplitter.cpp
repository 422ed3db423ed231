#include "jobedit/KBlockSplitter.h"

#include "entities/EntityFlatten.h"
#include "entities/KEntityPolyline.h"
#include "jobedit/KBlockLocator.h"

#include <QPolygonF>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <deque>

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using EndPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using EndValue = std::pair<EndPoint, quint32>; // piece index * 2, + 1 for its end

bool isFinite(double v)
{
    return std::isfinite(v);
}

bool finiteRect(const QRectF &r)
{
    return isFinite(r.x()) && isFinite(r.y()) && isFinite(r.width()) && isFinite(r.height());
}

// Whole rows or columns of size needed for extent: a quotient counts as its
// integer part when it exceeds it by at most 1e-6 (with a little slack for
// the rounding of the division, so that 2.000001 blocks are 2). NaN or
// infinity for extents that do not divide into a number.
double cellCount(double extent, double size)
{
    const double q = extent / size;
    const double n = std::floor(q);
    return q - n <= 1e-6 + 1e-12 ? n : n + 1;
}

// The union of the boxes of the entities, custom entities and boxes that are
// not finite left out. Unlike a union of QRectF, a point's empty box counts.
bool jobBox(const QList<KEntityHandle> &entities, QRectF &box)
{
    double x0 = DBL_MAX, y0 = DBL_MAX, x1 = -DBL_MAX, y1 = -DBL_MAX;
    bool any = false;
    for (const KEntityHandle &e : entities) {
        if (!e || e->type() == KEntity::Custom)
            continue;
        if (!isFinite(e->minX()) || !isFinite(e->minY()) || !isFinite(e->maxX()) || !isFinite(e->maxY()))
            continue;
        x0 = std::min(x0, e->minX());
        y0 = std::min(y0, e->minY());
        x1 = std::max(x1, e->maxX());
        y1 = std::max(y1, e->maxY());
        any = true;
    }
    box = any ? QRectF(QPointF(x0, y0), QPointF(x1, y1)) : QRectF(0, 0, 0, 0);
    return any;
}

// Edges included, also for boxes without width or height.
bool meets(const QRectF &a, const QRectF &b)
{
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom();
}

bool contains(const QRectF &a, const QRectF &b)
{
    return a.left() <= b.left() && b.right() <= a.right() && a.top() <= b.top() && b.bottom() <= a.bottom();
}

bool isClosedOutline(const std::vector<KClipPoint> &v)
{
    return v.size() >= 3 && std::hypot(v.front().x - v.back().x, v.front().y - v.back().y) < 0.001
        && v.front().tag == v.back().tag;
}

// A closed outline restarted at its first crossing: the first vertex is
// dropped and the new first repeated at the end. A first vertex that only
// lies close to the last one stays, so the outline keeps its shape.
void rotateToCrossing(std::vector<KClipPoint> &v)
{
    const auto c = std::find_if(v.begin() + 1, v.end() - 1, [](const KClipPoint &p) { return p.tag == 1; });
    if (v.front().tag == 1 || c == v.end() - 1)
        return;
    const bool same = v.front().x == v.back().x && v.front().y == v.back().y;
    std::vector<KClipPoint> r;
    r.reserve(v.size() + 1);
    r.insert(r.end(), c, v.end());
    r.insert(r.end(), same ? v.begin() + 1 : v.begin(), c + 1);
    v.swap(r);
}

const KEntityPolyline *asPolyline(const KEntityHandle &e)
{
    return e && e->type() == KEntity::Polyline ? static_cast<const KEntityPolyline *>(e.data()) : nullptr;
}

// A polyline without arcs (whose points are its vertices), else null.
const KEntityPolyline *straightPolyline(const KEntityHandle &e)
{
    const KEntityPolyline *p = asPolyline(e);
    if (!p || p->vertexList().isEmpty())
        return nullptr;
    for (const KPolylineVertex &v : p->vertexList()) {
        if (v.bulge != 0)
            return nullptr;
    }
    return p;
}

// The points a piece is cut along: a straight polyline's vertices, else its
// sampled points.
QPolygonF outlineOf(const KEntityHandle &piece, double tol)
{
    QPolygonF polygon;
    if (const KEntityPolyline *straight = straightPolyline(piece)) {
        // The pieces the core makes: their vertices are their points.
        polygon.reserve(straight->vertexCount());
        for (const KPolylineVertex &p : straight->vertexList())
            polygon.append(QPointF(p.x, p.y));
    } else {
        const std::vector<QPointF> points = piece->toPoints(tol);
        polygon = QPolygonF(QVector<QPointF>(points.begin(), points.end()));
    }
    return polygon;
}

} // namespace

KBlockSplitter::KBlockSplitter(double blockWidth, double blockHeight, double blockOverlap)
    : m_blockWidth(blockWidth), m_blockHeight(blockHeight), m_blockOverlap(blockOverlap)
{
}

void KBlockSplitter::setMargins(double top, double bottom, double left, double right)
{
    m_marginTop = top;
    m_marginBottom = bottom;
    m_marginLeft = left;
    m_marginRight = right;
}

bool KBlockSplitter::nearlyEqual(double a, double b)
{
    const double d = std::fabs(a - b);
    if (a == 0 || b == 0)
        return d <= 1e-12;
    return d <= 1e-12 * std::min(std::fabs(a), std::fabs(b));
}

bool KBlockSplitter::parametersValid() const
{
    return isFinite(m_blockWidth) && m_blockWidth > 0 && isFinite(m_blockHeight) && m_blockHeight > 0
        && isFinite(m_blockOverlap) && isFinite(m_marginTop) && isFinite(m_marginBottom) && isFinite(m_marginLeft)
        && isFinite(m_marginRight) && isFinite(m_bandX) && isFinite(m_bandY);
}

// --- entry points ---

bool KBlockSplitter::splitIntoBlocks(KBlockGrid &result, const QList<KEntityHandle> &entities, double sampleTol,
                                     double joinTol) const
{
    if (!parametersValid())
        return false;
    KBlockGrid grid;
    grid.blockWidth = m_blockWidth;
    grid.blockHeight = m_blockHeight;
    if (entities.isEmpty()) {
        result = grid;
        return true;
    }
    QRectF box;
    jobBox(entities, box);
    double left = box.left() - std::max(0.0, m_marginLeft);
    double right = box.right() + std::max(0.0, m_marginRight);
    double bottom = box.top() - std::max(0.0, m_marginBottom);
    double top = box.bottom() + std::max(0.0, m_marginTop);
    double w = right - left, h = top - bottom;
    // A flat job still gets a row (a column): a quarter block on either side.
    if (joinTol > h || cellCount(h, m_blockHeight) == 0) {
        bottom -= m_blockHeight * 0.25;
        top += m_blockHeight * 0.25;
        h = top - bottom;
    }
    if (joinTol > w || cellCount(w, m_blockWidth) == 0) {
        left -= m_blockWidth * 0.25;
        right += m_blockWidth * 0.25;
        w = right - left;
    }
    const double cols = cellCount(w, m_blockWidth);
    const double rows = cellCount(h, m_blockHeight);
    if (!(cols >= 1 && rows >= 1 && cols * rows <= maxBlocks))
        return false;
    if (m_centred) {
        left -= (cols * m_blockWidth - w) / 2;
        bottom -= (rows * m_blockHeight - h) / 2;
    }
    grid.rows = int(rows);
    grid.cols = int(cols);
    grid.blocks.reserve(grid.rows * grid.cols);
    for (int i = 1; i <= grid.rows; ++i) {
        for (int j = 1; j <= grid.cols; ++j)
            appendBlock(grid, m_blockWidth, m_blockHeight, left + (j - 1) * m_blockWidth + m_blockWidth / 2,
                        bottom + (i - 1) * m_blockHeight + m_blockHeight / 2, i, j);
    }
    fillGrid(grid, entities, sampleTol, joinTol);
    result = grid;
    return true;
}

bool KBlockSplitter::splitAlongLines(KBlockGrid &result, const QList<KEntityHandle> &entities,
                                     const QList<double> &xs, const QList<double> &ys, double sampleTol,
                                     double joinTol) const
{
    if (!parametersValid() || xs.size() < 2 || ys.size() < 2)
        return false;
    for (const QList<double> *lines : {&xs, &ys}) {
        for (int k = 0; k < lines->size(); ++k) {
            if (!isFinite(lines->at(k)) || (k > 0 && lines->at(k) < lines->at(k - 1)))
                return false;
        }
    }
    const double cols = xs.size() - 1, rows = ys.size() - 1;
    if (cols * rows > maxBlocks)
        return false;
    QRectF box;
    if (jobBox(entities, box)
        && (box.left() < xs.first() || box.right() > xs.last() || box.top() < ys.first() || box.bottom() > ys.last()))
        return false;

    KBlockGrid grid;
    grid.blockWidth = m_blockWidth;
    grid.blockHeight = m_blockHeight;
    grid.rows = int(rows);
    grid.cols = int(cols);
    grid.blocks.reserve(grid.rows * grid.cols);
    for (int i = 1; i <= grid.rows; ++i) {
        for (int j = 1; j <= grid.cols; ++j)
            appendBlock(grid, xs[j] - xs[j - 1], ys[i] - ys[i - 1], (xs[j - 1] + xs[j]) / 2, (ys[i - 1] + ys[i]) / 2,
                        i, j);
    }
    fillGrid(grid, entities, sampleTol, joinTol);
    result = grid;
    return true;
}

bool KBlockSplitter::splitPerEntity(KBlockGrid &result, const QList<KEntityHandle> &entities) const
{
    KBlockGrid grid;
    grid.blockWidth = m_blockWidth;
    grid.blockHeight = m_blockHeight;
    grid.rows = 1;
    for (const KEntityHandle &e : entities) {
        if (!e)
            continue;
        const QPointF c = e->boundingRect().center();
        appendBlock(grid, m_blockWidth, m_blockHeight, c.x(), c.y(), 1, grid.blocks.size() + 1);
        grid.blocks.last()->entities.append(e->clone());
    }
    grid.cols = grid.blocks.size();
    result = grid;
    return true;
}

void KBlockSplitter::appendBlock(KBlockGrid &grid, double width, double height, double centreX, double centreY,
                                 int row, int col)
{
    KBlockRecordPtr block(new KBlockRecord(width, height, centreX, centreY, row, col));
    block->frame = makeBlockFrame(centreX, centreY, width, height);
    grid.blocks.append(block);
}

void KBlockSplitter::fillGrid(KBlockGrid &grid, const QList<KEntityHandle> &entities, double sampleTol,
                              double joinTol) const
{
    QList<KEntityHandle> remaining;
    remaining.reserve(entities.size());
    for (const KEntityHandle &e : entities) {
        if (e)
            remaining.append(e);
    }
    distributeWholeEntities(grid, remaining);
    if (!remaining.isEmpty())
        cutAcrossBlocks(grid, toSampledPolylines(remaining, sampleTol), joinTol);
    joinByLayer(grid, joinTol);
}

// --- whole entities ---

KEntityHandle KBlockSplitter::makeBlockFrame(double centreX, double centreY, double width, double height)
{
    const double x0 = centreX - width / 2, x1 = centreX + width / 2;
    const double y0 = centreY - height / 2, y1 = centreY + height / 2;
    return KEntityHandle(new KEntityPolyline({{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}, {x0, y0, 0}}));
}

bool KBlockSplitter::takesWholeEntity(const QRectF &block, const QRectF &box) const
{
    // QRectF neither contains nor meets a rectangle without width or height:
    // a straight horizontal or vertical entity is given some.
    if (block.contains(box))
        return true;
    QRectF e = box;
    if (e.height() < 0.001)
        e.adjust(0, -0.01, 0, 0.01);
    if (e.width() < 0.001)
        e.adjust(-0.01, 0, 0.01, 0);
    const QRectF band = block.adjusted(-m_bandX, -m_bandY, m_bandX, m_bandY);
    return block.intersects(e) && band.contains(e) && block.contains(e.center());
}

void KBlockSplitter::takeWholeEntities(KBlockRecord &block, QList<KEntityHandle> &remaining) const
{
    const QRectF r = block.rect();
    QList<KEntityHandle> kept;
    kept.reserve(remaining.size());
    for (const KEntityHandle &e : qAsConst(remaining)) {
        if (takesWholeEntity(r, e->boundingRect()))
            block.entities.append(e->clone());
        else
            kept.append(e);
    }
    remaining.swap(kept);
}

void KBlockSplitter::distributeWholeEntities(KBlockGrid &grid, QList<KEntityHandle> &remaining) const
{
    const KBlockLocator locator(grid.blocks, grid.rows, grid.cols);
    QList<KEntityHandle> kept;
    std::vector<int> candidates;
    for (const KEntityHandle &e : qAsConst(remaining)) {
        const QRectF box = e->boundingRect();
        // Only blocks holding the box's centre can take the entity; a little
        // slack covers the rounding of the centre of a widened box.
        const QPointF c = box.center();
        const double slack = 1e-9 * (1 + std::max(std::fabs(c.x()), std::fabs(c.y())));
        bool taken = false;
        if (isFinite(c.x()) && isFinite(c.y())) {
            locator.blocksMeeting(c.x() - slack, c.y() - slack, c.x() + slack, c.y() + slack, candidates);
            for (int k : candidates) {
                if (takesWholeEntity(locator.rect(k), box)) {
                    grid.blocks[k]->entities.append(e->clone());
                    taken = true;
                    break;
                }
            }
        }
        if (!taken)
            kept.append(e);
    }
    remaining.swap(kept);
}

QList<KEntityHandle> KBlockSplitter::toSampledPolylines(const QList<KEntityHandle> &remaining, double sampleTol)
{
    QList<KEntityHandle> pieces;
    for (const KEntityHandle &e : remaining) {
        if (!e)
            continue;
        for (const KEntityHandle &leaf : flattenEntity(e)) {
            if (const KEntityPolyline *p = straightPolyline(leaf)) {
                // Its points are its vertices: the new polyline shares the list.
                KEntityHandle piece(new KEntityPolyline(p->vertexList()));
                piece->setLayer(leaf->layer());
                pieces.append(piece);
                continue;
            }
            const std::vector<QPointF> points = leaf->toPoints(sampleTol);
            if (!points.empty())
                pieces.append(pointsToPolyline(points, leaf->layer()));
        }
    }
    return pieces;
}

KEntityHandle KBlockSplitter::pointsToPolyline(const std::vector<QPointF> &points, int layer)
{
    KEntityHandle polyline = polylineFromPoints(points);
    polyline->setLayer(layer);
    return polyline;
}

// --- cutting ---

QRectF KBlockSplitter::clipBox(const KEntity &piece, double tol) const
{
    QRectF e = piece.boundingRect();
    const double grow = std::max(0.0, std::min(tol, m_blockOverlap / 2));
    if (e.height() < tol)
        e.adjust(0, -grow, 0, grow);
    if (e.width() < tol)
        e.adjust(-grow, 0, grow, 0);
    return e;
}

void KBlockSplitter::cutAcrossBlocks(KBlockGrid &result, const QList<KEntityHandle> &input, double joinTol) const
{
    const KBlockLocator locator(result.blocks, result.rows, result.cols);
    std::vector<KEntityHandle> rest =
        cutPass(result, locator, std::vector<KEntityHandle>(input.begin(), input.end()), joinTol, true);
    // What the first pass left was given up by a block's band rule to a
    // neighbour whose box only touches it (an edge running along the border
    // between them), or lies on a border: it is cut again at the blocks
    // themselves, so that no piece reaches beyond the block that cuts it.
    if (!rest.empty())
        rest = cutPass(result, locator, rest, joinTol, false);

    // What is still left lies just outside the grid: it goes whole to the
    // first block it touches.
    std::vector<int> candidates;
    for (const KEntityHandle &piece : rest) {
        const QRectF box = piece->boundingRect();
        if (!finiteRect(box))
            continue;
        locator.blocksMeeting(box.adjusted(-0.001, -0.001, 0.001, 0.001), candidates);
        for (int k : candidates) {
            if (meets(locator.rect(k).adjusted(-0.001, -0.001, 0.001, 0.001), box)) {
                result.blocks[k]->entities.append(piece);
                break;
            }
        }
    }
}

std::vector<KEntityHandle> KBlockSplitter::cutPass(KBlockGrid &result, const KBlockLocator &locator,
                                                   std::vector<KEntityHandle> pieces, double joinTol,
                                                   bool bands) const
{
    const int blockCount = locator.count();
    std::vector<char> alive(pieces.size(), 1);
    // Per block, the pieces whose boxes meet it, in the order the plain walk
    // would offer them (pieces cut off later come after the older ones).
    std::vector<std::vector<int>> waiting(static_cast<std::size_t>(blockCount));
    std::vector<int> candidates;
    auto enlist = [&](std::size_t id, int firstBlock) {
        const QRectF e = clipBox(*pieces[id], joinTol);
        if (!finiteRect(e))
            return;
        locator.blocksMeeting(e, candidates);
        for (int k : candidates) {
            if (k >= firstBlock)
                waiting[std::size_t(k)].push_back(int(id));
        }
    };
    for (std::size_t id = 0; id < pieces.size(); ++id)
        enlist(id, 0);

    for (int k = 0; k < blockCount; ++k) {
        KBlockRecord &block = *result.blocks[k];
        const QRectF r = locator.rect(k);
        QList<KEntityHandle> aside;
        std::vector<int> offered;
        offered.swap(waiting[std::size_t(k)]);
        for (int id : offered) {
            if (!alive[std::size_t(id)])
                continue;
            QList<KEntityHandle> inside, outside;
            clipToBlock(pieces[std::size_t(id)], r, joinTol, inside, outside, bands);
            if (inside.isEmpty())
                continue;
            block.entities += joinOpenPieces(inside, joinTol);
            alive[std::size_t(id)] = 0;
            pieces[std::size_t(id)].reset();
            aside += joinOpenPieces(outside, joinTol);
        }
        for (const KEntityHandle &piece : qAsConst(aside)) {
            pieces.push_back(piece);
            alive.push_back(1);
            enlist(pieces.size() - 1, k + 1);
        }
    }

    std::vector<KEntityHandle> rest;
    for (std::size_t id = 0; id < pieces.size(); ++id) {
        if (alive[id])
            rest.push_back(pieces[id]);
    }
    return rest;
}

void KBlockSplitter::clipToBlock(const KEntityHandle &piece, const QRectF &r, double tol,
                                 QList<KEntityHandle> &inside, QList<KEntityHandle> &outside, bool bands) const
{
    const QRectF e = clipBox(*piece, tol);
    // QRectF neither contains nor meets a box without height or width; a
    // straight piece that the widening above left flat is tested edges
    // included, or no block would ever cut it. Without the bands every piece
    // is: one that only touches the block may run along its border.
    const bool edges = !bands || e.width() == 0 || e.height() == 0;
    if (edges ? contains(r, e) : r.contains(e)) {
        inside.append(piece->clone());
        return;
    }
    if (edges ? !meets(r, e) : !r.intersects(e))
        return;

    const QPolygonF polygon = outlineOf(piece, tol);
    std::vector<KClipPoint> vertices;
    vertices.reserve(std::size_t(polygon.size()) + 8);
    // The outline classified against the rectangle: true when it crosses
    // the border; a piece wholly inside is taken whole.
    const auto crosses = [&](const QRectF &rect) {
        vertices.clear();
        const int state = polygonToVertexList(polygon, rect, vertices);
        if (state == 2)
            inside.append(piece->clone());
        return state == 1;
    };
    if (!crosses(r))
        return;
    if (bands) {
        // The block widened into the bands: always to the left and below
        // (those neighbours were cut before), to the right and above only
        // when the piece ends within the band there.
        QRectF x = r;
        x.setLeft(r.left() - m_bandX);
        x.setTop(r.top() - m_bandY);
        if (e.right() > r.right() && e.right() <= r.right() + m_bandX)
            x.setRight(r.right() + m_bandX);
        if (e.bottom() > r.bottom() && e.bottom() <= r.bottom() + m_bandY)
            x.setBottom(r.bottom() + m_bandY);
        if (!crosses(x))
            return;
        if (m_bandX > 0 || m_bandY > 0)
            adjustBandCrossings(vertices, r, m_bandX, m_bandY);
    }
    cutRuns(vertices, piece->layer(), inside, outside);
}

void KBlockSplitter::cutRuns(std::vector<KClipPoint> &v, int layer, QList<KEntityHandle> &inside,
                             QList<KEntityHandle> &outside) const
{
    const bool closed = isClosedOutline(v);
    if (closed)
        rotateToCrossing(v);
    const std::size_t n = v.size();
    auto point = [&](std::size_t i) { return QPointF(v[i].x, v[i].y); };
    const bool prolong = m_blockOverlap > 0;

    auto addRun = [&](std::size_t first, std::size_t last, bool closing) {
        if (last - first + 1 < 2)
            return;
        bool in = false;
        for (std::size_t i = first; i <= last && !in; ++i)
            in = v[i].tag == 2;
        // Two crossings in a row: the outline passes through the block.
        if (closing && v[last - 1].tag == 1)
            in = true;
        std::vector<QPointF> run;
        run.reserve(last - first + 3);
        if (in && prolong && v[first].tag == 1) {
            if (first > 0)
                run.push_back(prolongPoint(point(first), point(first - 1)));
            else if (closed)
                run.push_back(prolongPoint(point(first), point(n - 2)));
        }
        for (std::size_t i = first; i <= last; ++i)
            run.push_back(point(i));
        if (in && prolong && closing) {
            if (last + 1 < n)
                run.push_back(prolongPoint(point(last), point(last + 1)));
            else if (closed)
                run.push_back(prolongPoint(point(last), point(1)));
        }
        (in ? inside : outside).append(pointsToPolyline(run, layer));
    };

    std::size_t start = 0;
    for (std::size_t i = 1; i < n; ++i) {
        if (v[i].tag == 1) {
            addRun(start, i, true);
            start = i;
        }
    }
    if (start + 1 < n)
        addRun(start, n - 1, false);
}

void KBlockSplitter::adjustBandCrossings(std::vector<KClipPoint> &v, const QRectF &r, double bandX, double bandY)
{
    if (v.size() < 3)
        return;
    if (isClosedOutline(v))
        rotateToCrossing(v);
    const double left = r.left(), right = r.right(), bottom = r.top(), top = r.bottom();
    const QRectF keep = r.adjusted(-bandX - 0.001, -bandY - 0.001, bandX + 0.001, bandY + 0.001);

    std::size_t start = 0;
    double x0 = v[0].x, x1 = v[0].x, y0 = v[0].y, y1 = v[0].y;
    for (std::size_t k = 1; k < v.size(); ++k) {
        const KClipPoint &c = v[k];
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
        if (c.tag != 1)
            continue;
        const double w = x1 - x0, h = y1 - y0;
        int reflag = -1;
        if (v[k - 1].tag == 2) {
            // A small stretch inside against the right or the top border
            // belongs to the neighbour there.
            const bool corner = w < bandX && h < bandY && nearlyEqual(c.x, right) && nearlyEqual(c.y, top);
            const bool onTop = y1 >= top - bandY && h < bandY && nearlyEqual(c.y, top) && c.x >= left - bandX
                && c.x <= right;
            const bool onRight = x0 >= right - bandX && w < bandX && nearlyEqual(c.x, right)
                && c.y >= bottom - bandY && c.y <= top;
            if (corner || onTop || onRight)
                reflag = 0;
        } else if (v[k - 1].tag == 0) {
            if (x0 >= keep.left() && x1 <= keep.right() && y0 >= keep.top() && y1 <= keep.bottom())
                reflag = 2;
        }
        if (reflag >= 0) {
            // The stretch carries on to the next crossing with its start and box.
            for (std::size_t m = v[start].tag == 1 ? start + 1 : start; m <= k; ++m)
                v[m].tag = reflag;
        } else {
            start = k;
            x0 = x1 = c.x;
            y0 = y1 = c.y;
        }
    }
}

QPointF KBlockSplitter::prolongPoint(const QPointF &crossing, const QPointF &towards) const
{
    const double dx = towards.x() - crossing.x(), dy = towards.y() - crossing.y();
    const double d = std::hypot(dx, dy);
    if (d <= m_blockOverlap)
        return towards;
    double x = crossing.x() + dx * m_blockOverlap / d;
    double y = crossing.y() + dy * m_blockOverlap / d;
    if (std::fabs(x) < 0.001)
        x = 0;
    if (std::fabs(y) < 0.001)
        y = 0;
    return QPointF(x, y);
}

// --- joining ---

void KBlockSplitter::joinByLayer(KBlockGrid &result, double joinTol)
{
    constexpr int layerCount = int(KEntity::LayerMask) + 1;
    for (const KBlockRecordPtr &block : qAsConst(result.blocks)) {
        QList<KEntityHandle> rebuilt;
        QList<KEntityHandle> byLayer[layerCount];
        for (const KEntityHandle &e : qAsConst(block->entities)) {
            if (e->type() == KEntity::Polyline)
                byLayer[e->layer()].append(e);
            else
                rebuilt.append(e);
        }
        for (const QList<KEntityHandle> &group : byLayer) {
            if (!group.isEmpty())
                rebuilt += joinOpenPieces(group, joinTol);
        }
        block->entities.swap(rebuilt);
    }
}

QList<KEntityHandle> KBlockSplitter::joinOpenPieces(const QList<KEntityHandle> &list, double joinTol)
{
    if (list.size() <= 1)
        return list;
    QList<KEntityHandle> out, open;
    for (const KEntityHandle &e : list) {
        if (asPolyline(e) && !e->isClosed())
            open.append(e);
        else
            out.append(e);
    }
    out += chainOpenPieces(open, joinTol);
    return out;
}

QList<KEntityHandle> KBlockSplitter::chainOpenPieces(const QList<KEntityHandle> &open, double joinTol)
{
    QList<KEntityHandle> out;
    std::vector<const KEntityPolyline *> pieces;
    std::vector<EndValue> ends;
    pieces.reserve(std::size_t(open.size()));
    ends.reserve(std::size_t(open.size()) * 2);
    for (const KEntityHandle &e : open) {
        const KEntityPolyline *p = asPolyline(e);
        if (!p || p->vertexList().isEmpty())
            continue;
        const KPolylineVertex &a = p->vertexList().first(), &b = p->vertexList().last();
        const auto id = quint32(pieces.size());
        ends.emplace_back(EndPoint(a.x, a.y), id * 2);
        ends.emplace_back(EndPoint(b.x, b.y), id * 2 + 1);
        pieces.push_back(p);
    }
    bgi::rtree<EndValue, bgi::quadratic<16>> index(ends.begin(), ends.end());
    std::vector<char> used(pieces.size(), 0);

    auto take = [&](quint32 id) {
        const QList<KPolylineVertex> &v = pieces[id]->vertexList();
        index.remove(EndValue(EndPoint(v.first().x, v.first().y), id * 2));
        index.remove(EndValue(EndPoint(v.last().x, v.last().y), id * 2 + 1));
        used[id] = 1;
    };
    // The indexed end nearest to p when it is closer than joinTol (measured
    // in single precision).
    std::vector<EndValue> hit;
    auto nearest = [&](const QPointF &p, EndValue &found) {
        hit.clear();
        index.query(bgi::nearest(EndPoint(p.x(), p.y()), 1), std::back_inserter(hit));
        if (hit.empty())
            return false;
        const float dx = float(bg::get<0>(hit[0].first) - p.x());
        const float dy = float(bg::get<1>(hit[0].first) - p.y());
        if (!(double(std::sqrt(dx * dx + dy * dy)) < joinTol))
            return false;
        found = hit[0];
        return true;
    };
    // The piece's vertices, reversed unless the found end is the one wanted.
    auto oriented = [&](const EndValue &found, bool wantStart) {
        const KEntityPolyline *p = pieces[found.second / 2];
        const KPolylineVertex &end = wantStart ? p->vertexList().first() : p->vertexList().last();
        const bool asIs = nearlyEqual(bg::get<0>(found.first), end.x) && nearlyEqual(bg::get<1>(found.first), end.y);
        return asIs ? p->vertexList() : static_cast<const KEntityPolyline &>(*p->reversed()).vertexList();
    };

    std::size_t next = 0;
    while (!index.empty()) {
        while (used[next])
            ++next;
        const auto first = quint32(next);
        take(first);
        const QList<KPolylineVertex> &v0 = pieces[first]->vertexList();
        const int layer = pieces[first]->layer();
        QPointF head(v0.last().x, v0.last().y), tail(v0.first().x, v0.first().y);
        EndValue found;
        if (!nearest(head, found) && !nearest(tail, found)) {
            // A piece alone: its vertex list is shared, not copied.
            KEntityHandle polyline(new KEntityPolyline(v0));
            polyline->setLayer(layer);
            out.append(polyline);
            continue;
        }
        std::deque<KPolylineVertex> chain(v0.begin(), v0.end());
        for (;;) {
            if (nearest(head, found)) {
                take(found.second / 2);
                const QList<KPolylineVertex> v = oriented(found, true);
                chain.pop_back();
                chain.insert(chain.end(), v.begin(), v.end());
                head = QPointF(v.last().x, v.last().y);
            } else if (nearest(tail, found)) {
                take(found.second / 2);
                const QList<KPolylineVertex> v = oriented(found, false);
                chain.insert(chain.begin(), v.begin(), v.end() - 1);
                tail = QPointF(v.first().x, v.first().y);
            } else {
                break;
            }
        }
        KEntityHandle polyline(new KEntityPolyline(QList<KPolylineVertex>(chain.begin(), chain.end())));
        polyline->setLayer(layer);
        out.append(polyline);
    }
    return out;
}

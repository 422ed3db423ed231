/*
 * Paints the greyscale pictures that simulated cameras take of a table. render() copies the scene
 * under m_mutex, then draws without it: background, marks, burned strokes, grain, blur and noise.
 * Mapping turns machine mm into pixels, and marks and strokes become convex polygons that
 * CoverageMask rasterises. Scenes come from the setters or from load(), which reads into locals
 * and replaces the state once everything has passed check(). The burn calls turn galvo moves into
 * polylines that addStroke() stores. Methods let go of m_mutex before calling another that locks
 * it, and m_version rises with changes that can alter a picture.
 */
#include "tools/cardsim/CardSimScene.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Scene coordinates and sizes beyond these are taken as mistakes.
constexpr double kMaxCoordinateMM = 1e6;
constexpr double kMaxSizeMM = 1e5;
constexpr double kMaxPixelsPerMM = 1e5;
constexpr double kMaxBlur = 100.0;
constexpr qint64 kMaxSceneBytes = 64 * 1024 * 1024;
// Fractional bits of the vertices handed to OpenCV.
constexpr int kShift = 8;
// Pixels drawn around a mark's bounds, for the anti-aliased rim.
constexpr int kRim = 2;
// A round outline's chords stay within this many pixels of the circle.
constexpr double kChordPixels = 0.01;
// Pieces are drawn at this many times the picture's resolution, a band of
// at most kBandPixels fine pixels at a time.
constexpr int kSupersample = 4;
constexpr int kBandPixels = 4 * 1024 * 1024;
// OpenCV's anti-aliased rim lies about two thirds of a fine pixel outside the
// filled outline, so each piece is drawn that much smaller (in picture
// pixels here) to keep the mark's true size and the centre of an uneven mark.
constexpr double kRimGrowth = 0.66 / kSupersample;
// A stage error beyond these is taken as a mistake.
constexpr double kMaxStageErrorMM = 1000.0;
constexpr double kMaxStageErrorSlope = 1.0;
// The table's grain: its deepest grey offset and its smallest cell (which
// keeps the cell numbers of the whole table within 64 bits).
constexpr double kMaxGrainSigma = 64.0;
constexpr double kMinGrainCellMM = 1e-4;

// Accepts both signs up to and including the limit; NaN and the infinities are refused.
bool finite(double v, double limit)
{
    return std::isfinite(v) && std::fabs(v) <= limit;
}

bool positiveSize(double v)
{
    return std::isfinite(v) && v > 0.0 && v <= kMaxSizeMM;
}

// The machine-to-picture mapping of one camera: a turn, a scale and a mirror.
struct Mapping
{
    // The view's centre falls on half the width and height, and the turn is given in degrees. The
    // mirrors are plain factors of 1 or -1, so the same factor serves both directions of the
    // mapping.
    Mapping(const CardSimSceneCamera &camera, const QPointF &centre)
        : halfWidth(camera.width * 0.5), halfHeight(camera.height * 0.5), scale(camera.pixelsPerMM),
          cosine(std::cos(camera.turn * kPi / 180.0)), sine(std::sin(camera.turn * kPi / 180.0)),
          mirrorX(camera.flipX ? -1.0 : 1.0), mirrorY(camera.flipY ? -1.0 : 1.0), centre(centre)
    {
    }
    QPointF toPixel(double x, double y) const
    {
        const double dx = x - centre.x();
        const double dy = y - centre.y();
        // The offset is first expressed along the camera's own axes, then scaled and mirrored. In
        // a 640 x 480 picture at 100 pixels per mm, unturned and unflipped, a point 1 mm right of
        // and 0.5 mm above the centre lands at (420, 190): rows grow downwards, hence the minus on
        // the vertical part.
        const double across = cosine * dx + sine * dy;
        const double up = -sine * dx + cosine * dy;
        return {halfWidth + mirrorX * scale * across, halfHeight - mirrorY * scale * up};
    }
    // The machine point at a pixel.
    QPointF toMachine(double u, double v) const
    {
        // Undoes toPixel() step by step in reverse order: mirror and scale first, then the turn
        // with its sine negated. A change to one of the two methods needs the matching change in
        // the other, or the grain would slide against the marks.
        const double across = mirrorX * (u - halfWidth) / scale;
        const double up = mirrorY * (halfHeight - v) / scale;
        return {centre.x() + cosine * across - sine * up, centre.y() + sine * across + cosine * up};
    }
    double halfWidth, halfHeight, scale, cosine, sine, mirrorX, mirrorY;
    QPointF centre;
};

using Polygon = std::vector<QPointF>;

// The part of a convex polygon where a x + b y + c >= 0.
Polygon clipped(const Polygon &polygon, double a, double b, double c)
{
    Polygon out;
    const size_t n = polygon.size();
    // Walks the edges p to q, closing from the last corner to the first. Corners on the kept side
    // are copied and a new one is inserted where an edge crosses the line. An empty polygon stays
    // empty, and a result of fewer than three points has no area.
    for (size_t i = 0; i < n; ++i) {
        const QPointF &p = polygon[i];
        const QPointF &q = polygon[(i + 1) % n];
        const double gp = a * p.x() + b * p.y() + c;
        const double gq = a * q.x() + b * q.y() + c;
        if (gp >= 0.0)
            out.push_back(p);
        if ((gp >= 0.0) != (gq >= 0.0)) {
            // The two signs differ here, so the divisor cannot be zero. With gp = 3 and gq = -1, t
            // is 0.75: the crossing lies three quarters of the way from p to q.
            const double t = gp / (gp - gq);
            out.push_back(p + (q - p) * t);
        }
    }
    return out;
}

// Clipped to [-kRim, width + kRim] x [-kRim, height + kRim], so that far
// vertices keep their fixed-point values within range.
Polygon clippedToWindow(Polygon polygon, int width, int height)
{
    // The four cuts are x >= -kRim, x <= width + kRim and the same for y. Each cut leaves a convex
    // polygon convex, which fillConvexPoly relies on.
    polygon = clipped(polygon, 1.0, 0.0, kRim);
    polygon = clipped(polygon, -1.0, 0.0, width + kRim);
    polygon = clipped(polygon, 0.0, 1.0, kRim);
    return clipped(polygon, 0.0, -1.0, height + kRim);
}

// Coverage (0..255) of the mark in a window of the picture, built from convex
// pieces: a piece of value 255 adds to it, one of value 0 cuts it away. The
// pieces are drawn anti-aliased at kSupersample times the picture's
// resolution, in bands of bounded size, and averaged down: OpenCV's own
// anti-aliasing is exact along a row but keeps the filled part to whole rows.
class CoverageMask
{
public:
    explicit CoverageMask(const cv::Rect &window) : m_window(window) {}

    // Stores the piece relative to the window's corner; nothing is drawn until blend(). Pieces are
    // replayed in the order they were added, so a cut of value 0 must follow the piece it cuts
    // into.
    void fill(const Polygon &picturePoints, int value)
    {
        Polygon local;
        local.reserve(picturePoints.size());
        for (const QPointF &p : picturePoints)
            local.push_back(p - QPointF(m_window.x, m_window.y));
        local = clippedToWindow(local, m_window.width, m_window.height);
        // Pieces entirely outside the window end up with too few corners and are dropped here.
        if (local.size() >= 3)
            m_pieces.push_back({std::move(local), value});
    }

    // Lays the mark's grey over the picture by the coverage.
    void blend(cv::Mat &picture, int grey) const
    {
        const int k = kSupersample;
        // A window 1000 pixels wide takes 16000 fine pixels per picture row, which gives bands of
        // 262 rows. At least one row is taken, however wide the window is.
        const int bandRows = std::max(1, kBandPixels / (m_window.width * k * k));
        cv::Mat fine, coverage;
        for (int top = 0; top < m_window.height; top += bandRows) {
            const int rows = std::min(bandRows, m_window.height - top);
            fine.create(rows * k, m_window.width * k, CV_8UC1);
            // The buffer is reused from band to band, so the previous band's coverage has to be
            // wiped.
            fine.setTo(cv::Scalar(0));
            for (const Piece &piece : m_pieces) {
                // A picture point's place in the fine grid of this band.
                Polygon points;
                points.reserve(piece.points.size());
                // Pixel centres lie at whole coordinates in both grids. Picture pixel 0 covers
                // fine pixels 0 to 3, whose middle is 1.5, and (0 + 0.5) * 4 - 0.5 gives just
                // that; a plain multiplication by 4 would shift the mark by 1.5 fine pixels.
                for (const QPointF &p : piece.points)
                    points.emplace_back((p.x() + 0.5) * k - 0.5, (p.y() - top + 0.5) * k - 0.5);
                // A piece can stretch over many bands, so it is cut again to this one before
                // conversion to integers.
                points = clippedToWindow(points, fine.cols, fine.rows);
                if (points.size() < 3)
                    continue;
                std::vector<cv::Point> fixed;
                fixed.reserve(points.size());
                // Rounded to 1/256 of a fine pixel: 1.5 becomes 384, which OpenCV reads back
                // through the shift argument.
                for (const QPointF &p : points)
                    fixed.emplace_back(int(std::lround(p.x() * (1 << kShift))), int(std::lround(p.y() * (1 << kShift))));
                cv::fillConvexPoly(fine, fixed.data(), int(fixed.size()), cv::Scalar(piece.value), cv::LINE_AA,
                                   kShift);
            }
            // Area averaging reduces each 4 x 4 block of fine pixels to one coverage value.
            cv::resize(fine, coverage, cv::Size(m_window.width, rows), 0, 0, cv::INTER_AREA);
            // A view into the picture, not a copy, so the writes below land in the caller's image.
            cv::Mat target = picture(cv::Rect(m_window.x, m_window.y + top, m_window.width, rows));
            for (int r = 0; r < rows; ++r) {
                uchar *p = target.ptr<uchar>(r);
                const uchar *m = coverage.ptr<uchar>(r);
                for (int c = 0; c < target.cols; ++c) {
                    // A weighted mean in whole numbers, where the 127 rounds to nearest. Grey 100
                    // laid with coverage 128 over a pixel of 200 gives (200 * 127 + 100 * 128 +
                    // 127) / 255 = 150.
                    if (m[c])
                        p[c] = uchar((p[c] * (255 - m[c]) + grey * m[c] + 127) / 255);
                }
            }
        }
    }

private:
    struct Piece
    {
        Polygon points;
        int value;
    };
    cv::Rect m_window;
    std::vector<Piece> m_pieces;
};

Polygon disc(const QPointF &centre, double trueRadius)
{
    // A true radius of 10 is drawn as 9.835. Very small discs lose at most half their radius, so
    // they never shrink to nothing or turn negative: 0.2 becomes 0.1.
    const double radius = std::max(trueRadius - kRimGrowth, trueRadius * 0.5);
    // Enough corners that every chord stays within kChordPixels of the circle.
    int corners = 16;
    // A chord between n corners strays from the circle by radius * (1 - cos(pi / n)), solved here
    // for n. A radius of 100 pixels needs 223 corners. The condition keeps the argument of acos
    // within its domain for tiny discs.
    if (radius > kChordPixels)
        corners = int(std::ceil(kPi / std::acos(1.0 - kChordPixels / radius)));
    // The upper limit bounds the work; above a radius of about 34000 pixels it wins over the chord
    // limit.
    corners = std::clamp(corners, 16, 4096);
    Polygon points;
    points.reserve(size_t(corners));
    for (int i = 0; i < corners; ++i) {
        const double t = 2.0 * kPi * i / corners;
        points.emplace_back(centre.x() + radius * std::cos(t), centre.y() + radius * std::sin(t));
    }
    return points;
}

// The picture points of a rectangle [x0, x1] x [y0, y1] in the mark's own
// frame (origin at the mark's point, x along its angle).
Polygon box(const Mapping &map, const CardSimSceneMark &mark, double x0, double y0, double x1, double y1)
{
    // The rim allowance is in pixels, so it is divided by the scale to get mm. Taking at most a
    // quarter of a side from each end leaves even a hair-thin bar at least half its width.
    const double inset = std::min({kRimGrowth / map.scale, (x1 - x0) * 0.25, (y1 - y0) * 0.25});
    x0 += inset;
    y0 += inset;
    x1 -= inset;
    y1 -= inset;
    // The mark's own angle is applied in machine coordinates; the camera's turn and mirrors then
    // come from toPixel().
    const double c = std::cos(mark.angle * kPi / 180.0);
    const double s = std::sin(mark.angle * kPi / 180.0);
    Polygon points;
    for (const QPointF &p : {QPointF(x0, y0), QPointF(x1, y0), QPointF(x1, y1), QPointF(x0, y1)})
        points.push_back(map.toPixel(mark.x + c * p.x() - s * p.y(), mark.y + s * p.x() + c * p.y()));
    return points;
}

// How far from (x, y) the mark reaches, mm; infinite for an edge.
double reach(const CardSimSceneMark &mark)
{
    switch (mark.kind) {
    case CardSimSceneMark::Circle:
    case CardSimSceneMark::Ring:
        return mark.diameter * 0.5;
    case CardSimSceneMark::Cross:
        // The farthest point is the corner at the end of an arm, half the length out and half the
        // width aside.
        return std::hypot(mark.length * 0.5, mark.width * 0.5);
    case CardSimSceneMark::Corner:
        // The arms start at the mark's point instead of being centred on it, so full sizes count:
        // a length of 4 and a width of 3 reach 5 mm.
        return std::hypot(mark.length, mark.width);
    case CardSimSceneMark::Rectangle:
        return std::hypot(mark.width * 0.5, mark.height * 0.5);
    case CardSimSceneMark::Edge:
        break;
    }
    return HUGE_VAL;
}

void drawMark(cv::Mat &picture, const Mapping &map, const CardSimSceneMark &mark)
{
    const QPointF at = map.toPixel(mark.x, mark.y);
    cv::Rect window(0, 0, picture.cols, picture.rows);
    // For an edge this stays infinite, which skips the bounds below and keeps the whole picture as
    // the window.
    const double radius = reach(mark) * map.scale;
    if (std::isfinite(radius)) {
        const double left = std::floor(at.x() - radius) - kRim;
        const double top = std::floor(at.y() - radius) - kRim;
        const double right = std::ceil(at.x() + radius) + kRim;
        const double bottom = std::ceil(at.y() + radius) + kRim;
        // Decided in floating point, because the pixel position of a far mark may not fit an int.
        // Past this test the clamped values do.
        if (right < 0 || bottom < 0 || left > picture.cols || top > picture.rows)
            return;
        const int x0 = int(std::max(left, 0.0));
        const int y0 = int(std::max(top, 0.0));
        window = cv::Rect(x0, y0, int(std::min(right, double(picture.cols))) - x0,
                          int(std::min(bottom, double(picture.rows))) - y0);
        // Bounds that just touch the picture's border pass the test above but leave a window
        // without area.
        if (window.width <= 0 || window.height <= 0)
            return;
    }
    // One mask takes all pieces of the mark, so where they overlap the grey is laid on once and
    // not twice.
    CoverageMask mask(window);
    const double half = mark.width * 0.5;
    switch (mark.kind) {
    case CardSimSceneMark::Circle:
        mask.fill(disc(at, radius), 255);
        break;
    case CardSimSceneMark::Ring:
        mask.fill(disc(at, radius), 255);
        // Has to follow the outer disc, as the later piece overwrites the earlier one.
        mask.fill(disc(at, mark.innerDiameter * 0.5 * map.scale), 0);
        break;
    case CardSimSceneMark::Cross:
        // Two bars centred on the mark's point, one along its angle and one across; they share the
        // square in the middle.
        mask.fill(box(map, mark, -mark.length * 0.5, -half, mark.length * 0.5, half), 255);
        mask.fill(box(map, mark, -half, -mark.length * 0.5, half, mark.length * 0.5), 255);
        break;
    case CardSimSceneMark::Corner:
        // Both bars begin at the mark's point, which is therefore the outer tip of the L, and run
        // along its own positive axes.
        mask.fill(box(map, mark, 0.0, 0.0, mark.length, mark.width), 255);
        mask.fill(box(map, mark, 0.0, 0.0, mark.width, mark.length), 255);
        break;
    case CardSimSceneMark::Rectangle:
        mask.fill(box(map, mark, -half, -mark.height * 0.5, half, mark.height * 0.5), 255);
        break;
    case CardSimSceneMark::Edge: {
        // The half plane left of the direction, in picture coordinates.
        const double c = std::cos(mark.angle * kPi / 180.0);
        const double s = std::sin(mark.angle * kPi / 180.0);
        // Mapping two neighbouring points and subtracting yields the picture directions with the
        // camera's turn, scale and mirrors already in them.
        const QPointF along = map.toPixel(mark.x + c, mark.y + s) - at;
        const QPointF left = map.toPixel(mark.x - s, mark.y + c) - at;
        const double length = std::hypot(along.x(), along.y());
        // The sign tells on which side "left" appears in the picture. Unflipped, rows growing
        // downwards make the product negative and side is -1; a single mirror makes it 1. At angle
        // 0 without a flip, the part above the line is filled.
        const double side = along.x() * left.y() - along.y() * left.x() > 0.0 ? 1.0 : -1.0;
        // side * cross(along, q - at) / length >= 0 on the mark's side.
        const double a = -side * along.y() / length;
        const double b = side * along.x() / length;
        // a and b form a unit normal, so the expression measures pixels and the rim allowance can
        // be subtracted directly, moving the border into the mark.
        const double c0 = -(a * at.x() + b * at.y()) - kRimGrowth;
        const Polygon frame = {QPointF(-kRim, -kRim), QPointF(picture.cols + kRim, -kRim),
                               QPointF(picture.cols + kRim, picture.rows + kRim),
                               QPointF(-kRim, picture.rows + kRim)};
        mask.fill(clipped(frame, a, b, c0), 255);
        break;
    }
    }
    mask.blend(picture, mark.grey);
}

// --- burned strokes --------------------------------------------------------

// A burned straight move is cut into pieces this long (mm) when a galvo
// distortion bends it.
constexpr double kBurnPieceMM = 0.05;
constexpr int kMaxBurnPieces = 4096;
// A burned arc's chords stay within this of the arc (mm).
constexpr double kBurnChordMM = 0.0005;

void drawStroke(cv::Mat &picture, const Mapping &map, const CardSimSceneStroke &stroke)
{
    if (stroke.points.isEmpty())
        return;
    const double half = stroke.width * 0.5;
    // Inverted infinite bounds, so the first point sets all four sides.
    double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
    QVector<QPointF> pixels;
    pixels.reserve(stroke.points.size());
    for (const QPointF &p : stroke.points) {
        const QPointF q = map.toPixel(p.x(), p.y());
        pixels.append(q);
        left = std::min(left, q.x());
        right = std::max(right, q.x());
        top = std::min(top, q.y());
        bottom = std::max(bottom, q.y());
    }
    const double radius = half * map.scale;
    left = std::floor(left - radius) - kRim;
    top = std::floor(top - radius) - kRim;
    right = std::ceil(right + radius) + kRim;
    bottom = std::ceil(bottom + radius) + kRim;
    // As for marks, far strokes are rejected before their bounds are converted to int.
    if (right < 0 || bottom < 0 || left > picture.cols || top > picture.rows)
        return;
    const int x0 = int(std::max(left, 0.0));
    const int y0 = int(std::max(top, 0.0));
    const cv::Rect window(x0, y0, int(std::min(right, double(picture.cols))) - x0,
                          int(std::min(bottom, double(picture.rows))) - y0);
    if (window.width <= 0 || window.height <= 0)
        return;
    // The whole stroke shares one mask: joints and self-crossings do not get the grey twice.
    CoverageMask mask(window);
    // Round ends and joins: a disc at every point, a band along every piece.
    const double inner = std::max(radius - kRimGrowth, radius * 0.5);
    for (const QPointF &q : pixels)
        mask.fill(disc(q, radius), 255);
    for (int i = 1; i < pixels.size(); ++i) {
        const QPointF a = pixels.at(i - 1);
        const QPointF b = pixels.at(i);
        const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
        // Repeated points have no direction to build a band from. Their discs are already in the
        // mask, so a move without length still leaves a round dot.
        if (length <= 0.0)
            continue;
        // A normal to the piece, half a band long: from (0, 0) to (10, 0) with inner = 2 it is (0,
        // 2).
        const QPointF across((a.y() - b.y()) / length * inner, (b.x() - a.x()) / length * inner);
        mask.fill({a + across, b + across, b - across, a - across}, 255);
    }
    mask.blend(picture, stroke.grey);
}

// The same seed and frame give the same state, so a picture can be reproduced, while consecutive
// frames get unrelated noise. Frame numbers from 2^32 on reach into the seed's bits: seed 0 with
// frame 2^32 equals seed 1 with frame 0.
quint64 noiseState(quint32 seed, quint64 frame)
{
    // splitmix64 of both, never 0 (which the generator would replace).
    quint64 z = (quint64(seed) << 32 ^ frame) + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return z ? z : 1;
}

// The grain's grey offset of the table cell (i, j), in units of its sigma: a
// normal variate from the cell's own hash (Box-Muller), the same every time.
double grainAt(qint64 i, qint64 j)
{
    const auto mix = [](quint64 z) {
        z += 0x9E3779B97F4A7C15ull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    };
    // Hashing i before j is mixed in keeps cells (1, 2) and (2, 1) apart. Negative cell numbers
    // wrap to large unsigned ones, which hash just as well.
    const quint64 h = mix(mix(quint64(i)) ^ quint64(j));
    // The top 24 bits, shifted by a half so that u1 is never 0 and the logarithm stays finite.
    // This also bounds the variate to about 5.9 sigma.
    const double u1 = (double(h >> 40) + 0.5) / double(1ull << 24);
    // Bits 16 to 39, which do not overlap those used for u1.
    const double u2 = double((h >> 16) & 0xFFFFFFu) / double(1ull << 24);
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * kPi * u2);
}

// Adds the table's grain under the picture's pixels (pixel centres at whole
// coordinates), kept within 0..255.
void drawGrain(cv::Mat &picture, const Mapping &map, const CardSimSceneGrain &grain)
{
    // Written as a negation so that a NaN sigma also draws nothing.
    if (!(grain.sigma > 0.0))
        return;
    for (int v = 0; v < picture.rows; ++v) {
        uchar *row = picture.ptr<uchar>(v);
        for (int u = 0; u < picture.cols; ++u) {
            // Looking up the machine point ties the grain to the table: it moves, turns and
            // mirrors in the picture together with the marks.
            const QPointF p = map.toMachine(u, v);
            // floor() keeps cells equal in size across zero. With a cell of 0.05 mm, -0.01 falls
            // in cell -1 and 0.01 in cell 0, where truncation would put both in cell 0.
            const double offset = grain.sigma * grainAt(qint64(std::floor(p.x() / grain.size)),
                                                         qint64(std::floor(p.y() / grain.size)));
            // Clamped before the narrowing, as a sum such as 260 would otherwise wrap to a dark
            // pixel.
            row[u] = uchar(std::clamp(std::lround(row[u] + offset), 0L, 255L));
        }
    }
}

// --- the JSON scene -------------------------------------------------------

// Reads one object's members, each at most once, and tells what is wrong
// with the first that does not read.
class ObjectReader
{
public:
    ObjectReader(const QJsonObject &object, const QString &where) : m_object(object), m_where(where) {}

    // A missing key counts as success and leaves *out as it was, so callers preset their defaults.
    // The other typed readers do the same.
    bool number(const char *key, double *out)
    {
        const QJsonValue v = take(key);
        if (v.isUndefined())
            return true;
        if (!v.isDouble())
            return fail(QStringLiteral("%1.%2: not a number").arg(m_where, QLatin1String(key)));
        *out = v.toDouble();
        return true;
    }
    bool integer(const char *key, int *out, int low, int high)
    {
        // Starts from the caller's default, which therefore passes through the same range test
        // when the key is missing.
        double value = *out;
        if (!number(key, &value))
            return false;
        // 2.0 is accepted and 2.5 refused, as JSON has a single number type.
        if (value != std::floor(value) || value < low || value > high)
            return fail(QStringLiteral("%1.%2: a whole number from %3 to %4")
                            .arg(m_where, QLatin1String(key))
                            .arg(low)
                            .arg(high));
        *out = int(value);
        return true;
    }
    bool text(const char *key, QString *out)
    {
        const QJsonValue v = take(key);
        if (v.isUndefined())
            return true;
        if (!v.isString())
            return fail(QStringLiteral("%1.%2: not a text").arg(m_where, QLatin1String(key)));
        *out = v.toString();
        return true;
    }
    bool array(const char *key, QJsonArray *out)
    {
        const QJsonValue v = take(key);
        if (v.isUndefined())
            return true;
        if (!v.isArray())
            return fail(QStringLiteral("%1.%2: not a list").arg(m_where, QLatin1String(key)));
        *out = v.toArray();
        return true;
    }
    bool object(const char *key, QJsonObject *out, bool *present)
    {
        // take() returns undefined for an absent key. A JSON null is a value and gets the "not an
        // object" error, while an empty object counts as present.
        const QJsonValue v = take(key);
        *present = !v.isUndefined();
        if (!*present)
            return true;
        if (!v.isObject())
            return fail(QStringLiteral("%1.%2: not an object").arg(m_where, QLatin1String(key)));
        *out = v.toObject();
        return true;
    }
    // Every member was asked for.
    bool finish()
    {
        // Works from the keys noted by take(), so it must come after the last read. It turns a
        // misspelt key into an error instead of a silently kept default.
        for (auto it = m_object.begin(); it != m_object.end(); ++it) {
            if (!m_taken.contains(it.key()))
                return fail(QStringLiteral("%1: unknown key \"%2\"").arg(m_where, it.key()));
        }
        return true;
    }
    // Returns false so that a failing reader can report and return in one statement; a later call
    // replaces the text.
    bool fail(const QString &error)
    {
        m_error = error;
        return false;
    }
    QString error() const { return m_error; }

private:
    QJsonValue take(const char *key)
    {
        const QString name = QLatin1String(key);
        // Noted even if the key is absent or its type is wrong; finish() looks just for keys
        // nobody asked about.
        m_taken.insert(name);
        return m_object.value(name);
    }

    QJsonObject m_object;
    QString m_where;
    QSet<QString> m_taken;
    QString m_error;
};

struct KindName
{
    CardSimSceneMark::Kind kind;
    const char *name;
};
// The names accepted in a mark's "type". The error text in readMark() repeats them by hand, so a
// new kind has to be added in both places.
constexpr KindName kKinds[] = {
    {CardSimSceneMark::Circle, "circle"},     {CardSimSceneMark::Ring, "ring"},
    {CardSimSceneMark::Cross, "cross"},       {CardSimSceneMark::Corner, "corner"},
    {CardSimSceneMark::Rectangle, "rectangle"}, {CardSimSceneMark::Edge, "edge"},
};

// Fills *mark from one list entry. It may be partly written on failure, so callers should use it
// after a true result and otherwise report *error.
bool readMark(const QJsonValue &value, const QString &where, CardSimSceneMark *mark, QString *error)
{
    if (!value.isObject()) {
        *error = where + QStringLiteral(": not an object");
        return false;
    }
    ObjectReader r(value.toObject(), where);
    QString type;
    // Read first, because the kind decides which other members are asked for. A circle with a
    // "width" thus fails in finish() as an unknown key.
    bool ok = r.text("type", &type);
    const KindName *kind = std::find_if(std::begin(kKinds), std::end(kKinds),
                                        [&](const KindName &k) { return type == QLatin1String(k.name); });
    // A missing type leaves an empty text, which matches no name and ends here. Testing ok first
    // preserves an earlier "not a text" error.
    if (ok && kind == std::end(kKinds))
        ok = r.fail(QStringLiteral("%1.type: one of circle, ring, cross, corner, rectangle, edge").arg(where));
    if (ok) {
        mark->kind = kind->kind;
        ok = r.number("x", &mark->x) && r.number("y", &mark->y) && r.integer("grey", &mark->grey, 0, 255);
    }
    if (ok) {
        switch (mark->kind) {
        case CardSimSceneMark::Circle:
            ok = r.number("diameter", &mark->diameter);
            break;
        case CardSimSceneMark::Ring:
            ok = r.number("diameter", &mark->diameter) && r.number("innerDiameter", &mark->innerDiameter);
            break;
        case CardSimSceneMark::Cross:
        case CardSimSceneMark::Corner:
            ok = r.number("length", &mark->length) && r.number("width", &mark->width)
                 && r.number("angle", &mark->angle);
            break;
        case CardSimSceneMark::Rectangle:
            ok = r.number("width", &mark->width) && r.number("height", &mark->height)
                 && r.number("angle", &mark->angle);
            break;
        case CardSimSceneMark::Edge:
            ok = r.number("angle", &mark->angle);
            break;
        }
    }
    ok = ok && r.finish();
    if (ok) {
        // The reader has checked types; the ranges, and relations such as inner below outer
        // diameter, are left to the check that addMark() uses too.
        const QString wrong = CardSimScene::check(*mark);
        if (!wrong.isEmpty())
            ok = r.fail(where + QStringLiteral(": ") + wrong);
    }
    if (!ok)
        *error = r.error();
    return ok;
}

bool readCamera(const QJsonValue &value, const QString &where, CardSimSceneCamera *camera, QString *error)
{
    if (!value.isObject()) {
        *error = where + QStringLiteral(": not an object");
        return false;
    }
    ObjectReader r(value.toObject(), where);
    QString flip = QStringLiteral("none");
    // integer() works on int, so the seed takes a detour through one and is limited to 31 bits in
    // a scene file.
    int seed = int(camera->seed);
    // The chain stops at the first member that fails, so the error names that one. The motor
    // ranges here are coarse; check() narrows them to the axes a camera can use.
    bool ok = r.integer("width", &camera->width, 1, CardSimScene::maxSide)
              && r.integer("height", &camera->height, 1, CardSimScene::maxSide)
              && r.number("pixelsPerMM", &camera->pixelsPerMM) && r.number("offsetX", &camera->offsetX)
              && r.number("offsetY", &camera->offsetY) && r.integer("xMotor", &camera->xMotor, 1, 12)
              && r.integer("yMotor", &camera->yMotor, 1, 12) && r.number("turn", &camera->turn)
              && r.text("flip", &flip) && r.number("blur", &camera->blur) && r.number("noise", &camera->noise)
              && r.integer("seed", &seed, 0, 2147483647) && r.integer("focusMotor", &camera->focusMotor, 0, 12)
              && r.number("sharpHeight", &camera->sharpHeight) && r.number("focusBlur", &camera->focusBlur)
              && r.finish();
    if (ok) {
        camera->seed = quint32(seed);
        // "xy" sets both flags. A text that sets neither is valid just when it is "none", which
        // the test below settles.
        camera->flipX = flip == QLatin1String("x") || flip == QLatin1String("xy");
        camera->flipY = flip == QLatin1String("y") || flip == QLatin1String("xy");
        if (!camera->flipX && !camera->flipY && flip != QLatin1String("none"))
            ok = r.fail(QStringLiteral("%1.flip: one of none, x, y, xy").arg(where));
    }
    if (ok) {
        const QString wrong = CardSimScene::check(*camera);
        if (!wrong.isEmpty())
            ok = r.fail(where + QStringLiteral(": ") + wrong);
    }
    if (!ok)
        *error = r.error();
    return ok;
}

bool readGrain(const QJsonObject &object, CardSimSceneGrain *grain, QString *why)
{
    const QString where = QStringLiteral("grain");
    ObjectReader r(object, where);
    // Absent members keep the grain's defaults, and check() then judges the combined result.
    bool ok = r.number("sigma", &grain->sigma) && r.number("size", &grain->size) && r.finish();
    if (ok) {
        const QString wrong = CardSimScene::check(*grain);
        if (!wrong.isEmpty())
            ok = r.fail(where + QStringLiteral(": ") + wrong);
    }
    if (!ok)
        *why = r.error();
    return ok;
}

bool readStageError(const QJsonObject &object, CardSimStageError *error, QString *why)
{
    const QString where = QStringLiteral("stageError");
    ObjectReader r(object, where);
    // Every coefficient is optional, so a scene can give a plain offset or a single slope.
    bool ok = r.number("x0", &error->x0) && r.number("xPerX", &error->xPerX) && r.number("xPerY", &error->xPerY)
              && r.number("y0", &error->y0) && r.number("yPerX", &error->yPerX) && r.number("yPerY", &error->yPerY)
              && r.finish();
    if (ok) {
        const QString wrong = CardSimScene::check(*error);
        if (!wrong.isEmpty())
            ok = r.fail(where + QStringLiteral(": ") + wrong);
    }
    if (!ok)
        *why = r.error();
    return ok;
}

CardSimScene::StageErrorMap affineMap(const CardSimStageError &error)
{
    // The coefficients are captured by value, so the map stays valid after the caller's struct is
    // gone.
    return [error](const QPointF &reported) { return error.at(reported); };
}

} // namespace

QPointF CardSimStageError::at(const QPointF &reported) const
{
    return {x0 + xPerX * reported.x() + xPerY * reported.y(), y0 + yPerX * reported.x() + yPerY * reported.y()};
}

// The factories store their arguments unchecked; addMark() is where a bad value is refused.
CardSimSceneMark CardSimSceneMark::circle(double x, double y, double diameter, int grey)
{
    CardSimSceneMark m;
    m.kind = Circle;
    m.x = x;
    m.y = y;
    m.diameter = diameter;
    m.grey = grey;
    return m;
}

// Starts from a circle and then changes the kind, so diameter keeps its meaning as the outer size.
CardSimSceneMark CardSimSceneMark::ring(double x, double y, double diameter, double innerDiameter, int grey)
{
    CardSimSceneMark m = circle(x, y, diameter, grey);
    m.kind = Ring;
    m.innerDiameter = innerDiameter;
    return m;
}

CardSimSceneMark CardSimSceneMark::cross(double x, double y, double length, double width, double angle, int grey)
{
    CardSimSceneMark m;
    m.kind = Cross;
    m.x = x;
    m.y = y;
    m.length = length;
    m.width = width;
    m.angle = angle;
    m.grey = grey;
    return m;
}

CardSimSceneMark CardSimSceneMark::corner(double x, double y, double length, double width, double angle, int grey)
{
    CardSimSceneMark m = cross(x, y, length, width, angle, grey);
    m.kind = Corner;
    return m;
}

CardSimSceneMark CardSimSceneMark::rectangle(double x, double y, double width, double height, double angle,
                                             int grey)
{
    CardSimSceneMark m;
    m.kind = Rectangle;
    m.x = x;
    m.y = y;
    m.width = width;
    m.height = height;
    m.angle = angle;
    m.grey = grey;
    return m;
}

CardSimSceneMark CardSimSceneMark::edge(double x, double y, double angle, int grey)
{
    CardSimSceneMark m;
    m.kind = Edge;
    m.x = x;
    m.y = y;
    m.angle = angle;
    m.grey = grey;
    return m;
}

// Returns an empty text for a good mark and otherwise the rule it broke. Sizes and angles the kind
// does not use are not looked at.
QString CardSimScene::check(const CardSimSceneMark &mark)
{
    if (!finite(mark.x, kMaxCoordinateMM) || !finite(mark.y, kMaxCoordinateMM))
        return QStringLiteral("x and y within 1e6 mm");
    if (mark.grey < 0 || mark.grey > 255)
        return QStringLiteral("grey from 0 to 255");
    switch (mark.kind) {
    case CardSimSceneMark::Circle:
        return positiveSize(mark.diameter) ? QString() : QStringLiteral("diameter above 0, at most 1e5 mm");
    case CardSimSceneMark::Ring:
        if (!positiveSize(mark.diameter))
            return QStringLiteral("diameter above 0, at most 1e5 mm");
        // Strictly below the outer diameter, as equal ones would leave no ring. NaN is refused by
        // the first condition.
        return std::isfinite(mark.innerDiameter) && mark.innerDiameter >= 0.0 && mark.innerDiameter < mark.diameter
                   ? QString()
                   : QStringLiteral("innerDiameter from 0 to below the diameter");
    case CardSimSceneMark::Cross:
    case CardSimSceneMark::Corner:
        if (!positiveSize(mark.length) || !positiveSize(mark.width))
            return QStringLiteral("length and width above 0, at most 1e5 mm");
        return finite(mark.angle, 1e6) ? QString() : QStringLiteral("angle a number of degrees");
    case CardSimSceneMark::Rectangle:
        if (!positiveSize(mark.width) || !positiveSize(mark.height))
            return QStringLiteral("width and height above 0, at most 1e5 mm");
        return finite(mark.angle, 1e6) ? QString() : QStringLiteral("angle a number of degrees");
    case CardSimSceneMark::Edge:
        return finite(mark.angle, 1e6) ? QString() : QStringLiteral("angle a number of degrees");
    }
    // Reached for a kind value outside the enumeration; the switch has no default branch.
    return QStringLiteral("no such kind of mark");
}

// Like the check for marks, it returns the first broken rule or an empty text. setCamera() and
// load() both go through it, so stored cameras satisfy these limits and rendering does not test
// them again.
QString CardSimScene::check(const CardSimSceneCamera &camera)
{
    if (camera.width < 1 || camera.height < 1 || camera.width > maxSide || camera.height > maxSide)
        return QStringLiteral("width and height from 1 to %1").arg(maxSide);
    if (!std::isfinite(camera.pixelsPerMM) || camera.pixelsPerMM <= 0.0 || camera.pixelsPerMM > kMaxPixelsPerMM)
        return QStringLiteral("pixelsPerMM above 0, at most 1e5");
    if (!finite(camera.offsetX, kMaxCoordinateMM) || !finite(camera.offsetY, kMaxCoordinateMM))
        return QStringLiteral("offsetX and offsetY within 1e6 mm");
    // X and Y may each follow just two motors, although the reader lets 1 to 12 through.
    if (camera.xMotor != 1 && camera.xMotor != 8)
        return QStringLiteral("xMotor 1, or 8 for a camera axis");
    if (camera.yMotor != 2 && camera.yMotor != 4)
        return QStringLiteral("yMotor 2, or 4 for platform 2");
    if (!finite(camera.turn, 1e6))
        return QStringLiteral("turn a number of degrees");
    if (!std::isfinite(camera.blur) || camera.blur < 0.0 || camera.blur > kMaxBlur)
        return QStringLiteral("blur from 0 to 100 pixels");
    if (!std::isfinite(camera.noise) || camera.noise < 0.0 || camera.noise > 255.0)
        return QStringLiteral("noise from 0 to 255 grey levels");
    if (camera.focusMotor < 0 || camera.focusMotor > 12)
        return QStringLiteral("focusMotor 0 (none) to 12");
    if (!finite(camera.sharpHeight, kMaxCoordinateMM))
        return QStringLiteral("sharpHeight within 1e6 mm");
    if (!std::isfinite(camera.focusBlur) || camera.focusBlur < 0.0 || camera.focusBlur > 1e4)
        return QStringLiteral("focusBlur from 0 to 1e4 pixels per mm");
    return QString();
}

QString CardSimScene::check(const CardSimSceneGrain &grain)
{
    if (!std::isfinite(grain.sigma) || grain.sigma < 0.0 || grain.sigma > kMaxGrainSigma)
        return QStringLiteral("sigma from 0 to 64 grey levels");
    // The lower bound applies even with sigma 0, so a stored grain has a cell size that can be
    // divided by.
    if (!std::isfinite(grain.size) || grain.size < kMinGrainCellMM || grain.size > kMaxSizeMM)
        return QStringLiteral("size from 1e-4 to 1e5 mm");
    return QString();
}

bool CardSimScene::setGrain(const CardSimSceneGrain &grain, QString *error)
{
    // Validated before the lock is taken; a refused grain changes neither the scene nor its
    // version. The error pointer may be null.
    const QString wrong = check(grain);
    if (!wrong.isEmpty()) {
        if (error)
            *error = wrong;
        return false;
    }
    QMutexLocker lock(&m_mutex);
    m_grain = grain;
    ++m_version;
    return true;
}

CardSimSceneGrain CardSimScene::grain() const
{
    QMutexLocker lock(&m_mutex);
    return m_grain;
}

// False means either a broken rule or a full list; call check() to tell which.
bool CardSimScene::addMark(const CardSimSceneMark &mark)
{
    if (!check(mark).isEmpty())
        return false;
    QMutexLocker lock(&m_mutex);
    if (m_marks.size() >= maxMarks)
        return false;
    m_marks.append(mark);
    ++m_version;
    return true;
}

// Resets marks, background and grain. Cameras, the stage error and burned strokes stay; the
// strokes have clearBurnedMarks().
void CardSimScene::clear()
{
    QMutexLocker lock(&m_mutex);
    m_marks.clear();
    m_background = defaultBackground;
    m_grain = CardSimSceneGrain();
    ++m_version;
}

QVector<CardSimSceneMark> CardSimScene::marks() const
{
    QMutexLocker lock(&m_mutex);
    return m_marks;
}

void CardSimScene::setBackground(int grey)
{
    QMutexLocker lock(&m_mutex);
    // Clamped and not refused: -5 becomes 0 and 300 becomes 255.
    m_background = std::clamp(grey, 0, 255);
    ++m_version;
}

int CardSimScene::background() const
{
    QMutexLocker lock(&m_mutex);
    return m_background;
}

bool CardSimScene::setCamera(int index, const CardSimSceneCamera &camera, QString *error)
{
    // The index is judged first, so a bad one is reported even if the camera is wrong too.
    QString wrong = index < 0 || index >= cameraCount ? QStringLiteral("camera index from 0 to 3") : check(camera);
    if (!wrong.isEmpty()) {
        if (error)
            *error = wrong;
        return false;
    }
    QMutexLocker lock(&m_mutex);
    m_present[size_t(index)] = true;
    m_cameras[size_t(index)] = camera;
    ++m_version;
    return true;
}

void CardSimScene::removeCamera(int index)
{
    if (index < 0 || index >= cameraCount)
        return;
    QMutexLocker lock(&m_mutex);
    // Clearing the flag is enough, since the readers of m_cameras test it before using the entry.
    m_present[size_t(index)] = false;
    ++m_version;
}

bool CardSimScene::hasCamera(int index) const
{
    QMutexLocker lock(&m_mutex);
    return index >= 0 && index < cameraCount && m_present[size_t(index)];
}

// Gives default settings for a bad index or an absent camera; hasCamera() tells these from a
// camera that was set to the defaults.
CardSimSceneCamera CardSimScene::camera(int index) const
{
    QMutexLocker lock(&m_mutex);
    return index >= 0 && index < cameraCount && m_present[size_t(index)] ? m_cameras[size_t(index)]
                                                                          : CardSimSceneCamera();
}

// Comparing two values shows whether the scene was touched in between. Setting an equal value
// raises it as well, so a new number does not prove a different picture.
quint64 CardSimScene::version() const
{
    QMutexLocker lock(&m_mutex);
    return m_version;
}

// Replaces the scene as a whole or not at all. A key missing from the file resets its part to the
// default, so loading does not merge with what was there: without "cameras", no camera remains.
bool CardSimScene::load(const QByteArray &json, QString *error)
{
    QString wrong;
    QJsonParseError parsed;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parsed);
    int background = defaultBackground;
    QVector<CardSimSceneMark> marks;
    std::array<bool, cameraCount> present{};
    std::array<CardSimSceneCamera, cameraCount> cameras{};
    bool hasStageError = false;
    CardSimStageError stageError;
    bool hasGrain = false;
    CardSimSceneGrain grain;
    if (parsed.error != QJsonParseError::NoError) {
        wrong = QStringLiteral("not JSON (%1 at byte %2)").arg(parsed.errorString()).arg(parsed.offset);
    } else if (!document.isObject()) {
        wrong = QStringLiteral("not a JSON object");
    } else {
        ObjectReader r(document.object(), QStringLiteral("scene"));
        QJsonArray markList, cameraList;
        QJsonObject stageErrorObject, grainObject;
        // The flags hasGrain and hasStageError note which objects were given; their members are
        // read further down. finish() comes last, after each known key has been asked for.
        if (!r.integer("background", &background, 0, 255) || !r.object("grain", &grainObject, &hasGrain)
            || !r.array("marks", &markList) || !r.array("cameras", &cameraList)
            || !r.object("stageError", &stageErrorObject, &hasStageError) || !r.finish()) {
            wrong = r.error();
        } else if (markList.size() > maxMarks) {
            wrong = QStringLiteral("more than %1 marks").arg(maxMarks);
        } else if (cameraList.size() > cameraCount) {
            wrong = QStringLiteral("more than %1 cameras").arg(cameraCount);
        }
        // A non-empty wrong stops this loop and the steps after it, so the first error is the one
        // reported.
        for (int i = 0; wrong.isEmpty() && i < markList.size(); ++i) {
            CardSimSceneMark mark;
            if (readMark(markList.at(i), QStringLiteral("marks[%1]").arg(i), &mark, &wrong))
                marks.append(mark);
        }
        // The place in the list is the camera's index. A list that is too long has already set
        // wrong, so i stays within the arrays.
        for (int i = 0; wrong.isEmpty() && i < cameraList.size(); ++i) {
            // null leaves the index without a camera.
            if (cameraList.at(i).isNull())
                continue;
            if (readCamera(cameraList.at(i), QStringLiteral("cameras[%1]").arg(i), &cameras[size_t(i)], &wrong))
                present[size_t(i)] = true;
        }
        if (wrong.isEmpty() && hasGrain)
            readGrain(grainObject, &grain, &wrong);
        if (wrong.isEmpty() && hasStageError)
            readStageError(stageErrorObject, &stageError, &wrong);
    }
    // Nothing shared has been touched up to here, so a bad file leaves the running scene as it
    // was.
    if (!wrong.isEmpty()) {
        if (error)
            *error = wrong;
        return false;
    }
    // All parts change under one lock, so render() cannot copy a mix of two scenes. Burned strokes
    // and the galvo settings are not part of a scene file and stay.
    QMutexLocker lock(&m_mutex);
    m_background = background;
    m_grain = grain;
    m_marks = marks;
    m_present = present;
    m_cameras = cameras;
    // Without the key an earlier stage error is removed, including one set from code.
    m_stageError = hasStageError ? affineMap(stageError) : StageErrorMap();
    ++m_version;
    return true;
}

bool CardSimScene::loadFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Tested before reading, so that an oversized file is not pulled into memory.
    if (file.size() > kMaxSceneBytes) {
        if (error)
            *error = QStringLiteral("larger than 64 MiB");
        return false;
    }
    return load(file.readAll(), error);
}

double CardSimSceneCamera::blurAt(double z) const
{
    // A camera without a focus axis, or a height that is not finite, gets its plain blur.
    if (focusMotor == 0 || focusBlur <= 0.0 || !std::isfinite(z))
        return blur;
    // The two blurs add as squares, as independent Gaussians do. With blur 3, focusBlur 8 and 0.5
    // mm off focus, away is 4 and the result 5 pixels.
    const double away = focusBlur * std::fabs(z - sharpHeight);
    return std::min(std::sqrt(blur * blur + away * away), kMaxBlur);
}

QImage CardSimScene::render(int index, const QPointF &centre, quint64 frame) const
{
    // NaN stands for an unknown height, which makes blurAt() ignore the focus.
    return render(index, centre, std::nan(""), frame);
}

// Returns a null image for a bad index, an absent camera or a failed allocation. Equal scene,
// arguments and frame number give an equal picture, noise included.
QImage CardSimScene::render(int index, const QPointF &centre, double focusHeight, quint64 frame) const
{
    QVector<CardSimSceneMark> marks;
    QVector<CardSimSceneStroke> burned;
    int background = defaultBackground;
    CardSimSceneGrain grain;
    CardSimSceneCamera camera;
    {
        // Held for the copies alone, so other threads can change the scene while this picture is
        // being drawn.
        QMutexLocker lock(&m_mutex);
        if (index < 0 || index >= cameraCount || !m_present[size_t(index)])
            return QImage();
        marks = m_marks;
        burned = m_burned;
        background = m_background;
        grain = m_grain;
        camera = m_cameras[size_t(index)];
    }
    // The camera rides on the stage: it looks from where the stage really is.
    const QPointF seen = centre + stageError(centre - QPointF(camera.offsetX, camera.offsetY));
    QImage image(camera.width, camera.height, QImage::Format_Grayscale8);
    if (image.isNull())
        return image;
    // Wraps the image's own memory, with its row padding, so everything drawn below ends up in the
    // returned image. Steps that write to picture must keep its size and type, or OpenCV would
    // allocate a separate buffer and the image would miss the result.
    cv::Mat picture(camera.height, camera.width, CV_8UC1, image.bits(), size_t(image.bytesPerLine()));
    picture.setTo(cv::Scalar(background));
    const Mapping map(camera, seen);
    // Drawn in the order they were added: a later mark covers an earlier one, and burned strokes
    // cover both.
    for (const CardSimSceneMark &mark : marks)
        drawMark(picture, map, mark);
    for (const CardSimSceneStroke &stroke : burned)
        drawStroke(picture, map, stroke);
    // After marks and strokes, so these carry the grain too, and before the blur, so it softens
    // out of focus like the rest.
    drawGrain(picture, map, grain);
    const double sigma = camera.blurAt(focusHeight);
    // An empty size lets OpenCV derive the kernel from sigma, which must be above 0 for that.
    // Replicated borders keep the picture's rim from darkening.
    if (sigma > 0.0)
        cv::GaussianBlur(picture, picture, cv::Size(), sigma, sigma, cv::BORDER_REPLICATE);
    // Added after the blur, so that it stays sharp from pixel to pixel whatever the focus.
    if (camera.noise > 0.0) {
        cv::Mat noise(picture.size(), CV_32FC1);
        cv::RNG rng(noiseState(camera.seed, frame));
        rng.fill(noise, cv::RNG::NORMAL, 0.0, camera.noise);
        cv::Mat level;
        // The sum is formed in floating point because noise can be negative or push a pixel beyond
        // 255, which 8 bits could not hold before the final clamp.
        picture.convertTo(level, CV_32FC1);
        level += noise;
        level.convertTo(picture, CV_8UC1); // rounded and kept within 0..255
    }
    return image;
}

QString CardSimScene::check(const CardSimStageError &error)
{
    for (double v : {error.x0, error.y0}) {
        if (!finite(v, kMaxStageErrorMM))
            return QStringLiteral("x0 and y0 within 1000 mm");
    }
    // A slope of 1 is accepted, in either direction. These limits cover the coefficients; the
    // resulting error is judged again at each position in stageError().
    for (double v : {error.xPerX, error.xPerY, error.yPerX, error.yPerY}) {
        if (!finite(v, kMaxStageErrorSlope))
            return QStringLiteral("xPerX, xPerY, yPerX and yPerY within 1 mm per mm");
    }
    return QString();
}

bool CardSimScene::setStageError(const CardSimStageError &error, QString *why)
{
    const QString wrong = check(error);
    if (!wrong.isEmpty()) {
        if (why)
            *why = wrong;
        return false;
    }
    // Hands the coefficients to the overload that locks, so no lock may be held here.
    setStageError(affineMap(error));
    return true;
}

void CardSimScene::setStageError(const StageErrorMap &map)
{
    QMutexLocker lock(&m_mutex);
    // An empty map switches the error off. A map given from code is not checked here, as its
    // values are known just when it is called.
    m_stageError = map;
    ++m_version;
}

QPointF CardSimScene::stageError(const QPointF &reported) const
{
    StageErrorMap map;
    {
        // The map is copied out and called without the lock, so a slow one does not hold up other
        // threads.
        QMutexLocker lock(&m_mutex);
        map = m_stageError;
    }
    if (!map)
        return {};
    const QPointF error = map(reported);
    // Out-of-range results count as no error at all and are not clamped: a slope of 1 at 5000 mm
    // would give 5000 mm and is ignored.
    if (!finite(error.x(), kMaxStageErrorMM) || !finite(error.y(), kMaxStageErrorMM))
        return {};
    return error;
}

// --- burned marks ----------------------------------------------------------

void CardSimScene::setGalvoFactor(double mmPerUnit)
{
    // Bad values are ignored and the former factor stays. The version does not change, since
    // strokes already burned are stored in mm and keep their size.
    if (!(std::isfinite(mmPerUnit) && mmPerUnit > 0.0))
        return;
    QMutexLocker lock(&m_mutex);
    m_galvoFactor = mmPerUnit;
}

double CardSimScene::galvoFactor() const
{
    QMutexLocker lock(&m_mutex);
    return m_galvoFactor;
}

void CardSimScene::setGalvoDistortion(const GalvoDistortion &distortion)
{
    QMutexLocker lock(&m_mutex);
    // Applies to strokes burned from now on; an empty function switches it off and lets burnLine()
    // use a single piece again.
    m_galvoDistortion = distortion;
}

void CardSimScene::setBurnWidth(double mm)
{
    // An unusable width is ignored silently. Each stroke records the width in force when it was
    // burned, so older ones keep theirs.
    if (!(std::isfinite(mm) && mm > 0.0 && mm <= kMaxSizeMM))
        return;
    QMutexLocker lock(&m_mutex);
    m_burnWidth = mm;
}

double CardSimScene::burnWidth() const
{
    QMutexLocker lock(&m_mutex);
    return m_burnWidth;
}

void CardSimScene::setBurnGrey(int grey)
{
    QMutexLocker lock(&m_mutex);
    m_burnGrey = std::clamp(grey, 0, 255);
}

// The end points are galvo positions in galvo units, the stage position is in mm. False means that
// nothing was burned, because of bad values or a full list.
bool CardSimScene::burnLine(const QPointF &stage, const QPointF &from, const QPointF &to)
{
    if (!finite(from.x(), kMaxCoordinateMM) || !finite(from.y(), kMaxCoordinateMM)
        || !finite(to.x(), kMaxCoordinateMM) || !finite(to.y(), kMaxCoordinateMM))
        return false;
    bool bent = false;
    {
        QMutexLocker lock(&m_mutex);
        bent = bool(m_galvoDistortion);
    }
    // A distortion bends the straight move: it is followed in short pieces.
    int pieces = 1;
    if (bent) {
        // Taken in mm, because the piece length is. galvoFactor() locks the mutex itself, which is
        // why the block above has ended.
        const double length = std::hypot(to.x() - from.x(), to.y() - from.y()) * galvoFactor();
        // A move of 0.12 mm becomes 3 pieces and one without length still gets 1, so the division
        // below is defined. Moves beyond 204.8 mm reach the limit and get longer pieces.
        pieces = std::clamp(int(std::ceil(length / kBurnPieceMM)), 1, kMaxBurnPieces);
    }
    QVector<QPointF> points;
    points.reserve(pieces + 1);
    // Both ends are included, so n pieces give n + 1 points.
    for (int i = 0; i <= pieces; ++i)
        points.append(from + (to - from) * (double(i) / pieces));
    return addStroke(stage, points);
}

// Starts at "from" and turns about the centre, with positive degrees running from the x axis
// towards the y axis in galvo coordinates.
bool CardSimScene::burnArc(const QPointF &stage, const QPointF &from, const QPointF &centre, double sweepDegrees)
{
    if (!finite(from.x(), kMaxCoordinateMM) || !finite(from.y(), kMaxCoordinateMM)
        || !finite(centre.x(), kMaxCoordinateMM) || !finite(centre.y(), kMaxCoordinateMM)
        || !std::isfinite(sweepDegrees))
        return false;
    // More than a full turn would retrace the same circle, so it is cut to one; the sign, and with
    // it the direction, is kept.
    const double sweep = std::clamp(sweepDegrees, -360.0, 360.0) * kPi / 180.0;
    const double radius = std::hypot(from.x() - centre.x(), from.y() - centre.y());
    const double start = std::atan2(from.y() - centre.y(), from.x() - centre.x());
    // Enough chords that each stays within kBurnChordMM of the arc in mm.
    const double mmRadius = radius * galvoFactor();
    int pieces = 8;
    // Each chord spans twice the angle whose cosine is 1 - kBurnChordMM / mmRadius. A full circle
    // of 1 mm radius takes 100 chords. Radii no larger than the tolerance skip this, as acos could
    // leave its domain.
    if (mmRadius > kBurnChordMM)
        pieces = int(std::ceil(std::fabs(sweep) / (2.0 * std::acos(1.0 - kBurnChordMM / mmRadius))));
    // Short sweeps still get 8 chords, and the cap bounds the points of very large arcs.
    pieces = std::clamp(pieces, 8, kMaxBurnPieces);
    QVector<QPointF> points;
    points.reserve(pieces + 1);
    for (int i = 0; i <= pieces; ++i) {
        const double t = start + sweep * i / pieces;
        points.append(centre + QPointF(radius * std::cos(t), radius * std::sin(t)));
    }
    return addStroke(stage, points);
}

// The common end of both burn calls: it takes undistorted galvo points and stores them as machine
// points in mm, ready for drawStroke().
bool CardSimScene::addStroke(const QPointF &stage, const QVector<QPointF> &galvoPoints)
{
    if (!finite(stage.x(), kMaxCoordinateMM) || !finite(stage.y(), kMaxCoordinateMM))
        return false;
    double factor = 1.0;
    GalvoDistortion distortion;
    CardSimSceneStroke stroke;
    {
        QMutexLocker lock(&m_mutex);
        // An early way out that spares the distortion work when the list is already full.
        if (m_burned.size() >= maxBurnedStrokes)
            return false;
        // Settings are copied together, so the whole stroke uses one consistent set even if
        // another thread changes them meanwhile. The distortion then runs without the lock.
        factor = m_galvoFactor;
        distortion = m_galvoDistortion;
        stroke.width = m_burnWidth;
        stroke.grey = m_burnGrey;
    }
    // The laser burns where the stage really stands, as the cameras look from there.
    const QPointF at = stage + stageError(stage);
    stroke.points.reserve(galvoPoints.size());
    for (const QPointF &p : galvoPoints) {
        // Scaled first, so the distortion receives and returns mm in the galvo's field.
        QPointF field = p * factor;
        if (distortion)
            field = distortion(field);
        // One unusable point discards the whole stroke; nothing partial is stored.
        if (!finite(field.x(), kMaxCoordinateMM) || !finite(field.y(), kMaxCoordinateMM))
            return false;
        stroke.points.append(at + field);
    }
    QMutexLocker lock(&m_mutex);
    // Tested again because the lock was released in between and other threads may have filled the
    // list.
    if (m_burned.size() >= maxBurnedStrokes)
        return false;
    m_burned.append(stroke);
    ++m_version;
    return true;
}

// Returns the strokes in machine mm, with distortion and stage error already applied, in the order
// they were burned.
QVector<CardSimSceneStroke> CardSimScene::burnedMarks() const
{
    QMutexLocker lock(&m_mutex);
    return m_burned;
}

void CardSimScene::clearBurnedMarks()
{
    QMutexLocker lock(&m_mutex);
    // Neither clear() nor load() empties this list, so a scene that should start unburned needs
    // this call as well.
    m_burned.clear();
    ++m_version;
}

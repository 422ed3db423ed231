/*
 * Draws the traces of an imported Gerber layer into an image and scores how well it agrees with a
 * stored picture of the same layer. The reader's data goes through rasterise to an image, maskOf
 * reduces both pictures to black-pixel masks, and compare slides one over the other and measures
 * the overlap in both directions, so the two need not share an origin or a size. A separate test
 * counts full circles in a silkscreen layer straight from the polyline vertices, without drawing.
 */
#include "tests/documents/ImportTestSupport.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>
#include <cmath>
#include <vector>

using namespace ImportTest;

// Our entities rasterised at 300 dpi beside renders of the same files made by an
// independent Gerber viewer (black on white, window fitted to the image).

namespace {

const double Dpi = 300;
const double PixelsPerMm = Dpi / 25.4;

struct Mask
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> black;
    std::vector<QPoint> points; // the black pixels
    QRect box; // of the black pixels

    // Anything outside the mask counts as white, so the shifted lookups in covered and the
    // neighbour lookups in dilated need no clipping of their own.
    bool at(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && black[size_t(y) * width + x]; }
};

Mask maskOf(const QImage &image)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    Mask m;
    m.width = grey.width();
    m.height = grey.height();
    m.black.assign(size_t(m.width) * m.height, 0);
    for (int y = 0; y < m.height; ++y) {
        // Rows are fetched one at a time because QImage pads each scan line to a multiple of four
        // bytes; indexing by y * width would drift on other widths.
        const uchar *row = grey.constScanLine(y);
        for (int x = 0; x < m.width; ++x)
            if (row[x] < 128) {
                m.black[size_t(y) * m.width + x] = 1;
                m.points.emplace_back(x, y);
                // Uniting with a null QRect yields the other rectangle, so the first black pixel
                // starts the box; an all-white image leaves it null.
                m.box |= QRect(x, y, 1, 1);
            }
    }
    return m;
}

// Black where the mask has black within one pixel (a 3 x 3 maximum, in two passes).
Mask dilated(const Mask &m)
{
    // Each pass reads one mask and writes another, otherwise a pixel blackened a moment ago would
    // spread along the whole row. The points and box are copied unchanged, so they still describe
    // the undilated pixels.
    Mask rows = m;
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x)
            rows.black[size_t(y) * m.width + x] = m.at(x - 1, y) || m.at(x, y) || m.at(x + 1, y);
    Mask d = rows;
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x)
            d.black[size_t(y) * m.width + x] = rows.at(x, y - 1) || rows.at(x, y) || rows.at(x, y + 1);
    return d;
}

// Share of a's black pixels that b, shifted by (dx, dy), has within one pixel.
double covered(const Mask &a, const Mask &bDilated, int dx, int dy)
{
    long hit = 0;
    for (const QPoint &p : a.points)
        hit += bDilated.at(p.x() + dx, p.y() + dy);
    // A mask without black scores 0, so a blank drawing fails the thresholds instead of dividing
    // by zero.
    return a.points.empty() ? 0 : double(hit) / double(a.points.size());
}

// Width of the stroke for an aperture number, taken from its first modifier. An unknown aperture
// or one without modifiers gives 0, which rasterise draws as a hairline; square is set on either
// path.
double apertureWidth(const QMap<int, KAperture> &apertures, int number, bool *square)
{
    const auto it = apertures.constFind(number);
    *square = false;
    if (it == apertures.constEnd() || it->modifiers.isEmpty())
        return 0;
    *square = it->type == KAperture::Rectangle;
    return it->modifiers[0];
}

// Flash outlines filled, paths stroked with the width of their aperture.
QImage rasterise(const KGerberData &data, int *count)
{
    struct Item
    {
        KEntityHandle entity;
        bool flash;
        double width;
        bool square;
    };
    std::vector<Item> items;
    QRectF extent;
    for (const KGerberImage &image : data.images)
        for (const KGerberLayer &layer : image.layers)
            for (const KTrace &trace : layer.traces) {
                const KEntityHandle e = GerberFileInterface::traceEntity(trace, data.apertures);
                if (!e)
                    continue;
                // A trace of one point is a flash: its entity is already the outline of the
                // aperture, so it keeps width 0 and the extent is not widened for it.
                Item item{e, trace.points.size() == 1, 0, false};
                if (!item.flash)
                    item.width = apertureWidth(data.apertures, trace.number, &item.square);
                const double h = item.width / 2;
                // A stroke reaches half its width beyond the path, so the extent grows by h on
                // each side; it must be complete before the canvas can be sized.
                extent |= QRectF(QPointF(e->minX() - h, e->minY() - h), QPointF(e->maxX() + h, e->maxY() + h));
                items.push_back(item);
            }
    *count = int(items.size());
    const int margin = 8;
    // An extent 25.4 mm wide gives 300 pixels plus two margins of 8, so 316.
    QImage out(int(std::ceil(extent.width() * PixelsPerMm)) + 2 * margin,
               int(std::ceil(extent.height() * PixelsPerMm)) + 2 * margin, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Painter transforms apply to a point in reverse order of these calls: shift to the extent's
    // corner, scale to pixels with y flipped, then add the margin. With y pointing up, bottom() is
    // the largest y, so the point (left, bottom) lands on pixel (8, 8).
    painter.translate(margin, margin);
    painter.scale(PixelsPerMm, -PixelsPerMm);
    painter.translate(-extent.left(), -extent.bottom());
    for (const Item &item : items) {
        const std::vector<QPointF> points = item.entity->toPoints(0.002);
        QPolygonF polygon(int(points.size()));
        std::copy(points.begin(), points.end(), polygon.begin());
        if (item.flash) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::black);
            painter.drawPolygon(polygon);
        } else {
            QPen pen(Qt::black, item.width, Qt::SolidLine, item.square ? Qt::SquareCap : Qt::RoundCap,
                     item.square ? Qt::MiterJoin : Qt::RoundJoin);
            // A cosmetic pen ignores the painter's scale, so a stroke of width 0 still shows as a
            // thin line; real widths stay in mm and are scaled.
            pen.setCosmetic(item.width <= 0);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawPolyline(polygon);
        }
    }
    return out;
}

struct Score
{
    double precision = 0;
    double recall = 0;
};

// Aligns the boxes of the black pixels, then keeps the best offset within two
// pixels of that alignment.
Score compare(const QImage &ours, const QImage &reference)
{
    const Mask a = maskOf(ours);
    const Mask b = maskOf(reference);
    const Mask aWide = dilated(a);
    const Mask bWide = dilated(b);
    // Offset that carries a pixel of ours into the reference: with left edges at 8 and 20 it is
    // 12, and the loop tries 10 to 14. Recall looks the other way, from reference to ours, and so
    // uses the negated offset.
    const int baseX = b.box.left() - a.box.left();
    const int baseY = b.box.top() - a.box.top();
    Score best;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            Score s;
            s.precision = covered(a, bWide, baseX + dx, baseY + dy);
            s.recall = covered(b, aWide, -(baseX + dx), -(baseY + dy));
            if (s.precision + s.recall > best.precision + best.recall)
                best = s;
        }
    return best;
}

} // namespace

struct RenderCase
{
    const char *file;
    const char *render;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RenderCase.
void PrintTo(const RenderCase &c, std::ostream *os)
{
    *os << c.file;
}

// GoogleTest accepts only letters, digits and underscores here, and names must be unique:
// "protel-pnp/SE_SG_IF_V2.GTO" becomes "SE_SG_IF_V2_GTO". The folder is dropped, so two cases with
// equal file names in different folders would clash.
std::string caseName(const ::testing::TestParamInfo<RenderCase> &info)
{
    std::string name = QFileInfo(QString::fromLatin1(info.param.file)).fileName().toStdString();
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

class GerberRender : public ::testing::TestWithParam<RenderCase>
{
};

TEST_P(GerberRender, MatchesReferenceRender)
{
    VARNOK_REQUIRE_SHARED();
    const RenderCase c = GetParam();
    const QImage reference(VarnokTest::sharedDir() + "/fixtures/gerber/renders/" + c.render);
    ASSERT_FALSE(reference.isNull()) << c.render;
    const Gerber g = readGerberFile(copyFixture(c.file, QStringLiteral("layer.gbr")));
    ASSERT_TRUE(g.ok) << c.file;
    int count = 0;
    const QImage ours = rasterise(g.data(), &count);
    // The rasterised traces are the entities the document gets.
    EXPECT_EQ(count, g.entities().size());
    const Score s = compare(ours, reference);
    std::printf("%s: precision %.4f recall %.4f\n", c.file, s.precision, s.recall);
    // Low precision means we draw something the reference lacks, low recall that we miss something
    // it has. Up to 3 in 100 black pixels may lie more than a pixel off.
    EXPECT_GE(s.precision, 0.97);
    EXPECT_GE(s.recall, 0.97);
}

INSTANTIATE_TEST_SUITE_P(Files, GerberRender,
                         ::testing::Values(RenderCase{"protel-pnp/SE_SG_IF_V2.GTO", "protel-pnp_SE_SG_IF_V2.GTO.png"},
                                           RenderCase{"protel-pnp/SE_SG_IF_V2.GTL", "protel-pnp_SE_SG_IF_V2.GTL.png"},
                                           RenderCase{"protel-pnp/SE_SG_IF_V2.GBL", "protel-pnp_SE_SG_IF_V2.GBL.png"},
                                           RenderCase{"protel-pnp/SE_SG_IF_V2.GM1", "protel-pnp_SE_SG_IF_V2.GM1.png"},
                                           RenderCase{"hellboard/hellboard.fab.gbr",
                                                      "hellboard_hellboard.fab.gbr.png"}),
                         caseName);

TEST(GerberRenderFiles, SilkscreenRingsAreFullCircles)
{
    VARNOK_REQUIRE_SHARED();
    const Gerber g = readGerberFile(copyFixture("protel-pnp/SE_SG_IF_V2.GTO", QStringLiteral("silk.gbr")));
    ASSERT_TRUE(g.ok);
    // Arcs back to their start (with a radius) become closed three-vertex rings.
    int rings = 0;
    for (const KEntityHandle &e : g.entities()) {
        const QList<KPolylineVertex> v = verticesOf(e);
        // A bulge of 1 or -1 is a half circle, so two in a row that end exactly on the starting
        // vertex make one ring. Writing the bound as i + 2 skips polylines with fewer than three
        // vertices.
        for (int i = 0; i + 2 < v.size(); ++i)
            if (std::fabs(v[i].bulge) == 1 && std::fabs(v[i + 1].bulge) == 1 && v[i].x == v[i + 2].x
                && v[i].y == v[i + 2].y)
                ++rings;
    }
    EXPECT_EQ(rings, 35);
}

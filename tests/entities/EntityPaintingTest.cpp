// Pixel probes of entity painting on an offscreen image: the canvas transform
// is set up by hand exactly as the canvas does it (factor, offset, y up).

#include "entities/KEntityCustom.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPoint.h"
#include "entities/KEntityPolyline.h"
#include "entities/KEntityRectangle.h"
#include "settings/KLayerDefaults.h"
#include "settings/KUserSetting.h"
#include "tests/entities/TestViewPort.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {
// qRgb() sets the alpha byte to 0xff, so black is not 0. That leaves 0 free to mean "any colour"
// in lit() and litNear().
const QRgb kBlack = qRgb(0, 0, 0);

// An offscreen image together with the zoom and offset it is painted with. Making a canvas also
// changes the shared view port, so the latest one decides what painting code reads there: finish
// painting on one canvas before making the next. The pixels of an earlier canvas can still be
// probed afterwards.
struct Canvas
{
    QImage image;
    double factor;
    QPointF offset;

    Canvas(double f, const QPointF &o, int w = 200, int h = 200) : image(w, h, QImage::Format_RGB32), factor(f), offset(o)
    {
        // A new QImage holds undefined pixels, and the probes take whatever isn't black for
        // painted.
        image.fill(kBlack);
        // The view port gets the same factor and offset as the painter's transform in draw(), so
        // code that asks either one sees the same zoom.
        TestViewPort::instance()->setFactor(f);
        TestViewPort::instance()->setOffset(o);
    }

    // Lets draw() paint in drawing coordinates through the canvas transform.
    void draw(const std::function<void(QPainter &)> &draw)
    {
        QPainter painter(&image);
        // Maps (x, y) to (factor * x + offset.x, offset.y - factor * y); the negative factor turns
        // y upwards. With factor 4 and offset (20, 100), the point (0, 1) lands on (20, 96).
        painter.setTransform(QTransform(factor, 0, 0, -factor, offset.x(), offset.y()));
        // This calls the parameter, which hides the method of the same name, so there is no
        // recursion.
        draw(painter);
    }
    void paint(KEntity &entity)
    {
        draw([&](QPainter &p) { entity.paint(&p); });
    }

    // Repeats the transform of draw() by hand; the two must stay in step or the probes look in the
    // wrong place.
    QPointF screen(double x, double y) const { return QPointF(factor * x + offset.x(), offset.y() - factor * y); }
    QRgb at(int x, int y) const { return image.pixel(x, y); }

    // Collects the painted pixels row by row from the top; with a colour given, only exact matches
    // count, so blended edge pixels are left out.
    QList<QPoint> lit(QRgb only = 0) const
    {
        QList<QPoint> out;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = image.pixel(x, y);
                if (c != kBlack && (only == 0 || c == only))
                    out.append(QPoint(x, y));
            }
        return out;
    }
    // Some pixel within one pixel of the screen point has the colour (any non-black when 0).
    bool litNear(const QPointF &s, QRgb only = 0) const
    {
        // The 3 by 3 window absorbs the rounding of lines to pixels. For a check that nothing is
        // there, the probed point must therefore lie more than a pixel or so from the nearest
        // line.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                // floor() rounds negative coordinates down as well, where a plain cast would round
                // them towards zero.
                const int x = int(std::floor(s.x())) + dx, y = int(std::floor(s.y())) + dy;
                if (!image.rect().contains(x, y))
                    continue;
                const QRgb c = image.pixel(x, y);
                if (c != kBlack && (only == 0 || c == only))
                    return true;
            }
        return false;
    }
};

QRgb rgbOf(const QColor &c)
{
    return c.rgb();
}

// The canvas switches as a fresh canvas has them, whatever ran before.
class EntityPainting : public ::testing::Test
{
protected:
    // Runs before each test of the fixture. The view port and the user settings outlive a test, so
    // a switch left changed, for instance by an ASSERT that returns early, would otherwise reach
    // the next one. Zoom and offset are not reset here, as each Canvas sets its own.
    void SetUp() override
    {
        TestViewPort *view = TestViewPort::instance();
        view->setArrowVisible(true);
        view->setNotClosedRectVisible(false);
        view->setNotClosedRedVisible(false);
        view->setStartPntOrderArrowJLineOmitLayers({});
        KUserSetting::instance()->setSelectEntityDashShow(false);
    }
};

// The fifth vertex repeats the first, which is what closes the polyline.
KEntityPolyline unitSquare()
{
    return KEntityPolyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}});
}
} // namespace

TEST_F(EntityPainting, DrawColorFollowsStateThenLayer)
{
    TestViewPort *view = TestViewPort::instance();
    KEntityLine open(0, 0, 1, 1);
    KEntityRectangle closed(0, 0, 2, 2, 0, 0, false, 0);
    ASSERT_FALSE(open.isClosed());
    ASSERT_TRUE(closed.isClosed());
    open.setLayer(3);
    closed.setLayer(3);

    const QColor white(0xff, 0xff, 0xff), red(0xff, 0, 0), darkYellow(0x80, 0x80, 0), magenta(0xff, 0, 0xff);
    struct Row
    {
        const char *what;
        KEntity *entity;
        quint32 set, clear;
        bool redOpen;
        QColor expected;
    };
    // The rows spell out the order of precedence: not coloured by layer, open with red marks on,
    // cut done, waiting for a manual order, selected, and finally the layer colour. Several rows
    // also set flags of lower rank to show that the higher one wins, such as "cut done" with
    // Selected set too.
    const Row rows[] = {
        {"plain closed", &closed, 0, 0, false, layerColor(3)},
        {"plain open, red marks off", &open, 0, 0, false, layerColor(3)},
        {"not by layer beats everything", &open, KEntity::CutDone | KEntity::Selected, KEntity::ColorByLayer, true,
         white},
        {"open and red marks on", &open, KEntity::CutDone | KEntity::Selected, 0, true, red},
        {"closed ignores red marks", &closed, 0, 0, true, layerColor(3)},
        {"cut done", &closed, KEntity::CutDone | KEntity::ManualOrderPending | KEntity::Selected, 0, false,
         darkYellow},
        {"waiting for a manual order", &closed, KEntity::ManualOrderPending | KEntity::Selected, 0, false, white},
        {"selected", &closed, KEntity::Selected, 0, false, magenta},
    };
    for (const Row &row : rows) {
        const quint32 saved = row.entity->flags();
        // Clearing comes after setting, so a bit named in both would end up off.
        row.entity->setFlags((saved | row.set) & ~row.clear);
        view->setNotClosedRedVisible(row.redOpen);
        EXPECT_EQ(KEntity::drawColor(*row.entity), row.expected) << row.what;
        // The two entities are shared by the rows, so the flags go back before the next row reads
        // them as its starting point.
        row.entity->setFlags(saved);
    }
    view->setNotClosedRedVisible(false);

    // A selected entity on a frozen layer shows its layer colour.
    closed.setFlag(KEntity::Selected);
    // This array is global and SetUp() does not reset it, so it has to be put back by hand below.
    layerFrozenFlags[3] = true;
    EXPECT_EQ(KEntity::drawColor(closed), layerColor(3));
    layerFrozenFlags[3] = false;
    closed.setLayer(0);
    // The selection has to go first, or the magenta of a selected entity would hide the layer
    // colour.
    closed.setFlag(KEntity::Selected, false);
    EXPECT_EQ(KEntity::drawColor(closed), defaultLayerColors.at(0));
    closed.setLayer(19);
    EXPECT_EQ(KEntity::drawColor(closed), defaultLayerColors.at(19));
}

TEST_F(EntityPainting, SmallEntityIsOnePointAtItsCornerLargerOneItsOutline)
{
    KEntityPolyline square = unitSquare();
    const QRgb colour = rgbOf(KEntity::drawColor(square));

    // At 4 px per unit the square is 4 pixels wide and shrinks to one dot; at 6 px, below, it is
    // drawn in full. The limit lies between the two.
    Canvas four(4, QPointF(20, 100));
    four.paint(square);
    const QList<QPoint> dots = four.lit();
    ASSERT_EQ(dots.size(), 1);
    EXPECT_LE(std::abs(dots[0].x() - 20), 1);
    EXPECT_LE(std::abs(dots[0].y() - 96), 1); // corner (minX, maxY)
    EXPECT_EQ(four.at(dots[0].x(), dots[0].y()), colour);

    Canvas six(6, QPointF(20, 100));
    six.paint(square);
    EXPECT_GT(six.lit().size(), 12);
    for (const QPointF &mid : {QPointF(0.5, 0), QPointF(1, 0.5), QPointF(0.5, 1), QPointF(0, 0.5)})
        EXPECT_TRUE(six.litNear(six.screen(mid.x(), mid.y()), colour)) << mid.x() << "," << mid.y();
    // The centre is 3 pixels from each side, so the one-pixel window can't touch the outline.
    EXPECT_FALSE(six.litNear(six.screen(0.5, 0.5))); // the inside stays empty
}

TEST_F(EntityPainting, LeadsUnderThreePixelsAndLaserOffSegmentsAreSkipped)
{
    KEntityLine owner(0, 0, 1, 1);
    struct Row
    {
        const char *what;
        double length;
        quint8 flags;
        bool drawn;
        double arrowLength;
    };
    // At factor 1 lengths are pixels. A lead is drawn from 3 px on, limit included, even with the
    // laser off, whereas a cut with the laser off is skipped. Drawn segments add their length to
    // arrowLength, except compensated ones.
    const Row rows[] = {
        {"lead of 2.9 px", 2.9, KPathSegment::Lead, false, 0},
        {"lead of 3 px", 3, KPathSegment::Lead, true, 3},
        {"laser-off lead", 40, KPathSegment::Lead | KPathSegment::LaserOff, true, 40},
        {"laser-off cut", 100, KPathSegment::LaserOff, false, 0},
        {"plain cut", 30, 0, true, 30},
        {"compensated cut: no arrow length", 30, KPathSegment::Compensated, true, 0},
    };
    for (const Row &row : rows) {
        Canvas c(1, QPointF(10, 100));
        // PaintState adds up from segment to segment, so each row starts with a fresh one.
        KEntity::PaintState state;
        const KPathSegment seg = KPathSegment::line(0, 0, row.length, 0, row.flags);
        c.draw([&](QPainter &p) { KEntity::paintSegment(&p, owner, state, seg, owner.layer()); });
        EXPECT_EQ(!c.lit().isEmpty(), row.drawn) << row.what;
        EXPECT_DOUBLE_EQ(state.arrowLength, row.arrowLength) << row.what;
    }

    // Pens of the leads: white, gray dashed when laser-off.
    TestViewPort::instance()->setArrowVisible(false);
    Canvas c(1, QPointF(10, 100));
    KEntity::PaintState state;
    c.draw([&](QPainter &p) {
        KEntity::paintSegment(&p, owner, state, KPathSegment::line(0, 0, 60, 0, KPathSegment::Lead), 1);
        KEntity::paintSegment(&p, owner, state,
                              KPathSegment::line(0, 20, 60, 20, KPathSegment::Lead | KPathSegment::LaserOff), 1);
    });
    // A solid line from 0 to 60 covers both end pixels, hence 61.
    EXPECT_EQ(c.lit(qRgb(255, 255, 255)).size(), 61);
    const int gray = c.lit(QColor(Qt::gray).rgb()).size();
    // The same length in gray must show gaps but not vanish: a solid line would give 61 pixels.
    EXPECT_GT(gray, 10);
    EXPECT_LT(gray, 55);
}

TEST_F(EntityPainting, InvalidLeadIsRedWithABox)
{
    KEntityLine owner(0, 0, 1, 1);
    Canvas c(1, QPointF(10, 150));
    KEntity::PaintState state;
    const KPathSegment lead = KPathSegment::line(20, 20, 80, 60, KPathSegment::Lead | KPathSegment::InvalidLead);
    c.draw([&](QPainter &p) { KEntity::paintSegment(&p, owner, state, lead, 1); });
    const QRgb red = qRgb(255, 0, 0);
    EXPECT_EQ(c.lit(red).size(), c.lit().size());
    // The lead is the diagonal through (50, 40). Two corners off it and the middles of the top and
    // right sides can be lit only by the box.
    for (const QPointF &corner : {QPointF(20, 60), QPointF(80, 20), QPointF(50, 60), QPointF(80, 40)})
        EXPECT_TRUE(c.litNear(c.screen(corner.x(), corner.y()), red)) << corner.x() << "," << corner.y();
}

TEST_F(EntityPainting, ArrowsEveryEightyFirstPixelPointingAlongThePath)
{
    KEntityLine owner(0, 0, 1, 1);
    for (const bool reversedPath : {false, true}) {
        Canvas c(1, QPointF(50, 100), 200, 200);
        // One state serves all 100 segments: the distance since the last arrow is carried in it,
        // so many short segments get arrows like one long line.
        KEntity::PaintState state;
        c.draw([&](QPainter &p) {
            for (int i = 0; i < 100; ++i) {
                // Both directions cover x from 0 to 100; only the order and the ends of the
                // segments are swapped.
                const double a = reversedPath ? 100 - i : i;
                const double b = reversedPath ? 99 - i : i + 1;
                KEntity::paintSegment(&p, owner, state, KPathSegment::line(a, 0, b, 0), owner.layer());
            }
        });
        // The 81st segment takes the length past 80, which draws an arrow and starts again from 0;
        // the other 19 segments leave 19.
        EXPECT_DOUBLE_EQ(state.arrowLength, 19);
        // The head's strokes lie off the path, behind its tip at x = 81 (or 19 going back).
        const double tip = reversedPath ? 19 : 81;
        // The path lies at y = 0, which is pixel row 100, so whatever is lit in other rows belongs
        // to the arrow head.
        QList<QPoint> off;
        for (const QPoint &p : c.lit())
            if (p.y() != 100)
                off.append(p);
        ASSERT_FALSE(off.isEmpty()) << reversedPath;
        bool above = false, below = false;
        for (const QPoint &p : off) {
            // Subtracting the offset of 50 gives drawing units at factor 1. Behind the tip is
            // negative going forward and positive going back, with one pixel of play in front.
            const double along = (p.x() - 50) - tip; // drawing x relative to the tip
            EXPECT_LE(std::abs(p.y() - 100), 6);
            if (reversedPath)
                EXPECT_TRUE(along >= -1 && along <= 10) << p.x();
            else
                EXPECT_TRUE(along >= -10 && along <= 1) << p.x();
            above |= p.y() < 100;
            below |= p.y() > 100;
        }
        EXPECT_TRUE(above && below);
    }

    // On an omitted layer the path is drawn, but without arrows.
    TestViewPort::instance()->setStartPntOrderArrowJLineOmitLayers({0, 1, 13});
    Canvas c(1, QPointF(50, 100));
    KEntity::PaintState state;
    c.draw([&](QPainter &p) {
        for (int i = 0; i < 100; ++i)
            KEntity::paintSegment(&p, owner, state, KPathSegment::line(i, 0, i + 1, 0), 1);
    });
    // With layer 1 on the list the length is not even added up, so it stays 0 instead of reaching
    // 19.
    EXPECT_DOUBLE_EQ(state.arrowLength, 0);
    EXPECT_FALSE(c.lit().isEmpty());
    for (const QPoint &p : c.lit())
        EXPECT_EQ(p.y(), 100);
    // With the list empty again, the missing arrows below can only come from the arrow switch.
    TestViewPort::instance()->setStartPntOrderArrowJLineOmitLayers({});

    // Arrows off: none either.
    TestViewPort::instance()->setArrowVisible(false);
    KEntity::PaintState quiet;
    Canvas d(1, QPointF(50, 100));
    // At 100 px this segment is longer than the 80 px between arrows.
    d.draw([&](QPainter &p) { KEntity::paintSegment(&p, owner, quiet, KPathSegment::line(0, 0, 100, 0), 1); });
    EXPECT_DOUBLE_EQ(quiet.arrowLength, 0);
    for (const QPoint &p : d.lit())
        EXPECT_EQ(p.y(), 100);
}

TEST_F(EntityPainting, ThinningDrawsRunsOfTinySegmentsAsSparsePoints)
{
    KEntityLine owner(0, 0, 1, 1);
    TestViewPort::instance()->setArrowVisible(false);
    Canvas c(1, QPointF(0, 100));
    KEntity::PaintState state;
    // 400 segments of 0.25 px along 100 px: one point every four segments (1.0 px).
    c.draw([&](QPainter &p) {
        for (int i = 0; i < 400; ++i)
            KEntity::paintSegment(&p, owner, state, KPathSegment::line(10 + i * 0.25, 0, 10 + (i + 1) * 0.25, 0), 1);
    });
    const int points = c.lit().size();
    EXPECT_GE(points, 95);
    EXPECT_LE(points, 101);
    // The length is gathered until a point is drawn and then starts again from 0. 400 is a
    // multiple of four and quarters are exact in binary, so nothing is left over.
    EXPECT_DOUBLE_EQ(state.thinLength, 0);
}

TEST_F(EntityPainting, PointMarksAndRingCuts)
{
    KEntityLine owner(0, 0, 1, 1);
    const QRgb white = qRgb(255, 255, 255);
    for (const bool selected : {false, true}) {
        owner.setFlag(KEntity::Selected, selected);
        Canvas c(0.5, QPointF(50, 50), 100, 100);
        KEntity::PaintState state;
        c.draw([&](QPainter &p) {
            KEntity::paintSegment(&p, owner, state, KPathSegment::line(0, 0, 0, 0, KPathSegment::PointMark), 1);
        });
        // A 6-pixel circle whatever the zoom, hollow when selected.
        const QList<QPoint> px = c.lit(white);
        ASSERT_FALSE(px.isEmpty());
        // Adding 0.5 measures from the pixel's centre. The radius is 3 pixels, and the limit of
        // 4.5 leaves room for the pen and rounding.
        for (const QPoint &p : px)
            EXPECT_LE(std::hypot(p.x() + 0.5 - 50, p.y() + 0.5 - 50), 4.5);
        // The centre pixel tells filled from hollow: it is white only when the owner isn't
        // selected.
        EXPECT_EQ(c.at(50, 50) == white, !selected);
        EXPECT_DOUBLE_EQ(state.arrowLength, 0);
    }
    owner.setFlag(KEntity::Selected, false);

    for (const bool laserOff : {false, true}) {
        Canvas c(1, QPointF(100, 100));
        KEntity::PaintState state;
        const quint8 f = KPathSegment::RingCut | (laserOff ? KPathSegment::LaserOff : 0);
        c.draw([&](QPainter &p) { KEntity::paintSegment(&p, owner, state, KPathSegment::line(20, 0, 20, 40, f), 1); });
        EXPECT_TRUE(c.lit().isEmpty());
        // The first ring cut paints nothing and only leaves its two ends in the state. The second
        // one uses them up, so the same state must be passed to both calls even though each has
        // its own painter.
        ASSERT_EQ(state.ringPoints.size(), 2);
        c.draw([&](QPainter &p) { KEntity::paintSegment(&p, owner, state, KPathSegment::line(0, 0, -30, 30, f), 1); });
        EXPECT_TRUE(state.ringPoints.isEmpty());
        const QRgb pen = laserOff ? QColor(Qt::gray).rgb() : white;
        EXPECT_GT(c.lit(pen).size(), 20);
        EXPECT_EQ(c.lit(pen).size(), c.lit().size());
        // A loop from P out towards the stored points and back to P.
        EXPECT_TRUE(c.litNear(c.screen(0, 0), pen));
        // (15, 15) is the middle of the cubic curve from (0, 0) back to itself with the stored
        // points (20, 0) and (20, 40) as controls: x = 3/8 * (20 + 20), y = 3/8 * (0 + 40).
        EXPECT_TRUE(c.litNear(c.screen(15, 15), pen));
    }
}

TEST_F(EntityPainting, SelectedContourIsDashedOnlyWhenTheSettingSaysSo)
{
    KEntityLine line(0, 0, 100, 0);
    line.setFlag(KEntity::Selected);
    const QRgb magenta = qRgb(255, 0, 255);
    // The line is longer than 80 px, so an arrow head would add magenta pixels to the count.
    TestViewPort::instance()->setArrowVisible(false);
    for (const bool dashed : {false, true}) {
        KUserSetting::instance()->setSelectEntityDashShow(dashed);
        Canvas c(1, QPointF(50, 50));
        c.paint(line);
        const int n = c.lit(magenta).size();
        EXPECT_EQ(n, c.lit().size());
        if (dashed) {
            // A solid line lights about 101 pixels; the bounds ask for clear gaps as well as clear
            // dashes.
            EXPECT_GT(n, 30);
            EXPECT_LT(n, 90);
        } else {
            EXPECT_GE(n, 100);
        }
    }
    KUserSetting::instance()->setSelectEntityDashShow(false);
}

TEST_F(EntityPainting, RepeatBadgeIsBlueTwentyPixelsAtEveryZoom)
{
    for (const double factor : {6.0, 50.0}) {
        KEntityRectangle rect(0.5, 0.5, 1, 1, 0, 0, false, 0);
        // The "c" entry of the "mc" value is the number shown in the badge.
        rect.setUserValue(QStringLiteral("mc"), QVariantMap{{QStringLiteral("c"), 3}});
        Canvas c(factor, QPointF(20, 180), 240, 200);
        c.paint(rect);
        const QList<QPoint> blue = c.lit(qRgb(0, 0, 255));
        ASSERT_FALSE(blue.isEmpty()) << factor;
        // The limits start beyond the image on the wrong side, so the first blue pixel replaces
        // all four.
        int x0 = 1 << 20, x1 = -1, y0 = 1 << 20, y1 = -1;
        for (const QPoint &p : blue) {
            x0 = std::min(x0, p.x());
            x1 = std::max(x1, p.x());
            y0 = std::min(y0, p.y());
            y1 = std::max(y1, p.y());
        }
        const QPointF corner = c.screen(1, 1); // (maxX, maxY)
        // The badge hangs to the right and down from the corner. At factor 6 the corner is (26,
        // 174) and the 20 pixels still end at 194, inside the 200 rows; at factor 50 it is (70,
        // 130).
        EXPECT_NEAR(x0, corner.x(), 2) << factor;
        EXPECT_NEAR(y0, corner.y(), 2) << factor;
        EXPECT_NEAR(x1 - x0 + 1, 20, 3) << factor;
        EXPECT_NEAR(y1 - y0 + 1, 20, 3) << factor;
        // The white "3" sits in the middle of the disc.
        int whiteInside = 0;
        // Looks only at the inner 10 by 10 pixels of the disc. The digit may have blended edges,
        // so any pixel with all three channels above 128 counts as white.
        for (int y = int(corner.y()) + 5; y < int(corner.y()) + 15; ++y)
            for (int x = int(corner.x()) + 5; x < int(corner.x()) + 15; ++x)
                whiteInside += qRed(c.at(x, y)) > 128 && qBlue(c.at(x, y)) > 128 && qGreen(c.at(x, y)) > 128;
        EXPECT_GT(whiteInside, 4) << factor;
    }
}

TEST_F(EntityPainting, OpenOutlinesGetABoxWhenAsked)
{
    TestViewPort *view = TestViewPort::instance();
    view->setArrowVisible(false);
    // A triangle: the corner (40, 30) of its box is not on it.
    const QList<KPolylineVertex> open = {{0, 0, 0}, {40, 0, 0}, {0, 30, 0}};
    // Repeating the first point is the only difference between the two triangles, so the box can
    // depend on nothing but closedness.
    QList<KPolylineVertex> closedPts = open;
    closedPts.append({0, 0, 0});
    KEntityPolyline openTriangle(open);
    KEntityPolyline closedTriangle(closedPts);
    ASSERT_FALSE(openTriangle.isClosed());
    ASSERT_TRUE(closedTriangle.isClosed());
    for (const bool on : {false, true}) {
        view->setNotClosedRectVisible(on);
        Canvas a(2, QPointF(20, 150));
        a.paint(openTriangle);
        // The slanted side passes 24 units, or 48 pixels, from this corner, so a lit pixel here
        // must come from the box.
        EXPECT_EQ(a.litNear(a.screen(40, 30)), on);
        Canvas b(2, QPointF(20, 150));
        b.paint(closedTriangle);
        EXPECT_FALSE(b.litNear(b.screen(40, 30)));
    }
}

TEST_F(EntityPainting, KerfCompensationShowsTheDrawnOutlineBesideTheCut)
{
    TestViewPort::instance()->setArrowVisible(false);
    KEntityPolyline rect({{-10, -10, 0}, {10, -10, 0}, {10, 10, 0}, {-10, 10, 0}, {-10, -10, 0}});
    // With these values the cut runs 2 outside the outline: the side at x = 10 is cut at x = 12.
    rect.setUserValue(QStringLiteral("cs"), QVariantMap{{QStringLiteral("t"), 0}, {QStringLiteral("v"), 2.0}});
    Canvas c(4, QPointF(100, 100));
    c.paint(rect);
    const QRgb own = rgbOf(KEntity::drawColor(rect));
    const QRgb white = qRgb(255, 255, 255);
    // If the layer colour were white too, the probes below could not tell the outline from the
    // cut.
    ASSERT_NE(own, white);
    // The outline as drawn in the layer colour, the compensated cut 2 mm outside in white.
    EXPECT_TRUE(c.litNear(c.screen(10, 0), own));
    EXPECT_TRUE(c.litNear(c.screen(0, -10), own));
    EXPECT_TRUE(c.litNear(c.screen(12, 0), white));
    EXPECT_TRUE(c.litNear(c.screen(0, 12), white));
    // The two lines are 8 pixels apart at factor 4, and this point is 4 pixels from each, out of
    // reach of the probe window.
    EXPECT_FALSE(c.litNear(c.screen(11, 0)));
}

TEST_F(EntityPainting, PointsAndCustomEntitiesAreThreePixelDiscs)
{
    for (const double factor : {2.0, 20.0}) {
        KEntityPoint point(3, 1);
        KEntityCustom custom(-3, 1);
        // Selecting only one of them gives the two discs different colours, so each can be counted
        // by itself.
        point.setFlag(KEntity::Selected);
        Canvas c(factor, QPointF(100, 100));
        c.paint(point);
        c.paint(custom);
        const QRgb magenta = qRgb(255, 0, 255);
        const QRgb layer = rgbOf(layerColor(1));
        for (const auto &probe : {std::make_pair(QPointF(3, 1), magenta), std::make_pair(QPointF(-3, 1), layer)}) {
            const QPointF s = c.screen(probe.first.x(), probe.first.y());
            int inside = 0;
            for (const QPoint &p : c.lit(probe.second)) {
                const double d = std::hypot(p.x() + 0.5 - s.x(), p.y() + 0.5 - s.y());
                // The same bounds hold at both factors, which shows that the size is in pixels and
                // does not grow with the zoom.
                EXPECT_LE(d, 4.5) << factor;
                ++inside;
            }
            // A filled disc of radius 3: about 28 pixels, no outline pen, no markers.
            EXPECT_GE(inside, 20) << factor;
            EXPECT_LE(inside, 49) << factor;
        }
        // If the two counts add up to the total, no pixel has a third colour: nothing else was
        // painted and the edges are not blended.
        EXPECT_EQ(c.lit().size(), c.lit(magenta).size() + c.lit(layer).size());
    }
}

TEST_F(EntityPainting, LeadsOfTheProcessedPathAreWhiteAndRedOnceFoundInvalid)
{
    TestViewPort::instance()->setArrowVisible(false);
    KEntityPolyline square({{0, 0, 0}, {20, 0, 0}, {20, 20, 0}, {0, 20, 0}, {0, 0, 0}});
    square.setUserValue(QStringLiteral("li"), QVariantMap{{QStringLiteral("t"), 1},
                                                          {QStringLiteral("a"), M_PI / 2},
                                                          {QStringLiteral("l"), 5.0},
                                                          {QStringLiteral("n"), false}});
    // Marks the processed path as out of date, so that cutPath() takes in the lead just set.
    square.setFlag(KEntity::CutPathDirty);
    ASSERT_EQ(square.cutPath().leadSegments().size(), 1);
    const QRgb own = rgbOf(KEntity::drawColor(square));
    const QRgb white = qRgb(255, 255, 255), red = qRgb(255, 0, 0);

    Canvas c(4, QPointF(50, 150));
    c.paint(square);
    // The lead is 20 pixels long; 18 leaves room where its end meets the outline.
    EXPECT_GE(c.lit(white).size(), 18); // 5 mm at 4 px/mm
    // The outline is 4 * 20 * 4 = 320 pixels long, less what the lead may cover.
    EXPECT_GE(c.lit(own).size(), 300);
    EXPECT_TRUE(c.lit(red).isEmpty());

    square.setUserValue(QStringLiteral("invLead"), QVariantList{-1});
    // The invalid mark is a flag on the path's segments, so the path has to be marked again for
    // the new value to show.
    square.setFlag(KEntity::CutPathDirty);
    Canvas d(4, QPointF(50, 150));
    d.paint(square);
    // The lead changes colour and is not drawn twice: no white pixel may remain beside the red
    // ones.
    EXPECT_TRUE(d.lit(white).isEmpty());
    EXPECT_GE(d.lit(red).size(), 18);
}

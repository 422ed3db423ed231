// Pixel probes of the canvas painting the current document into an image.
// The view shows the drawing window x 100..140, y 130..160 at 10 pixels per
// unit: drawing point (x, y) is pixel (10 x - 1000, 1600 - 10 y). The cut
// range, the relative zero and the tag point start far outside it.

#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "entities/KEntityArc.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPoint.h"
#include "entities/KEntityRectangle.h"
#include "settings/KDeviceConfig.h"
#include "settings/KLayerDefaults.h"
#include "settings/KUserSetting.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kGreen = qRgb(0, 0xff, 0);    // layer 1
const QRgb kMagenta = qRgb(0xff, 0, 0xff);
const QRgb kYellow = qRgb(0xff, 0xff, 0);
const QRgb kRed = qRgb(0xff, 0, 0);
const QRgb kWhite = qRgb(0xff, 0xff, 0xff);

KEntityHandle line(double x1, double y1, double x2, double y2, int layer = 1)
{
    KEntityHandle e(new KEntityLine(x1, y1, x2, y2));
    e->setLayer(layer);
    return e;
}

KEntityHandle add(const KEntityHandle &e)
{
    KDocumentManager::instance()->addEntity(e);
    return e;
}

// A closed square with corners (x, y) and (x + side, y + side).
KEntityHandle square(double x, double y, double side, int layer = 1)
{
    KEntityHandle e(new KEntityRectangle(x + side / 2, y + side / 2, side, side, 0, 0, false, 0));
    e->setLayer(layer);
    return e;
}

class Frame
{
public:
    QImage image;

    Frame(int w, int h) : image(w, h, QImage::Format_RGB32) {}

    void paint()
    {
        image.fill(kBlack);
        QPainter painter(&image);
        KDrawingView::instance()->paint(&painter);
    }

    QRgb at(int x, int y) const { return image.rect().contains(x, y) ? image.pixel(x, y) : kBlack; }

    // Pixels of the colour (any colour but black when 0) inside the rectangle.
    int count(const QRect &r, QRgb only = 0) const
    {
        int n = 0;
        const QRect c = r & image.rect();
        for (int y = c.top(); y <= c.bottom(); ++y)
            for (int x = c.left(); x <= c.right(); ++x) {
                const QRgb p = image.pixel(x, y);
                n += (p != kBlack && (only == 0 || p == only)) ? 1 : 0;
            }
        return n;
    }
    int count(QRgb only = 0) const { return count(image.rect(), only); }
    int countIf(const QRect &r, const std::function<bool(QRgb)> &test) const
    {
        int n = 0;
        const QRect c = r & image.rect();
        for (int y = c.top(); y <= c.bottom(); ++y)
            for (int x = c.left(); x <= c.right(); ++x)
                n += test(image.pixel(x, y)) ? 1 : 0;
        return n;
    }

    // Each side of the pixel rectangle, but for 12 pixels at its ends, is
    // drawn in the colour with at most a few pixels missing.
    bool outlines(const QRect &r, QRgb colour) const
    {
        const QRect sides[4] = {QRect(r.left() + 12, r.top(), r.width() - 24, 1),
                                QRect(r.left() + 12, r.bottom(), r.width() - 24, 1),
                                QRect(r.left(), r.top() + 12, 1, r.height() - 24),
                                QRect(r.right(), r.top() + 12, 1, r.height() - 24)};
        for (const QRect &side : sides) {
            if (count(side, colour) < side.width() * side.height() - 3)
                return false;
        }
        return true;
    }

    // Some pixel within one pixel of the point has the colour.
    bool litNear(const QPointF &s, QRgb only = 0) const
    {
        const QPoint c(int(std::floor(s.x())), int(std::floor(s.y())));
        return count(QRect(c - QPoint(1, 1), QSize(3, 3)), only) > 0;
    }
};

class CanvasPaint : public ::testing::Test
{
protected:
    KDrawingView *view = KDrawingView::instance();
    Frame frame{400, 300};

    void SetUp() override
    {
        view->setSize(QSizeF(400, 300));
        view->setFactor(10);
        view->setOffset(QPointF(-1000, 1600));
        KDeviceConfig *config = KDeviceConfig::instance();
        config->setCutRangeLeft(-500);
        config->setCutRangeRight(-400);
        config->setCutRangeBottom(-500);
        config->setCutRangeTop(-400);
        KUserSetting::instance()->setCurrentRelativeZero(QPointF(-300, -300));
        KUserSetting::instance()->setTagType(11);
    }

    static QPointF screen(double x, double y) { return QPointF(10 * x - 1000, 1600 - 10 * y); }
    static QPoint pixel(double x, double y)
    {
        const QPointF s = screen(x, y);
        return QPoint(int(std::floor(s.x())), int(std::floor(s.y())));
    }
};

} // namespace

// Pan and zoom steps on a drawing slow to paint (every drawing, with the
// threshold at 0): each step shows the whole view at once, a pan by moving
// the kept frame and painting what came into view, a zoom by painting
// afresh; either is what a fresh paint of that view gives.
class GestureFrame : public CanvasPaint
{
protected:
    void SetUp() override
    {
        CanvasPaint::SetUp();
        view->setGestureFrameThreshold(0);
    }
    void TearDown() override
    {
        view->setGestureFrameThreshold(30);
        view->setPaintThreads(0);
    }
    // Lit pixels of the row in the columns.
    int lit(int y, int x0, int x1) const { return frame.count(QRect(x0, y, x1 - x0, 1)); }
    // The view of now painted afresh (the gesture ended, as a binding ends it).
    QImage freshPaint()
    {
        view->setOffset(view->offset());
        frame.paint();
        return frame.image;
    }
};

TEST_F(GestureFrame, EachStepShowsTheWholeViewAsAFreshPaintDoes)
{
    add(line(0, 150.05, 250, 150.05)); // row 99, far past both sides of the view
    add(line(120.05, 100, 120.05, 200)); // column 200, far past top and bottom
    add(square(104, 134, 3)); // near the left edge: moved out of view and back
    frame.paint();
    ASSERT_EQ(lit(99, 0, 400), 400);
    EXPECT_FALSE(view->gestureActive());

    struct Step
    {
        const char *what;
        std::function<void()> step;
    };
    const Step steps[] = {
        {"pan right and down", [this] { view->move(QPointF(30, 20)); }},
        {"pan left past the square", [this] { view->move(QPointF(-90, 0)); }},
        {"pan back up", [this] { view->move(QPointF(60, -20)); }},
        {"pan by a fraction", [this] { view->move(QPointF(0.5, 0.25)); }},
        {"zoom out", [this] { view->zoomOut(QPointF(230, 119)); }},
        {"zoom in", [this] { view->zoomIn(QPointF(100, 50)); }},
        {"pan farther than the view", [this] { view->move(QPointF(500, 0)); }},
    };
    for (const Step &s : steps) {
        view->move(QPointF(0, 0)); // the gesture goes on from the fresh paint before
        frame.paint();
        s.step();
        ASSERT_TRUE(view->gestureActive()) << s.what;
        frame.paint();
        EXPECT_EQ(view->wholeViewSerial(), view->viewSerial()) << s.what;
        const QImage step = frame.image;
        const QPointF crossing = view->worldToScreen(QPointF(120.05, 150.05));
        if (QRectF(0, 0, 400, 300).contains(crossing)) {
            EXPECT_EQ(lit(int(crossing.y()), 0, 400), 400) << s.what << ": the row reaches both sides";
        }
        EXPECT_TRUE(step == freshPaint()) << s.what;
    }

    // A changed drawing is painted afresh in the middle of the gesture.
    view->move(QPointF(-300, 0));
    frame.paint();
    add(line(100, 140.05, 140, 140.05));
    frame.paint();
    EXPECT_TRUE(view->gestureActive());
    EXPECT_TRUE(frame.litNear(view->worldToScreen(QPointF(110, 140.05)), kGreen));

    // The gesture settles by itself, and its frame stays what a fresh paint gives.
    view->move(QPointF(-5, 0));
    frame.paint();
    const QImage last = frame.image;
    ASSERT_TRUE(QTest::qWaitFor([this] { return !view->gestureActive(); }, 20000));
    frame.paint();
    EXPECT_TRUE(frame.image == last);
}

// Runs of entities painted side by side give the picture of one run, also
// where entities of different runs cross (the later one on top); and the
// pan steps that paint only what came into view give the fresh paint.
TEST_F(GestureFrame, EntitiesPaintedSideBySideGiveTheSerialPicture)
{
    for (int i = 0; i < 1500; ++i) {
        add(line(100, 130 + (i % 300) * 0.1 + 0.05, 140, 130 + (i % 300) * 0.1 + 0.05, 1 + i % 3));
        add(line(100 + (i % 400) * 0.1 + 0.05, 130, 100 + (i % 400) * 0.1 + 0.05, 160, 4 + i % 3));
        add(square(100 + (i % 37), 130 + (i % 29), 0.3 + (i % 7) * 0.2, 7 + i % 5));
    }
    view->setPaintThreads(1);
    const QImage serial = freshPaint();
    ASSERT_GT(frame.count(), 100000);
    view->setPaintThreads(0);
    EXPECT_TRUE(freshPaint() == serial);
    view->zoomIn(QPointF(123, 45));
    frame.paint();
    const QImage zoomed = frame.image;
    view->setPaintThreads(1);
    EXPECT_TRUE(zoomed == freshPaint());

    // Entities that do not overlap: a grid of small squares in many colours
    // (a view painted at another place may stack crossing ones otherwise).
    KDocumentManager::instance()->clearEntities();
    for (int i = 0; i < 120; ++i) {
        for (int j = 0; j < 90; ++j)
            add(square(90 + i * 0.5, 120 + j * 0.5, 0.3, 1 + (i + j) % 12));
    }
    view->setFactor(10);
    view->setOffset(QPointF(-1000, 1600));
    view->setPaintThreads(0);
    freshPaint();
    for (const QPointF &delta : {QPointF(7, -5), QPointF(-13, 0), QPointF(0, 40), QPointF(-150, -120)}) {
        view->move(delta);
        frame.paint();
        const QImage step = frame.image;
        view->setPaintThreads(1);
        EXPECT_TRUE(step == freshPaint()) << delta.x() << ", " << delta.y();
        view->setPaintThreads(0);
    }
}

// An entity's leads reach far beyond its box: a pan that brings a piece of
// them into view shows it although the entity itself lies far from what
// came into view.
TEST_F(GestureFrame, LeadsReachingIntoWhatCameIntoViewArePainted)
{
    KEntityHandle sq = add(square(119, 144, 2));
    sq->setUserValue(QStringLiteral("li"), QVariantMap{{QStringLiteral("t"), 1}, {QStringLiteral("a"), M_PI / 4},
                                                       {QStringLiteral("l"), 25.0}, {QStringLiteral("n"), false}});
    sq->setUserValue(QStringLiteral("lo"), QVariantMap{{QStringLiteral("t"), 1}, {QStringLiteral("a"), M_PI / 4},
                                                       {QStringLiteral("l"), 25.0}, {QStringLiteral("n"), false}});
    sq->setFlag(KEntity::CutPathDirty);
    frame.paint();
    const QRect box(pixel(119, 146), pixel(121, 144));
    ASSERT_GT(frame.count(), frame.count(box.adjusted(-30, -30, 30, 30)) + 50) << "the leads reach out of the box";
    for (const QPointF &delta : {QPointF(40, 0), QPointF(-40, 0), QPointF(0, 40), QPointF(0, -40)}) {
        view->setOffset(QPointF(-1000, 1600));
        frame.paint();
        view->move(delta);
        frame.paint();
        const QImage step = frame.image;
        EXPECT_TRUE(step == freshPaint()) << delta.x() << ", " << delta.y();
    }
}

// Entities too small for their shape are set as one pixel each into the
// kept frame, where the painter's point would land: on pixel borders, at
// the view's edges and beyond them, in their layer's or the selection's colour.
TEST_F(GestureFrame, TinyEntitiesSetAsPixelsLandWhereThePainterPutsThem)
{
    // Upper-left corners on a grid of tenths of a pixel (exact halves among
    // them), from beyond the left and top edges to beyond the right and bottom.
    int n = 0;
    for (int i = 0; i < 45; ++i) {
        for (int j = 0; j < 34; ++j, ++n) {
            const double x = 99.7 + i * 0.93 + (n % 10) * 0.01, y = 160.3 - j * 0.91 - (n % 7) * 0.01;
            KEntityHandle e = n % 5 == 0 ? KEntityHandle(new KEntityCircle(x + 0.1, y - 0.1, 0.1, 0, false))
                                         : line(x, y - 0.2, x + 0.3, y, 1 + n % 6);
            e->setLayer(1 + n % 6);
            if (n % 11 == 0)
                e->setFlag(KEntity::Selected);
            add(e);
        }
    }
    view->setGestureFrameThreshold(1e9); // below ParallelMinimum: straight through the painter
    view->move(QPointF(0, 0));
    const QImage painted = freshPaint();
    ASSERT_GT(frame.count(), 1000);
    ASSERT_GT(frame.count(kMagenta), 50);
    view->setGestureFrameThreshold(0); // into the kept frame, the points set there
    EXPECT_TRUE(freshPaint() == painted);
}

TEST_F(GestureFrame, AQuickDrawingOrAViewSetOutrightPaintsEveryStep)
{
    add(line(90, 150.05, 150, 150.05));
    view->setGestureFrameThreshold(1e9);
    frame.paint();
    frame.paint();
    view->move(QPointF(30, 20));
    EXPECT_FALSE(view->gestureActive());
    frame.paint();
    EXPECT_EQ(lit(119, 0, 400), 400);

    view->setGestureFrameThreshold(0);
    frame.paint();
    view->zoomIn(QPointF(200, 150));
    ASSERT_TRUE(view->gestureActive());
    view->setOffset(QPointF(-1000, 1600));
    EXPECT_FALSE(view->gestureActive()) << "a fit or a binding ends the gesture";
    view->move(QPointF(1, 0));
    view->setFactor(10);
    EXPECT_FALSE(view->gestureActive());
    frame.paint();
    EXPECT_EQ(lit(99, 0, 400), 400);
}

// Curves are sampled to the view's scale: at 80 pixels a mm a 1 mm circle
// and a 2 mm arc are drawn close to their true curves all round, and every
// part of them is drawn.
TEST_F(CanvasPaint, CirclesAndArcsAtHighZoomFollowTheirCurve)
{
    struct Curve
    {
        double radius, from, to;
    };
    for (const Curve &c : {Curve{0.5, 0, 2 * M_PI}, Curve{1, 0.3, 2.9}}) {
        KDocumentManager::instance()->clearEntities();
        KEntityHandle e = c.to - c.from >= 2 * M_PI ? KEntityHandle(new KEntityCircle(120, 145, c.radius, 0, false))
                                                    : KEntityHandle(new KEntityArc(120, 145, c.radius, c.from, c.to));
        e->setLayer(1);
        add(e);
        view->setStartPointVisible(false);
        view->setArrowVisible(false);
        view->setFactor(80);
        view->setOffset(QPointF(200 - 120 * 80, 150 + 145 * 80));
        frame.paint();
        const double r = c.radius * 80;
        double worst = 0;
        int lit = 0;
        for (int y = 0; y < 300; ++y) {
            for (int x = 0; x < 400; ++x) {
                if (frame.at(x, y) != kGreen)
                    continue;
                ++lit;
                worst = std::max(worst, std::abs(std::hypot(x + 0.5 - 200, y + 0.5 - 150) - r));
            }
        }
        EXPECT_GT(lit, (c.to - c.from) * r * 0.7) << c.radius;
        // A pixel's middle within the half pixel of the chords, the half
        // pixel of the line and the 0.2 more of a pixel's diagonal; a chord
        // error of a pixel, as before, puts pixels 1.6 away.
        EXPECT_LE(worst, 1.2) << c.radius << ": a lit pixel strays from the curve";
        for (int k = 0; k <= 360; ++k) {
            const double a = c.from + (c.to - c.from) * k / 360;
            EXPECT_TRUE(frame.litNear(QPointF(200 + r * std::cos(a), 150 - r * std::sin(a)), kGreen))
                << c.radius << " at " << a;
        }
    }
    view->setStartPointVisible(true);
    view->setArrowVisible(true);
}

TEST_F(CanvasPaint, LeavesTakeTheirColourFromLayerAndSelection)
{
    add(line(105, 150.05, 135, 150.05));
    KEntityHandle selected = add(line(105, 140.05, 135, 140.05));
    selected->setFlag(KEntity::Selected);
    frame.paint();
    EXPECT_TRUE(frame.litNear(screen(120, 150.05), kGreen));
    EXPECT_TRUE(frame.litNear(screen(120, 140.05), kMagenta));
    EXPECT_EQ(frame.count(kMagenta) + frame.count(kGreen), frame.count(QRect(0, 0, 400, 300)) - frame.count(kWhite))
        << "only the two lines and their white start points";
}

TEST_F(CanvasPaint, SelectedGroupOnFrozenLayerPaintsInLayerColourAndLosesLeafSelection)
{
    layerFrozenFlags[3] = true;
    KEntityHandle a = line(105, 150.05, 135, 150.05, 3);
    KEntityHandle b = line(105, 140.05, 135, 140.05, 3);
    KEntityHandle group(new KEntityGroup({a, b}));
    group->setLayer(3);
    group->setFlag(KEntity::Selected);
    a->setFlag(KEntity::Selected);
    b->setFlag(KEntity::Selected);
    add(group);

    frame.paint();
    const QRgb layer3 = layerColor(3).rgb();
    EXPECT_TRUE(frame.litNear(screen(120, 150.05), layer3));
    EXPECT_TRUE(frame.litNear(screen(120, 140.05), layer3));
    EXPECT_EQ(frame.count(kMagenta), 0);
    EXPECT_FALSE(a->isSelected());
    EXPECT_FALSE(b->isSelected());
    EXPECT_TRUE(group->isSelected()) << "the entity in the document keeps its bit";

    // Thawed, the same group is selected again and its leaves follow.
    layerFrozenFlags[3] = false;
    frame.paint();
    EXPECT_TRUE(a->isSelected());
    EXPECT_TRUE(frame.litNear(screen(120, 150.05), kMagenta));
}

TEST_F(CanvasPaint, InvisibleLayerPaintsNothing)
{
    layerVisibleFlags[4] = false;
    add(line(105, 150.05, 135, 150.05, 4));
    add(square(110, 135, 10, 4));
    frame.paint();
    EXPECT_EQ(frame.count(), 0);
}

TEST_F(CanvasPaint, DragPreviewAddsAnUnselectedCopy)
{
    KEntityHandle e = add(line(110.05, 135, 110.05, 155));
    e->setFlag(KEntity::Selected);
    view->setDragX(2);
    frame.paint();
    EXPECT_TRUE(frame.litNear(screen(110.05, 145), kMagenta));
    EXPECT_TRUE(frame.litNear(screen(112.05, 145), kGreen)) << "20 px to the right in the layer colour";
    EXPECT_TRUE(e->isSelected());

    // Under the 0.001 threshold there is no copy.
    view->setDragX(0.0009);
    frame.paint();
    EXPECT_EQ(frame.count(QRect(pixel(111, 156), pixel(113, 134)), kGreen), 0);
}

TEST_F(CanvasPaint, CountsAreRefreshedOnEachPaint)
{
    KEntityHandle group(new KEntityGroup({line(101, 131, 102, 132), line(103, 131, 104, 132), line(105, 131, 106, 132)}));
    group->setLayer(1);
    add(group);
    add(line(110, 140, 120, 140, 0));
    KEntityHandle selectedLine = add(line(110, 150, 120, 150, 2));
    selectedLine->setFlag(KEntity::Selected);

    QSignalSpy entities(view, &KDrawingView::entitiesCountChanged);
    QSignalSpy flatten(view, &KDrawingView::flattenCountChanged);
    QSignalSpy selected(view, &KDrawingView::selectedCountChanged);
    frame.paint();
    EXPECT_EQ(view->entitiesCount(), 3);
    EXPECT_EQ(view->flattenCount(), 4);
    EXPECT_EQ(view->selectedCount(), 1);
    frame.paint();
    EXPECT_EQ(entities.count(), 1);
    EXPECT_EQ(flatten.count(), 1);
    EXPECT_EQ(selected.count(), 1);

    // The whole document counts, not what is in view; a frozen layer hides the selection.
    add(line(-500, -500, -490, -490, 2))->setFlag(KEntity::Selected);
    layerFrozenFlags[2] = true;
    frame.paint();
    EXPECT_EQ(view->entitiesCount(), 4);
    EXPECT_EQ(view->flattenCount(), 5);
    EXPECT_EQ(view->selectedCount(), 0);
    // The line in view is its own leaf: the frozen paint cleared its bit, the
    // line out of view kept it.
    layerFrozenFlags[2] = false;
    frame.paint();
    EXPECT_EQ(view->selectedCount(), 1);
    EXPECT_FALSE(selectedLine->isSelected());
}

// The selection queries hand their count to the paint; whatever else changed
// before them still reaches it.
TEST_F(CanvasPaint, SelectionQueriesCountWithoutAWalkOfTheirOwn)
{
    add(line(-600, -600, -590, -590, 1));
    add(line(-600, -580, -590, -570, 1));
    KEntityHandle frozen = add(line(-600, -560, -590, -550, 2));
    layerFrozenFlags[2] = true;
    frame.paint();
    EXPECT_EQ(view->selectedCount(), 0);
    KActionDispatch dispatch;
    dispatch.selectAll();
    frame.paint();
    EXPECT_EQ(view->selectedCount(), 2);
    EXPECT_EQ(view->flattenCount(), 3);
    EXPECT_TRUE(frozen->isSelected());
    dispatch.selectInverted();
    frame.paint();
    EXPECT_EQ(view->selectedCount(), 0);

    // An entity added after the last paint: the query's count alone would miss
    // nothing, but the summary it updates was stale and is walked again.
    add(line(-600, -540, -590, -530, 1));
    dispatch.selectAll();
    frame.paint();
    EXPECT_EQ(view->selectedCount(), 3);
    EXPECT_EQ(view->flattenCount(), 4);
    layerFrozenFlags[2] = false;
    frame.paint();
    EXPECT_EQ(view->selectedCount(), 4);
    dispatch.selectInverted();
    frame.paint();
    EXPECT_EQ(view->selectedCount(), 0);
}

// Paints of an unchanged drawing reuse the last walk of the document; every
// kind of edit between paints must still reach the counts and the marker groups.
TEST_F(CanvasPaint, CountsAndMarkerGroupsFollowEditsBetweenPaints)
{
    view->setStartPointVisible(false);
    KDocumentManager *manager = KDocumentManager::instance();
    KEntityHandle a = add(line(-600, -600, -590, -590, 1));
    KEntityHandle b = add(line(-600, -580, -590, -570, 2));
    frame.paint();
    EXPECT_EQ(view->flattenCount(), 2);
    EXPECT_EQ(view->selectedCount(), 0);

    b->setFlag(KEntity::Selected);
    frame.paint();
    EXPECT_EQ(view->selectedCount(), 1);

    b->setLayer(0);
    frame.paint();
    EXPECT_EQ(view->flattenCount(), 1);

    manager->eraseEntity(a);
    frame.paint();
    EXPECT_EQ(view->entitiesCount(), 1);
    EXPECT_EQ(view->flattenCount(), 0);

    // Marks that join group 2 after a paint get their frame on the next one.
    const KEntityHandle marks[] = {add(square(110.05, 135.05, 2, 2)), add(square(128.05, 148.05, 2, 2))};
    frame.paint();
    EXPECT_FALSE(frame.outlines(QRect(QPoint(90, 89), QPoint(310, 259)), kRed));
    for (const KEntityHandle &mark : marks) {
        mark->setModule(2);
        mark->setFlag(KEntity::Marker);
    }
    frame.paint();
    EXPECT_TRUE(frame.outlines(QRect(QPoint(90, 89), QPoint(310, 259)), kRed));

    // A new current document starts from its own entities.
    manager->newDocument(QStringLiteral("second"), true);
    frame.paint();
    EXPECT_EQ(view->entitiesCount(), 0);
    EXPECT_EQ(view->selectedCount(), 0);
    EXPECT_FALSE(frame.outlines(QRect(QPoint(90, 89), QPoint(310, 259)), kRed));
}

// --- overlays ---

TEST_F(CanvasPaint, StartPointsOnlyOnLargeEnoughEntitiesOfShownLayers)
{
    const QRgb cyan = qRgb(0, 0xff, 0xff);
    view->setStartPointColor(QColor(cyan));
    view->setStartPntOrderArrowJLineOmitLayers({5});
    layerVisibleFlags[6] = false;
    struct Row
    {
        const char *what;
        KEntityHandle entity;
        QPointF start;
        bool circle;
    };
    const Row rows[] = {
        {"25 px line", line(102, 155, 104.5, 155), {102, 155}, true},
        {"exactly 20 px", line(102, 150, 104, 150), {102, 150}, true},
        {"19 px line", line(102, 145, 103.9, 145), {102, 145}, false},
        {"point", KEntityHandle(new KEntityPoint(102, 140)), {102, 140}, false},
        {"omitted layer", line(115, 155, 117.5, 155, 5), {115, 155}, false},
        {"invisible layer", line(115, 150, 117.5, 150, 6), {115, 150}, false},
    };
    for (const Row &row : rows)
        add(row.entity);
    frame.paint();
    for (const Row &row : rows) {
        const QPointF s = screen(row.start.x(), row.start.y());
        EXPECT_EQ(frame.count(QRect(s.toPoint() - QPoint(4, 4), QSize(9, 9)), cyan) > 0, row.circle) << row.what;
    }
    // A disc of radius 3 px: about 28 pixels, never past 4 px from the start.
    const QPoint s = pixel(102, 155);
    EXPECT_GE(frame.count(QRect(s - QPoint(3, 3), QSize(7, 7)), cyan), 20);
    EXPECT_EQ(frame.count(QRect(s - QPoint(6, 6), QSize(13, 13)), cyan),
              frame.count(QRect(s - QPoint(4, 4), QSize(9, 9)), cyan));
}

TEST_F(CanvasPaint, OrderNumbersStartFivePixelsRightOfTheStartPoint)
{
    const QRgb orange = qRgb(0xff, 0x80, 0);
    view->setOrderColor(QColor(orange));
    view->setOrderVisible(true);
    view->setStartPntOrderArrowJLineOmitLayers({5});
    // Upwards lines: the number's box lies right of and below the start.
    KEntityHandle shown = add(line(110, 150, 110, 158));
    KEntityHandle small = add(line(120, 150, 120, 150.9));          // 9 px
    KEntityHandle omitted = add(line(130, 150, 130, 158, 5));
    KEntityHandle point = add(KEntityHandle(new KEntityPoint(110, 140))); // a point always has one
    shown->setOrder(17);
    small->setOrder(3);
    omitted->setOrder(40);
    point->setOrder(20);
    frame.paint();

    // Numbers are renumbered 1..n before they are drawn.
    EXPECT_EQ(small->order(), 1);
    EXPECT_EQ(shown->order(), 2);
    EXPECT_EQ(point->order(), 3);
    EXPECT_EQ(omitted->order(), 4);

    // Text pixels (orange blended into black) right of the start and below
    // its row, none left of x + 5.
    auto orangeish = [](QRgb p) { return qBlue(p) < 40 && qRed(p) > 60 && std::abs(qRed(p) - 2 * qGreen(p)) < 40; };
    auto textLeft = [&](const QPoint &s) {
        for (int x = s.x() - 10; x < s.x() + 40; ++x)
            if (frame.countIf(QRect(x, s.y(), 1, 20), orangeish) > 0)
                return x - s.x();
        return -1000;
    };
    const int shownLeft = textLeft(pixel(110, 150));
    EXPECT_GE(shownLeft, 5);
    EXPECT_LE(shownLeft, 8);
    EXPECT_GE(textLeft(pixel(110, 140)), 5);
    EXPECT_EQ(textLeft(pixel(120, 150)), -1000) << "below 10 px";
    EXPECT_EQ(textLeft(pixel(130, 150)), -1000) << "omitted layer";
}

namespace {

// Horizontal jump lines along the row y = 140.05: pixel row 199.
class JumpLines : public CanvasPaint
{
protected:
    void SetUp() override
    {
        CanvasPaint::SetUp();
        view->setJumplineVisible(true);
        view->setStartPointVisible(false);
        view->setArrowVisible(false);
    }

    static KEntityHandle onRow(double x1, double x2) { return line(x1, 140.05, x2, 140.05); }
    int yellowOnRow(int x0, int x1) const { return frame.count(QRect(x0, 199, x1 - x0 + 1, 1), kYellow); }
    // Arrow strokes leave the line backwards at +-30 degrees: above and below it, left of the middle.
    bool arrowAt(int midX) const
    {
        return frame.count(QRect(midX - 10, 193, 10, 5), kYellow) > 0
               && frame.count(QRect(midX - 10, 201, 10, 5), kYellow) > 0;
    }
};

} // namespace

TEST_F(JumpLines, LongJumpBetweenConsecutiveNumbersIsDashedWithAnArrow)
{
    KEntityHandle a = add(onRow(102, 105));
    KEntityHandle b = add(onRow(125, 130));
    a->setOrder(1);
    b->setOrder(2);
    frame.paint();
    // From a's end (pixel 50) to b's start (pixel 250), dashed.
    const int lit = yellowOnRow(55, 245);
    EXPECT_GT(lit, 100);
    EXPECT_LT(lit, 185);
    EXPECT_TRUE(arrowAt(150));
    EXPECT_EQ(frame.count(QRect(0, 0, 400, 190), kYellow), 0);
    EXPECT_EQ(frame.count(QRect(0, 210, 400, 90), kYellow), 0);
}

TEST_F(JumpLines, ShortJumpHidesItselfAndTheGroupsInnerJumps)
{
    // a ends at x 105; the group starts 3 units (30 px) later, and its own
    // members lie far apart.
    KEntityHandle a = add(onRow(102, 105));
    KEntityHandle group(new KEntityGroup({onRow(108, 110), onRow(125, 130)}));
    group->setLayer(1);
    add(group);
    a->setOrder(1);
    group->setOrder(2);
    frame.paint();
    EXPECT_EQ(frame.count(kYellow), 0);

    // 3.1 units: the jump and the group's inner jump (110 -> 125) appear.
    KDocumentManager::instance()->eraseEntity(a);
    KEntityHandle nearer = add(onRow(102, 104.9));
    nearer->setOrder(1);
    group->setOrder(2);
    frame.paint();
    EXPECT_GT(yellowOnRow(50, 80), 10);
    EXPECT_GT(yellowOnRow(105, 245), 50);
    EXPECT_TRUE(arrowAt(175));
}

TEST_F(JumpLines, NumbersThreeAndFiveGetNoJumpLine)
{
    // 1, 2 and 4 lie outside the view; 3 and 5 are the hits.
    const int numbers[] = {1, 2, 3, 4, 5};
    const double xs[] = {-50, -40, 102, 500, 125};
    for (int i = 0; i < 5; ++i)
        add(onRow(xs[i], xs[i] + 3))->setOrder(numbers[i]);
    frame.paint();
    EXPECT_EQ(frame.count(kYellow), 0);
}

TEST_F(JumpLines, InnerJumpsJoinGroupMembersInOrder)
{
    // The first entity in order draws its inner jumps: 105 -> 120 and 122 -> 135.
    KEntityHandle group(new KEntityGroup({onRow(102, 105), onRow(120, 122), onRow(135, 138)}));
    group->setLayer(1);
    add(group);
    frame.paint();
    EXPECT_GT(yellowOnRow(55, 195), 50);
    EXPECT_GT(yellowOnRow(225, 345), 50);
    EXPECT_TRUE(arrowAt(125));
    EXPECT_TRUE(arrowAt(285));
}

TEST_F(CanvasPaint, MarkerGroupsGetFramesAndNumberedBadges)
{
    view->setStartPointVisible(false);
    // Group 2: two marks on layer 2 whose boxes span (110.05, 135.05) to (130.05, 150.05).
    KEntityHandle first = add(square(110.05, 135.05, 2, 2));
    KEntityHandle second = add(square(128.05, 148.05, 2, 2));
    for (const KEntityHandle &e : {first, second}) {
        e->setModule(2);
        e->setFlag(KEntity::Marker);
    }
    first->setOrder(1);
    second->setOrder(2);
    frame.paint();

    // The frame grown by one unit: pixel columns 90 and 310, rows 89 and 259.
    EXPECT_TRUE(frame.outlines(QRect(QPoint(90, 89), QPoint(310, 259)), kRed));

    // The group badge on the corner of least x and greatest y: a black
    // 20-pixel disc with a white rim and a red "2".
    const QPoint corner = pixel(109.05, 151.05);
    ASSERT_EQ(corner, QPoint(90, 89));
    auto reddish = [](QRgb p) { return qRed(p) > 128 && qGreen(p) < 64 && qBlue(p) < 64; };
    auto dark = [](QRgb p) { return qGray(p) < 60; };
    EXPECT_EQ(frame.at(corner.x() - 7, corner.y() - 4), kBlack);
    EXPECT_EQ(frame.at(corner.x() + 7, corner.y() + 4), kBlack) << "the frame lies under the badge";
    EXPECT_GT(frame.countIf(QRect(corner - QPoint(4, 6), QSize(10, 13)), reddish), 5);
    EXPECT_GT(frame.count(QRect(corner - QPoint(11, 11), QSize(23, 23)), kWhite), 30);
    EXPECT_EQ(frame.count(QRect(corner - QPoint(14, 14), QSize(29, 29)), kWhite),
              frame.count(QRect(corner - QPoint(11, 11), QSize(23, 23)), kWhite));

    // Mark badges: green discs with black numbers on the two centres, in processing order.
    const QPoint c1 = pixel(111.05, 136.05);
    const QPoint c2 = pixel(129.05, 149.05);
    EXPECT_EQ(frame.at(c1.x() - 7, c1.y() - 4), kGreen);
    EXPECT_EQ(frame.at(c2.x() - 7, c2.y() - 4), kGreen);
    auto ink = [&](const QPoint &c) { return frame.countIf(QRect(c - QPoint(5, 6), QSize(11, 13)), dark); };
    EXPECT_GT(ink(c1), 3);
    EXPECT_LT(ink(c1), ink(c2)) << "\"1\" carries less ink than \"2\"";
}

TEST_F(CanvasPaint, CutRangeRelativeZeroAndTagPoint)
{
    const QRgb range = qRgb(200, 0, 200);
    view->setCutRangeColor(QColor(range));
    KDeviceConfig *config = KDeviceConfig::instance();
    config->setCutRangeLeft(105.05);
    config->setCutRangeRight(135.05);
    config->setCutRangeBottom(135.05);
    config->setCutRangeTop(155.05);
    KUserSetting *setting = KUserSetting::instance();
    setting->setCurrentRelativeZero(QPointF(120.05, 145.05));
    setting->setTagPointX({0, 112.05});
    setting->setTagPointY({0, 140.05});
    setting->setTagType(1);
    frame.paint();

    EXPECT_TRUE(frame.outlines(QRect(QPoint(50, 49), QPoint(350, 249)), range));
    // The cross: 20 px each way from pixel (200, 149).
    const QPoint zero = pixel(120.05, 145.05);
    ASSERT_EQ(zero, QPoint(200, 149));
    EXPECT_NEAR(frame.count(QRect(170, 149, 61, 1), kRed), 41, 1);
    EXPECT_NEAR(frame.count(QRect(200, 119, 1, 61), kRed), 41, 1);
    EXPECT_EQ(frame.at(180, 149), kRed);
    EXPECT_EQ(frame.at(200, 169), kRed);
    // The tag dot: a red disc of radius 3 px.
    const QPoint tag = pixel(112.05, 140.05);
    EXPECT_GE(frame.count(QRect(tag - QPoint(4, 4), QSize(9, 9)), kRed), 20);

    // tagType 11 is no index of the lists.
    setting->setTagType(11);
    frame.paint();
    EXPECT_EQ(frame.count(QRect(tag - QPoint(4, 4), QSize(9, 9)), kRed), 0);
}

TEST_F(CanvasPaint, BrokenSettingsAndGeometryPaintWithoutTheirMarks)
{
    // Not-a-number values from a damaged settings file or drawing leave their marks out.
    KDeviceConfig::instance()->setCutRangeLeft(std::nan(""));
    KUserSetting::instance()->setCurrentRelativeZero(QPointF(std::nan(""), 145));
    KUserSetting::instance()->setTagPointX({std::nan("")});
    KUserSetting::instance()->setTagPointY({140});
    KUserSetting::instance()->setTagType(0);
    KEntityHandle broken = add(line(std::nan(""), 140, 120, 140));
    broken->setModule(2);
    broken->setFlag(KEntity::Marker);
    add(line(105, 150.05, 135, 150.05));
    view->setOrderVisible(true);
    view->setJumplineVisible(true);
    frame.paint();
    EXPECT_TRUE(frame.litNear(screen(120, 150.05), kGreen));
    EXPECT_EQ(frame.count(kRed), 0);
}

// --- the full-paint threshold ---

namespace {

// 800 x 850 pixels at factor 1: drawing (x, y) is pixel (x, 850 - y). A grid
// of short upward lines on layer 1, line i with its lower end at
// (2 col + 0.25, 3 row + 0.75): painted whole it is one point at its upper
// end (pixel row 848 - 3 row), sampled one point at its lower end (849 - 3 row).
// Quarter pixels keep every point clear of pixel borders.
class Threshold : public ::testing::Test
{
protected:
    KDrawingView *view = KDrawingView::instance();
    Frame frame{800, 850};
    QList<KEntityHandle> grid;
    KEntityHandle box;

    void build(int lines)
    {
        view->setSize(QSizeF(800, 850));
        view->setFactor(1);
        view->setOffset(QPointF(0, 850));
        KDeviceConfig::instance()->setCutRangeLeft(-500);
        KDeviceConfig::instance()->setCutRangeRight(-400);
        KUserSetting::instance()->setCurrentRelativeZero(QPointF(-300, -300));
        KUserSetting::instance()->setTagType(11);
        for (int i = 0; i < lines; ++i) {
            const double x = 2 * (i % 400) + 0.25, y = 3 * (i / 400) + 0.75;
            grid.append(add(line(x, y, x, y + 1)));
        }
        box = add(square(300.25, 760.75, 50)); // pixels 300..350, 39..89
    }
    static QPoint full(int i) { return QPoint(2 * (i % 400), 848 - 3 * (i / 400)); }
    static QPoint sampled(int i) { return QPoint(2 * (i % 400), 849 - 3 * (i / 400)); }
    int gridPixels() const { return frame.count(QRect(0, 100, 800, 750)); }
};

} // namespace

TEST_F(Threshold, AtTheLimitEverythingIsPaintedWhole)
{
    build(99999);
    frame.paint();
    EXPECT_EQ(gridPixels(), 99999);
    int wrong = 0;
    for (int i = 0; i < grid.size(); ++i)
        wrong += frame.at(full(i).x(), full(i).y()) == kGreen ? 0 : 1;
    EXPECT_EQ(wrong, 0);
    // The square's outline and its start point.
    EXPECT_GT(frame.count(QRect(300, 39, 52, 52), kGreen), 150);
    EXPECT_GT(frame.count(QRect(296, 35, 60, 60), kWhite), 15);
}

TEST_F(Threshold, AboveTheLimitEachEntityIsOnePointWithoutOverlays)
{
    build(100000);
    view->setOrderVisible(true);
    view->setJumplineVisible(true);
    const QRgb cyan = qRgb(0, 0xff, 0xff);
    view->setStartPointColor(QColor(cyan));
    view->setOrderColor(QColor(cyan));
    view->setJumpLineColor(QColor(cyan));
    frame.paint();

    EXPECT_EQ(frame.count(), 100001);
    int wrong = 0;
    for (int i = 0; i < grid.size(); ++i)
        wrong += frame.at(sampled(i).x(), sampled(i).y()) == kGreen ? 0 : 1;
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(frame.at(300, 89), kGreen) << "the square's lower-left corner";
    EXPECT_EQ(frame.count(cyan), 0);

    // Marker groups and the cut range still paint.
    box->setModule(2);
    box->setFlag(KEntity::Marker);
    KDeviceConfig *config = KDeviceConfig::instance();
    config->setCutRangeLeft(600.25);
    config->setCutRangeRight(700.25);
    config->setCutRangeBottom(760.75);
    config->setCutRangeTop(820.75);
    view->setCutRangeColor(QColor(200, 0, 200));
    frame.paint();
    EXPECT_GT(frame.count(QRect(290, 20, 80, 80), kRed), 150);
    EXPECT_GT(frame.count(QRect(600, 29, 102, 62), qRgb(200, 0, 200)), 300);

    // A drag adds one more point per selected entity, in its unselected colour.
    config->setCutRangeLeft(-500);
    config->setCutRangeRight(-400);
    box->setModule(0);
    box->setFlag(KEntity::Marker, false);
    for (int i = 0; i < 10; ++i)
        grid[i * 997]->setFlag(KEntity::Selected);
    view->setDragX(1);
    frame.paint();
    EXPECT_EQ(frame.count(), 100011);
    for (int i = 0; i < 10; ++i) {
        const QPoint p = sampled(i * 997);
        EXPECT_EQ(frame.at(p.x(), p.y()), kMagenta);
        EXPECT_EQ(frame.at(p.x() + 1, p.y()), kGreen);
    }
}

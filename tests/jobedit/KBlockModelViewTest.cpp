/*
 * Tests the layer that draws block outlines, block numbers and mark numbers over a drawing canvas,
 * and that finds and selects the block at a pixel. The view does its mapping through the canvas it
 * is given and draws nothing without one. Outlines come from the block list, block numbers from
 * the frames in the document, and mark numbers from the plugged-in marks. Most tests paint into a
 * transparent image; those about repainting need a real window, since only the scene graph shows
 * whether an update was asked for.
 */
#include "BlockTestSupport.h"
#include "JobMarksStandIn.h"

#include "documents/KDocumentManager.h"
#include "editor/KDrawingView.h"
#include "jobedit/CDataModelManger.h"
#include "jobedit/KBlockKeys.h"
#include "jobedit/KBlockModelView.h"

#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr int blockLayer = 13;

// A 20 x 20 frame on the block layer with its bottom-left corner at (x, y),
// carrying the frame keys of group 1 (blockIndex left out when negative).
KEntityHandle addFrame(double x, double y, int blockIndex)
{
    KEntityHandle e = BlockTest::square(x, y, 20, blockLayer);
    QVariantMap keys{{KBlockKeys::EntType, KBlockKeys::BlockEnt},
                     {KBlockKeys::BlockWidth, 20.0},
                     {KBlockKeys::BlockHeight, 20.0},
                     {KBlockKeys::BlockGroup, 1}};
    // Without the key the frame tests the default, which is index 0 and thus the number 1.
    if (blockIndex >= 0)
        keys.insert(KBlockKeys::BlockIndex, blockIndex);
    e->setUsrExt(keys);
    KDocumentManager::instance()->addEntity(e);
    return e;
}

// Builds the record around the frame's own centre, so that both describe the same square. The
// state goes in raw: 0x0001 is selected, 0x0100 is cut.
KBlockRecordPtr blockOf(const KEntityHandle &frame, quint16 state)
{
    KBlockRecordPtr b(
        new KBlockRecord(20, 20, frame->boundingRect().center().x(), frame->boundingRect().center().y(), 1, 1));
    b->frame = frame;
    b->state = state;
    return b;
}

// Compares colours without alpha, then asks for some alpha, because a transparent pixel has the
// same zero colour bits as black. The area is cut to the image, so callers may pass one that
// reaches beyond it.
int countColour(const QImage &img, QRgb colour, const QRect &area)
{
    int n = 0;
    const QRect r = area.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += (img.pixel(x, y) & 0xffffff) == (colour & 0xffffff) && qAlpha(img.pixel(x, y)) > 0 ? 1 : 0;
    return n;
}

// Text on a black window: its edges blend into the background.
int countReddish(const QImage &img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            // The bounds are loose on purpose: a smoothed edge pixel is a darker red and would
            // fail an exact comparison.
            const QRgb p = img.pixel(x, y);
            n += qRed(p) > 100 && qGreen(p) < 60 && qBlue(p) < 60 ? 1 : 0;
        }
    return n;
}

QImage blank()
{
    // Starts fully transparent, so an image equal to this one proves that nothing was drawn.
    QImage img(200, 200, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

QImage painted(KBlockModelView &view)
{
    QImage img = blank();
    QPainter p(&img);
    view.paint(&p);
    return img;
}

class BlockModelView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KDocumentManager::instance()->clearEntities();
        canvas.setOffset(QPointF(0, 200)); // world y 0..200 on pixel rows 200..0
    }
    void TearDown() override { KDocumentManager::instance()->clearEntities(); }

    KDrawingView canvas;
};

} // namespace

TEST_F(BlockModelView, OutlinesOnlySelectedBlocksWithTheCutPenForCutOnes)
{
    const KEntityHandle a = addFrame(10, 10, 0);  // pixels x 10..30, y 170..190
    const KEntityHandle b = addFrame(60, 10, 1);  // x 60..80
    const KEntityHandle c = addFrame(110, 10, 2); // x 110..130
    const KEntityHandle d = addFrame(160, 10, 3); // x 160..180
    KBlockGrid grid;
    // The four blocks cover each mix of the two flags: selected, selected and cut, cut only,
    // neither.
    grid.blocks << blockOf(a, 0x0001) << blockOf(b, 0x0101) << blockOf(c, 0x0100) << blockOf(d, 0);

    KBlockModelView view;
    view.setSelectedPen(QPen(QColor(0, 255, 0), 0));
    view.setCuttedPen(QPen(QColor(0, 0, 255), 0));
    view.setBlockModel(&grid);
    view.setShowBlockIndex(true);
    EXPECT_EQ(painted(view), blank()) << "without a canvas nothing at all is drawn";

    view.setCanvasView(&canvas);
    const QImage img = painted(view);
    // The area leaves a margin of 2 px around the 20 px square, whose outline at one pixel wide
    // has about 80 pixels; more than 60 shows that all sides are there. The block numbers are red
    // and so do not enter these counts.
    const auto area = [](int x) { return QRect(x - 2, 168, 25, 25); };
    EXPECT_GT(countColour(img, qRgb(0, 255, 0), area(10)), 60); // selected: its outline
    EXPECT_EQ(countColour(img, qRgb(0, 0, 255), area(10)), 0);
    EXPECT_GT(countColour(img, qRgb(0, 0, 255), area(60)), 60); // selected and cut
    EXPECT_EQ(countColour(img, qRgb(0, 255, 0), area(60)), 0);
    for (int x : {110, 160}) { // cut only, and neither: left to the canvas
        EXPECT_EQ(countColour(img, qRgb(0, 255, 0), area(x)), 0) << x;
        EXPECT_EQ(countColour(img, qRgb(0, 0, 255), area(x)), 0) << x;
    }
}

TEST_F(BlockModelView, NumbersEveryFrameAtItsLowerLeftCornerCountedFromOne)
{
    addFrame(10, 10, 4);                                        // "5"
    addFrame(100, 50, -1);                                      // no blockIndex: "1"
    KEntityHandle onLayer1 = BlockTest::square(60, 100, 20, 1); // keys but not a frame layer
    onLayer1->setUsrExt({{KBlockKeys::BlockIndex, 7}});
    KDocumentManager::instance()->addEntity(onLayer1);

    KBlockModelView view;
    view.setCanvasView(&canvas); // no block list: numbers are drawn all the same
    EXPECT_EQ(painted(view), blank()) << "numbers are off by default";

    view.setShowBlockIndex(true);
    QImage expected = blank();
    {
        // The reference uses the view's own pen and font, so the pictures can match pixel for
        // pixel. Each number starts 5 px right of and 5 px above the frame's lower left corner:
        // (10, 10) is pixel (10, 190), so the "5" starts at (15, 185).
        QPainter p(&expected);
        p.setPen(view.blockIndexPen());
        p.setFont(view.blockIndexFont());
        p.drawText(QPointF(10 + 5, 190 - 5), QStringLiteral("5"));
        p.drawText(QPointF(100 + 5, 150 - 5), QStringLiteral("1"));
    }
    const QImage img = painted(view);
    EXPECT_GT(countColour(img, qRgb(255, 0, 0), img.rect()), 0);
    EXPECT_EQ(img, expected);

    view.setBlockIndexFont(QFont(QStringLiteral("Sans"), 30));
    view.resetBlockIndexFont();
    EXPECT_EQ(view.blockIndexFont(), QFont(QStringLiteral("Times"), 10, QFont::Normal, false));
}

TEST_F(BlockModelView, BlockAtAPixelNeedsAllThreeReferencesAndStaysOffTheEdges)
{
    canvas.setFactor(2);
    canvas.setOffset(QPointF(10, 300));
    // Keeps fractions of a pixel, which the cases need: at factor 2, 0.0005 mm is only 0.001 px.
    const auto pixel = [this](double x, double y) { return canvas.worldToScreen(QPointF(x, y)); };
    const KEntityHandle a = addFrame(0, 0, 0);
    const KEntityHandle b = addFrame(20, 0, 1); // shares the edge x = 20 with a
    KBlockGrid grid;
    grid.blocks << blockOf(a, 0) << blockOf(b, 0);

    KBlockModelView view;
    view.setCanvasView(&canvas);
    view.setBlockModel(&grid);
    EXPECT_FALSE(view.blockAt(pixel(5, 5))) << "no document manager";
    view.setDocumentManager(KDocumentManager::instance());

    struct Case
    {
        double x, y;
        int block; // -1: none
    };
    // A point 0.0005 mm inside an edge misses and one 0.002 mm inside hits, so the edge at x = 20
    // belongs to neither neighbour and no point can match two blocks.
    const Case cases[] = {
        {5, 5, 0},        {25, 5, 1},     {0.0005, 5, -1},  {0.002, 5, 0}, {19.9995, 5, -1},
        {20.0005, 5, -1}, {20.002, 5, 1}, {5, 19.9995, -1}, {50, 5, -1},   {5, -3, -1},
    };
    for (const Case &c : cases) {
        const KBlockRecordPtr hit = view.blockAt(pixel(c.x, c.y));
        // The hit has to be the record from the grid itself, as selecting through it must change
        // the grid's block.
        EXPECT_EQ(hit, c.block < 0 ? KBlockRecordPtr() : grid.blocks.at(c.block)) << c.x << ", " << c.y;
    }

    view.setBlockSelectedAt(pixel(25, 5), true, false);
    EXPECT_TRUE(grid.blocks.at(1)->isSelected());
    EXPECT_FALSE(grid.blocks.at(0)->isSelected());
    view.setBlockSelectedAt(pixel(25, 5), false, true);
    EXPECT_FALSE(grid.blocks.at(1)->isSelected());
    view.setBlockSelectedAt(pixel(50, 5), true, true); // a miss changes nothing
    EXPECT_FALSE(grid.blocks.at(0)->isSelected() || grid.blocks.at(1)->isSelected());
}

// Decoding hands the view the canvas and asks it to repaint: in a real window
// the numbers appear only then, not when the reference alone is set.
TEST_F(BlockModelView, DecodingPointsTheViewAtTheCanvasAndRepaintsIt)
{
    KBlockModelView *view = KBlockModelView::instance();
    EXPECT_EQ(view, KBlockModelView::instance());
    KDrawingView *mainCanvas = KDrawingView::instance();
    mainCanvas->setFactor(1);
    mainCanvas->setOffset(QPointF(0, 200));
    // The view is a shared instance, so a canvas set earlier is removed first; without one the
    // window has to stay free of numbers.
    view->setCanvasView(nullptr);
    view->setShowBlockIndex(true);
    addFrame(20, 20, 0);

    QQuickWindow window;
    window.setColor(Qt::black);
    window.resize(200, 200);
    view->setParentItem(window.contentItem());
    view->setSize(QSizeF(200, 200));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 5000));
    EXPECT_EQ(countReddish(window.grabWindow()), 0);

    view->setCanvasView(mainCanvas); // the reference alone does not repaint
    EXPECT_EQ(countReddish(window.grabWindow()), 0);
    view->setCanvasView(nullptr);

    CDataModelManger::instance()->decodeBlockList(false);
    EXPECT_EQ(view->canvasView(), mainCanvas);
    int shown = 0;
    // The frame's lower left corner is pixel (20, 180), so its number starts at (25, 175), within
    // the copied square. The wait is needed because an update is only carried out with a later
    // frame of the window.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return (shown = countReddish(window.grabWindow().copy(20, 150, 40, 40))) > 0; }, 5000));
    // The shared view goes back to having no parent and no numbers before the local window is
    // destroyed.
    view->setParentItem(nullptr);
    view->setShowBlockIndex(false);
}

TEST_F(BlockModelView, DefaultPensAndFont)
{
    KBlockModelView view;
    const auto expectPen = [](const QPen &pen, const QColor &colour, Qt::PenStyle style, const char *what) {
        EXPECT_EQ(pen.color(), colour) << what;
        EXPECT_EQ(pen.style(), style) << what;
        // Width 0 is a cosmetic pen in Qt: one pixel wide at any zoom.
        EXPECT_EQ(pen.widthF(), 0.0) << what;
        EXPECT_EQ(pen.capStyle(), Qt::SquareCap) << what;
        EXPECT_EQ(pen.joinStyle(), Qt::BevelJoin) << what;
    };
    expectPen(view.normalPen(), QColor(160, 160, 164), Qt::SolidLine, "normal");
    expectPen(view.selectedPen(), QColor(160, 160, 164), Qt::DashDotLine, "selected");
    expectPen(view.cuttedPen(), QColor(0, 0, 128), Qt::SolidLine, "cut");
    expectPen(view.blockIndexPen(), QColor(255, 0, 0), Qt::SolidLine, "block index");
    EXPECT_EQ(view.blockIndexSelectedPen(), QPen());
    EXPECT_FALSE(view.showBlockIndex());
    EXPECT_EQ(view.blockIndexFont(), QFont(QStringLiteral("Times"), 10, QFont::Normal, false));
    EXPECT_EQ(view.documentManager(), nullptr);
    EXPECT_EQ(view.blockModel(), nullptr);
}

// Ten marks in two modules: labels 1 to 9 start 3 px left of their point,
// label 10 8 px left, all 5 px down, counted across the modules.
TEST_F(BlockModelView, NumbersTheMarksOfTheLocatorWhileItsLabelsAreShown)
{
    JobMarksStandIn &marks = JobMarksStandIn::plugged();
    QList<QPointF> pixels;
    for (int m = 0; m < 2; ++m) {
        for (int j = 0; j < 5; ++j) {
            // The marks stand 18 px apart from x = 15 to 177, so that the labels have room. The
            // second module goes on where the first ended: m = 1, j = 0 is the sixth mark, at x =
            // 105.
            const double x = 15 + 18 * (m * 5 + j);
            marks.numbered << QPointF(x, 100 + j);
            pixels << QPointF(x, 200 - (100 + j));
        }
    }

    KBlockModelView view;
    EXPECT_EQ(painted(view), blank()) << "without a canvas not even mark numbers";

    view.setCanvasView(&canvas);
    QImage expected = blank();
    {
        QPainter p(&expected);
        p.setPen(QPen(QBrush(QColor(255, 0, 0)), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        p.setFont(QFont(QStringLiteral("Times"), 10, QFont::Normal, false));
        // The third mark is at pixel (51, 98), so its label starts at (48, 103). The tenth, at
        // (177, 96), has two digits and starts at (169, 101). Block numbers are off here and do
        // not affect the marks.
        for (int i = 0; i < pixels.size(); ++i)
            p.drawText(pixels[i] + QPointF(i <= 8 ? -3 : -8, 5), QString::number(i + 1));
    }
    const QImage img = painted(view);
    EXPECT_GT(countColour(img, qRgb(255, 0, 0), img.rect()), 0);
    EXPECT_EQ(img, expected);

    // The labels are off: the locator numbers no marks.
    marks.numbered.clear();
    EXPECT_EQ(painted(view), blank());
}

namespace {

// Counts the scene graph's paint calls of the view.
class CountingView : public KBlockModelView
{
public:
    // Repaints that reached the scene graph: painted, or with nothing to
    // draw, the layer's node dropped.
    int paints = 0;

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override
    {
        // Counted here and not in paint(), which would miss a repaint that ends with nothing to
        // draw. A plain int is enough, because Qt Quick blocks the GUI thread while it calls this
        // method.
        ++paints;
        return KBlockModelView::updatePaintNode(oldNode, data);
    }
};

} // namespace

TEST_F(BlockModelView, SelectingAtAPixelRepaintsOnlyOnAHitWhenAsked)
{
    const KEntityHandle a = addFrame(10, 10, 0);
    KBlockGrid grid;
    grid.blocks << blockOf(a, 0);
    QQuickWindow window;
    window.resize(200, 200);
    CountingView view;
    view.setParentItem(window.contentItem());
    view.setSize(QSizeF(200, 200));
    view.setCanvasView(&canvas);
    view.setBlockModel(&grid);
    view.setDocumentManager(KDocumentManager::instance());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&view] { return view.paints > 0; }, 5000));

    // Sets the count to zero, lets the event loop run for 300 ms and returns the repaints of that
    // time, so a late one is still seen.
    const auto settle = [&view] {
        view.paints = 0;
        QTest::qWait(300);
        return view.paints;
    };
    // Drains the repaints still due from showing the window, which would otherwise be counted
    // against the miss below.
    settle();
    view.setBlockSelectedAt(QPointF(100, 100), true, true); // a miss
    EXPECT_EQ(settle(), 0);
    // With factor 1 and the origin at row 200, pixel (20, 180) is the world point (20, 20), the
    // middle of the frame.
    view.setBlockSelectedAt(QPointF(20, 180), true, false); // a hit, no repaint asked
    EXPECT_TRUE(grid.blocks[0]->isSelected());
    EXPECT_EQ(settle(), 0);
    // The count is zero from the check above, so any repaint seen now comes from this call. The
    // block is no longer selected and has no outline to draw, yet the old one must go from the
    // screen.
    view.setBlockSelectedAt(QPointF(20, 180), false, true);
    EXPECT_TRUE(QTest::qWaitFor([&view] { return view.paints > 0; }, 5000));
    view.setParentItem(nullptr);
}

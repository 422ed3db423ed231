// The drag preview over the canvas and the editor's internal clipboard.

#include "BlockTestSupport.h"
#include "VarnokTest.h"

#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "editor/KModifyEntityCommand.h"
#include "entities/EntityFlatten.h"
#include "entities/KEntityHatch.h"
#include "entities/text/KEntityText.h"
#include "jobedit/KEditingView.h"

#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The fixture drives a KEditingView against the process-wide document manager, undo stack and
// canvas, which the tests share, so they are reset before and after each test. Tests put selected
// entities into the document, call the view, and then inspect its entity lists, the pixels it
// paints or the undo stack. Dragging works on copies: the first translatePaint takes the
// selection, later calls only move it, and clearView lets go of it. The clipboard keeps its own
// list and reaches the document only through undo steps pushed by a paste.
class EditingView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        documents()->clearEntities();
        stack()->clear();
        // With this zoom and offset a world point (x, y) lands on pixel (100 + 5x, 100 - 5y),
        // since world y points up. The pixel figures in the painting tests rest on it.
        canvas()->setFactor(5);
        canvas()->setOffset(QPointF(100, 100));
        canvas()->setSelectedCount(0);
    }
    void TearDown() override
    {
        documents()->clearEntities();
        stack()->clear();
        canvas()->setFactor(1);
        canvas()->setOffset(QPointF(0, 0));
        canvas()->setSelectedCount(0);
    }

    static KDocumentManager *documents() { return KDocumentManager::instance(); }
    static QUndoStack *stack() { return documents()->currentDocument()->undoStack(); }
    static KDrawingView *canvas() { return KDrawingView::instance(); }

    // Sets only the entity's own flag. The canvas's selected count stays as it is, so tests of
    // copy and cut must set that themselves.
    static KEntityHandle add(const KEntityHandle &e, bool selected = true)
    {
        e->setFlag(KEntity::Selected, selected);
        documents()->addEntity(e);
        return e;
    }

    // The view painted on a transparent 200 x 200 picture; world (0, 0) is pixel (100, 100).
    static QImage painted(KEditingView &view)
    {
        QImage img(200, 200, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, and the tests take any alpha above 0 as something
        // painted.
        img.fill(Qt::transparent);
        QPainter painter(&img);
        view.paint(&painter);
        return img;
    }

    // One fill pass of horizontal lines 1 mm apart.
    static KHatchParam fill()
    {
        KHatchParam pass;
        pass.enable = true;
        pass.distance = 1;
        return pass;
    }

    // A 10 mm square hatch with its corner at the origin.
    static KEntityHandle filledSquare()
    {
        auto *hatch = new KEntityHatch({BlockTest::square(0, 0, 10)});
        hatch->setHatchParam(0, fill());
        return KEntityHandle(hatch);
    }

    // An "I" 20 mm high whose glyph is one bar, filled.
    static KEntityHandle filledText()
    {
        KTextFields fields;
        fields.text = QStringLiteral("I");
        fields.fontName = QStringLiteral("DejaVu Sans");
        fields.charHeightScale = 20;
        fields.charWidthScale = 20;
        auto *text = new KEntityText(fields);
        text->setHatchParam(0, fill());
        return KEntityHandle(text);
    }

    // Moving an entity adds rounding errors, so points are compared by distance rather than for
    // equality.
    static bool near(const QPointF &p, const QPointF &q) { return QLineF(p, q).length() < 1e-9; }

    // QImage::pixel gives colours with the alpha multiplied out, so a half-transparent edge pixel
    // of a green line still reads as green. The limits leave room for rounding.
    static bool green(QRgb c) { return qAlpha(c) > 0 && qGreen(c) > 200 && qRed(c) < 60 && qBlue(c) < 60; }

    // The area is clipped to the picture because QImage::pixel must not be asked for points
    // outside it. QRect's bottom() and right() are the last pixels inside, hence the <= in both
    // loops.
    static int countIf(const QImage &img, const QRect &area, const std::function<bool(QRgb)> &test)
    {
        int n = 0;
        for (int y = std::max(area.top(), 0); y <= std::min(area.bottom(), img.height() - 1); ++y)
            for (int x = std::max(area.left(), 0); x <= std::min(area.right(), img.width() - 1); ++x)
                n += test(img.pixel(x, y)) ? 1 : 0;
        return n;
    }
};

// Counts the scene graph's paint calls of the view.
class CountingView : public KEditingView
{
public:
    // Repaints that reached the scene graph: painted, or with nothing to
    // draw, the layer's node dropped.
    int paints = 0;

protected:
    // The scene graph calls this only after the item was marked for an update, so the count shows
    // whether a change asked for a repaint. The GUI thread is blocked meanwhile, which lets a
    // plain int do.
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override
    {
        ++paints;
        return KEditingView::updatePaintNode(oldNode, data);
    }
};

} // namespace

TEST_F(EditingView, PreviewKeepsTheFirstSelectionMovedByTheLatestOffset)
{
    const KEntityHandle a = add(BlockTest::circle(0, 0, 1));
    const KEntityHandle b = add(BlockTest::line(20, 0, 30, 0), false);
    KEditingView view;

    view.translatePaint(QPointF(5, 0));
    // Only the selected circle is taken; the line was added unselected.
    ASSERT_EQ(view.sourceEntities.size(), 1);
    EXPECT_FALSE(view.sourceEntities[0]->isSelected());
    EXPECT_TRUE(a->isSelected()) << "the document's entity keeps its bit";
    ASSERT_EQ(view.previewEntities.size(), 1);
    EXPECT_TRUE(near(view.previewEntities[0]->boundingRect().center(), QPointF(5, 0)));

    // A new selection is not picked up until clearView.
    a->setFlag(KEntity::Selected, false);
    b->setFlag(KEntity::Selected, true);
    // Offsets are measured from the source, not added up: after (5, 0) and (8, 2) the centre is at
    // (8, 2), not (13, 2).
    view.translatePaint(QPointF(8, 2));
    ASSERT_EQ(view.previewEntities.size(), 1);
    EXPECT_TRUE(near(view.previewEntities[0]->boundingRect().center(), QPointF(8, 2)));
    EXPECT_EQ(a->boundingRect().center(), QPointF(0, 0));
    // A drag preview leaves no undo step and doesn't move the document's entity.
    EXPECT_EQ(stack()->count(), 0);

    view.clearView();
    EXPECT_TRUE(view.sourceEntities.isEmpty());
    EXPECT_TRUE(view.previewEntities.isEmpty());
    // After clearView the next call reads the selection afresh and finds the line, whose centre
    // (25, 0) moves to (25, 1).
    view.translatePaint(QPointF(0, 1));
    ASSERT_EQ(view.previewEntities.size(), 1);
    EXPECT_TRUE(near(view.previewEntities[0]->boundingRect().center(), QPointF(25, 1)));
}

TEST_F(EditingView, SimplifiedCopiesDropFillsAndOpenContainers)
{
    // A hatch: its boundary and its lines, as separate entities.
    const KEntityHandle hatch = add(filledSquare());
    // A text with a fill: the outlines only.
    const KEntityHandle textHandle = add(filledText());
    const auto *text = static_cast<const KEntityText *>(textHandle.data());
    // Without this the comparison of outline counts further down would hold even if the fill had
    // never been made.
    ASSERT_GT(flattenEntity(textHandle).size(), text->outlines().size()) << "the document's text has fill lines";
    // Anything else: its primitives.
    add(BlockTest::circle(50, 50, 1));

    KEditingView view;
    const QList<KEntityHandle> simple = view.simplifyEntity();
    // The number of parts is asked of the hatch itself, since it marks where the text starts in
    // the simplified list.
    const int hatchParts = static_cast<const KEntityHatch &>(*hatch).flatten().size();
    ASSERT_GE(hatchParts, 2);
    EXPECT_GT(flattenEntities(simple.mid(0, hatchParts)).size(), 5) << "boundary and lines";
    // The list keeps the order of the selection: the parts of the hatch, then one text, then one
    // circle.
    ASSERT_EQ(simple.size(), hatchParts + 2);
    for (const KEntityHandle &e : simple)
        EXPECT_FALSE(e->isSelected());
    const KEntityHandle textCopy = simple[hatchParts];
    ASSERT_EQ(textCopy->type(), KEntity::Text);
    for (const KHatchParam &p : static_cast<const KEntityText &>(*textCopy).hatchParams()) {
        EXPECT_FALSE(p.enable);
        // The copy's passes read 0.1 rather than the 1 set by fill(), so they are reset and not
        // merely switched off.
        EXPECT_EQ(p.distance, 0.1);
    }
    EXPECT_EQ(flattenEntity(textCopy).size(), text->outlines().size());
    EXPECT_TRUE(text->hatchParams().at(0).enable) << "the document's text keeps its fill";
    EXPECT_TRUE(hatch->isSelected());
}

TEST_F(EditingView, PaintsGreenDashedOutlinesAndDotsForTinyEntities)
{
    KEditingView view;
    // With no preview taken yet, painting must leave the picture fully transparent.
    EXPECT_EQ(countIf(painted(view), QRect(0, 0, 200, 200), [](QRgb c) { return qAlpha(c) > 0; }), 0);

    // A 0.5 mm circle at factor 5 is 2.5 pixels: one dot at its centre.
    add(BlockTest::circle(0, 0, 0.25));
    view.translatePaint(QPointF(0, 0));
    QImage img = painted(view);
    EXPECT_EQ(countIf(img, img.rect(), [](QRgb c) { return qAlpha(c) > 0; }), 1);
    EXPECT_TRUE(green(img.pixel(100, 100)));

    // A 20 mm circle on layer 3: a broken green ring of radius 50 at the mapped place.
    view.clearView();
    // The preview keeps its own copies, so emptying the document alone would leave the small
    // circle in it. clearView is needed as well.
    documents()->clearEntities();
    add(BlockTest::circle(4, -2, 10, 3));
    view.translatePaint(QPointF(0, 0));
    img = painted(view);
    // World (4, -2) maps to (120, 110); the negative y moves the centre down. With radius 50 the
    // ring lies wholly inside the picture.
    const QPointF centre(100 + 4 * 5, 100 + 2 * 5);
    int onRing = 0, off = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            if (qAlpha(img.pixel(x, y)) == 0)
                continue;
            EXPECT_TRUE(green(img.pixel(x, y))) << x << "," << y;
            // Half a pixel is added because a pixel's centre, not its corner, is compared with the
            // circle.
            const double r = std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y());
            (std::abs(r - 50) < 1.5 ? onRing : off) += 1;
        }
    EXPECT_EQ(off, 0);
    // Dashed: about two thirds of what a solid one-pixel ring of the same size lights.
    QImage solid(200, 200, QImage::Format_ARGB32_Premultiplied);
    solid.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the picture is read.
        QPainter painter(&solid);
        // A pen of width 0 is cosmetic and draws one pixel wide at any scale.
        painter.setPen(QPen(QColor(0, 255, 0), 0));
        painter.drawEllipse(centre, 50, 50);
    }
    const int full = countIf(solid, solid.rect(), green);
    // The limits of 50 and 85 percent lie on both sides of the expected two thirds, so a solid
    // ring fails as surely as one with too few dashes.
    EXPECT_GT(onRing, full / 2);
    EXPECT_LT(onRing, full * 85 / 100);
    EXPECT_EQ(countIf(img, img.rect(), [](QRgb c) { return (c & 0xffffff) == 0x3f51b5; }), 0);
}

TEST_F(EditingView, HatchedTextShowsOutlinesAndHatchShowsItsLines)
{
    const KEntityHandle text = add(filledText());
    KEditingView view;
    view.translatePaint(QPointF(0, 0));
    QImage img = painted(view);
    // The glyph's bar, mapped to pixels, shrunk by two pixels: the fill's rows would lie there.
    const QRectF box = text->boundingRect();
    // The y axis flips, so the box's bottom(), its largest world y, becomes the upper pixel edge.
    // The shrinking keeps the outline's own pixels out of the area that has to be empty.
    const QRect bar = QRectF(QPointF(100 + box.left() * 5, 100 - box.bottom() * 5),
                             QPointF(100 + box.right() * 5, 100 - box.top() * 5))
                          .toAlignedRect()
                          .adjusted(2, 2, -2, -2);
    // An area shrunk to nothing would contain no green pixels either, and the check for an absent
    // fill would pass without testing anything.
    ASSERT_GT(bar.width(), 3);
    EXPECT_GT(countIf(img, img.rect(), green), 40);
    EXPECT_EQ(countIf(img, bar, green), 0);

    // A hatch: the same fill drawn as lines inside its boundary.
    view.clearView();
    documents()->clearEntities();
    add(filledSquare());
    // Moving by (-5, -5) centres the 10 mm square on the world origin, in the middle of the
    // picture.
    view.translatePaint(QPointF(-5, -5));
    img = painted(view);
    const QRect inside(80, 80, 40, 40); // the square maps to 75..125
    EXPECT_GT(countIf(img, inside, green), 100);
    EXPECT_GT(countIf(img, QRect(75, 75, 51, 1), green), 10) << "top edge";
}

TEST_F(EditingView, RepaintsOnCanvasZoomPanAndClear)
{
    QQuickWindow window;
    window.resize(200, 200);
    CountingView view;
    // The view is painted only as part of a window's scene, so it needs a parent there and a size
    // before the window is shown.
    view.setParentItem(window.contentItem());
    view.setSize(QSizeF(200, 200));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&view] { return view.paints > 0; }, 5000));
    // Sets the counter to zero, lets pending repaints run for 200 ms and returns how many came.
    const auto settle = [&view] {
        view.paints = 0;
        QTest::qWait(200);
        return view.paints;
    };
    settle();
    // The first call used up the repaints of the start. An idle view must then cause none, or the
    // waits below would succeed without any change.
    EXPECT_EQ(settle(), 0);
    // The factor and the offset differ from those set in SetUp, so both are real changes.
    // clearView has to repaint even though this view holds nothing.
    for (const std::function<void()> &change : std::vector<std::function<void()>>{
             [] { canvas()->setFactor(7); }, [] { canvas()->setOffset(QPointF(3, 4)); }, [&view] { view.clearView(); },
             [&view] { view.translatePaint(QPointF(1, 1)); }}) {
        settle();
        change();
        EXPECT_TRUE(QTest::qWaitFor([&view] { return view.paints > 0; }, 5000));
    }
    view.setParentItem(nullptr);
}

TEST_F(EditingView, ClipboardCopiesCutsAndPastesAsSteps)
{
    VarnokTest::MessageCapture log;
    KEditingView view;
    const KEntityHandle a = add(BlockTest::circle(0, 0, 1));
    const KEntityHandle b = add(BlockTest::line(5, 0, 9, 0));
    const KEntityHandle c = add(BlockTest::circle(20, 0, 1, 2));

    // Paste with an empty clipboard: nothing.
    view.pasteEntity(5, 0);
    EXPECT_EQ(stack()->count(), 0);

    // Copying goes by the canvas's count, which add() doesn't touch.
    canvas()->setSelectedCount(3);
    view.copyEntity();
    // Handles are compared here, so the clipboard refers to the document's own entities and not to
    // copies.
    EXPECT_EQ(view.clipboardEntities, documents()->sortedSelectedEntities());
    EXPECT_EQ(view.clipboardEntities.size(), 3);
    EXPECT_EQ(log.count(QStringLiteral("复制")), 1);

    // Nothing selected: the clipboard stays and nothing is logged.
    const QList<KEntityHandle> copied = view.clipboardEntities;
    // The three entities keep their selected flags; the count of 0 alone stops both copy and cut.
    canvas()->setSelectedCount(0);
    view.copyEntity();
    view.cutEntity();
    EXPECT_EQ(view.clipboardEntities, copied);
    EXPECT_EQ(log.count(QStringLiteral("复制")), 1);

    // A cut takes the selection and leaves the document as it is.
    a->setFlag(KEntity::Selected, false);
    canvas()->setSelectedCount(2);
    const QList<KEntityHandle> before = documents()->allEntities();
    view.cutEntity();
    EXPECT_EQ(view.clipboardEntities.size(), 2);
    EXPECT_EQ(documents()->allEntities(), before);
    EXPECT_EQ(stack()->count(), 0);
    EXPECT_EQ(log.count(QStringLiteral("复制")), 1);

    // Two pastes: two steps with empty texts, each adding moved copies.
    view.pasteEntity(5, 0);
    // Both pastes are offset from the clipboard's entities, so the second set lies on top of the
    // first instead of 5 further on.
    view.pasteEntity(5, 0);
    ASSERT_EQ(stack()->count(), 2);
    for (int i : {0, 1}) {
        const auto *step = static_cast<const KModifyEntityCommand *>(stack()->command(i));
        EXPECT_TRUE(step->text().isEmpty());
        // An empty old list means the step only adds, so undoing it removes just the pasted
        // copies.
        EXPECT_TRUE(step->oldList().isEmpty());
        ASSERT_EQ(step->newList().size(), 2);
        for (int k : {0, 1})
            EXPECT_TRUE(near(step->newList()[k]->boundingRect().center(),
                             view.clipboardEntities[k]->boundingRect().center() + QPointF(5, 0)));
    }
    // Three originals and two pastes of two make 7, and one undo takes that to 5.
    EXPECT_EQ(documents()->allEntities().size(), 7);
    // The paste from the empty clipboard at the start logged nothing, otherwise this would be 3.
    EXPECT_EQ(log.count(QStringLiteral("粘贴")), 2);
    EXPECT_EQ(view.clipboardEntities.size(), 2) << "the clipboard stays";
    stack()->undo();
    EXPECT_EQ(documents()->allEntities().size(), 5);
    Q_UNUSED(b);
    Q_UNUSED(c);
}

TEST_F(EditingView, PasteOffsetsSignalOnlyRealChangesAndTheInstanceIsOne)
{
    KEditingView view;
    QSignalSpy x(&view, &KEditingView::pasteOffsetXChanged);
    QSignalSpy y(&view, &KEditingView::pasteOffsetYChanged);
    // The offset starts at 0, so this call changes nothing and must not signal. Of the two calls
    // with 2.5 only the first counts.
    view.setPasteOffsetX(0);
    view.setPasteOffsetX(2.5);
    view.setPasteOffsetX(2.5);
    // Goes through the property system, where the int is converted to the property's double.
    // Reading the value back through the getter shows that the declared property was written.
    view.setProperty("pasteOffsetY", -1);
    EXPECT_EQ(x.count(), 1);
    EXPECT_EQ(y.count(), 1);
    EXPECT_EQ(view.pasteOffsetY(), -1.0);
    EXPECT_EQ(KEditingView::instance(), KEditingView::instance());
}

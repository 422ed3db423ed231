// The marking back-end's texts, codes and groups on the current document,
// and the shapes it builds for other back-ends.

#include "process/KMarkAction.h"

#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "editor/KModifyEntityCommand.h"
#include "entities/KEntityArc.h"
#include "entities/KEntityBarcode.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityEllipse.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPolyline.h"
#include "entities/KEntityRectangle.h"
#include "entities/KEntitySpline.h"
#include "entities/text/KEntityText.h"
#include "tests/editor/EditorCommandFixture.h"
#include "tests/entities/BarcodeTestSupport.h"
#include "tests/support/VarnokTest.h"

#include <QSignalSpy>
#include <QUndoStack>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using EditorFixture::add;
using EditorFixture::lastCommand;
using EditorFixture::stack;

KDocumentManager *documents()
{
    return KDocumentManager::instance();
}

// The one entity the last command added: selected, on layer 2 (the first
// shown from 1 in the fixture), without an undo text.
KEntityHandle addedEntity(int type)
{
    const KModifyEntityCommand *cmd = lastCommand();
    EXPECT_TRUE(cmd);
    // A value is returned, so the fatal ASSERT macros cannot be used here. The failure is recorded
    // and an empty handle goes back, which callers must test before they use it.
    if (!cmd || cmd->newList().size() != 1) {
        ADD_FAILURE() << "not one new entity";
        return KEntityHandle();
    }
    // An empty old list means the command only adds and replaces nothing.
    EXPECT_TRUE(cmd->oldList().isEmpty());
    EXPECT_TRUE(cmd->text().isEmpty());
    const KEntityHandle e = cmd->newList().first();
    EXPECT_EQ(e->type(), type);
    EXPECT_EQ(e->layer(), 2);
    EXPECT_TRUE(e->isSelected());
    return e;
}

// Puts unselected lines into the document, so that a new entity's order can be told from a
// default: after 7 lines the next one must get 8.
KEntityHandle addLines(int count)
{
    KEntityHandle last;
    for (int i = 0; i < count; ++i)
        last = add(new KEntityLine(i, 0, i, 10), false);
    return last;
}

// The values differ from those a newly drawn code gets, such as margin 2 against 0 or mask 4
// against -1. An edit that fell back to the values of a new code would therefore show.
KBarcodeParams codeRecord(const QString &text)
{
    KBarcodeParams p;
    p.text = text;
    p.charset = QStringLiteral("ISO-8859-1");
    p.eccLevel = 3;
    p.margin = 2;
    p.inverted = true;
    p.version = 7;
    p.mask = 4;
    p.cellGeomSize = 0.3;
    p.cellGeomNumber = 6;
    p.deleteCenter = true;
    p.deleteCenterX = 2;
    p.deleteCenterY = 3;
    p.transform = QTransform().rotate(30);
    return p;
}

// The cast is unchecked, so the handle must hold a barcode. The reference points into that entity
// and must not outlive it.
const KEntityBarcode &barcode(const KEntityHandle &h)
{
    return *static_cast<const KEntityBarcode *>(h.data());
}

// The code's outlines read back as the pattern a scanner sees.
QString decode(const KEntityBarcode &code, ZXing::BarcodeFormat format)
{
    // All outlines go into one path, because an outline inside another one becomes a hole only
    // when both are filled together.
    QPainterPath path;
    for (const KEntityHandle &h : code.outlines()) {
        const QList<KPolylineVertex> v = static_cast<const KEntityPolyline *>(h.data())->vertices();
        for (int i = 0; i < v.size(); ++i) {
            if (i == 0)
                path.moveTo(v[i].x, v[i].y);
            else
                path.lineTo(v[i].x, v[i].y);
        }
        path.closeSubpath();
    }
    const QRectF box = code.boundingRect();
    // The scale makes the code 100 units wide whatever its size: a width of 8 gives a factor of
    // 12.5.
    return BarcodeTest::decodeZxing(BarcodeTest::rasterise(path, box, 100.0 / box.width(), 40), format);
}

// Keeps only x and y of each vertex. The handle must hold a polyline, since the cast does not
// check it.
QList<QPointF> points(const KEntityHandle &polyline)
{
    QList<QPointF> out;
    for (const KPolylineVertex &v : static_cast<const KEntityPolyline *>(polyline.data())->vertices())
        out << QPointF(v.x, v.y);
    return out;
}

// Fills the list up with shown layers to 20 entries, so a test names only the first few. With
// {true, false, true}, entry 1 is hidden and all the others are shown.
QList<bool> visibleFrom(std::initializer_list<bool> head)
{
    QList<bool> visible(head);
    while (visible.size() < 20)
        visible << true;
    return visible;
}

// Every test gets its own back-end and its own spies on the shared drawing view, so the message
// and update counts start at zero. Layer 1 is hidden before each test, which makes 2 the layer
// where new entities must land.
class MarkEntities : public ::testing::Test
{
protected:
    void SetUp() override { KActionDispatch::instance()->setLayerVisibleList(visibleFrom({true, false, true})); }

    KMarkAction mark;
    QSignalSpy drawInfo{KDrawingView::instance(), &KDrawingView::notifyDrawInfo};
    QSignalSpy updates{KDrawingView::instance(), &KDrawingView::notifyUpdate};
};

} // namespace

TEST_F(MarkEntities, FieldsStartAtTheirValuesAndIgnoreNumbersThatDoNotParse)
{
    EXPECT_EQ(mark.fontStr(), QStringLiteral("TEXT"));
    EXPECT_EQ(mark.codeStr(), QStringLiteral("TEXT"));
    EXPECT_EQ(mark.codeWidth(), 5.0);
    EXPECT_TRUE(mark.fontFamily().isEmpty());
    // Read by property name, so one loop covers the fields that share the starting value 0.
    for (const char *name : {"fontSpacing", "fontHeight", "fontWidth", "fontX", "fontY", "fontAlign", "codeFormat",
                             "codeMode", "codeCenterX", "codeCenterY"})
        EXPECT_EQ(mark.property(name).toDouble(), 0.0) << name;

    QSignalSpy changed(&mark, &KMarkAction::fontHeightChanged);
    mark.setFontHeight(3);
    mark.setFontHeight(3);
    // NaN stands for a number that did not parse. It is unequal even to itself, so a setter that
    // only compared old and new would store it and signal. Of the three calls only the first one
    // counts.
    mark.setFontHeight(std::nan(""));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(mark.fontHeight(), 3.0);
    QSignalSpy textChanged(&mark, &KMarkAction::codeStrChanged);
    // setProperty returns true only for a declared, writable property, so this also shows that the
    // text can be set by name. The same text set again through the setter must not signal.
    EXPECT_TRUE(mark.setProperty("codeStr", QStringLiteral("A1")));
    mark.setCodeStr(QStringLiteral("A1"));
    EXPECT_EQ(textChanged.count(), 1);
}

TEST_F(MarkEntities, DrawTextPlacesOneSelectedTextAfterTheDocument)
{
    // Seven lines come first, so the new text must get order 8 and bring the top level to 8
    // entities.
    addLines(7);
    mark.setFontStr(QStringLiteral("AB"));
    mark.setFontFamily(QStringLiteral("DejaVu Sans"));
    mark.setFontHeight(4);
    mark.setFontWidth(3);
    mark.setFontSpacing(0.5);
    mark.setFontX(10);
    mark.setFontY(-2);
    mark.setFontAlign(4);
    mark.drawText();

    const KEntityHandle text = addedEntity(KEntity::Text);
    ASSERT_TRUE(text && text->type() == KEntity::Text);
    EXPECT_EQ(text->order(), 8);
    EXPECT_EQ(documents()->topLevelCount(), 8);
    ASSERT_EQ(drawInfo.count(), 1);
    EXPECT_EQ(drawInfo.at(0).at(0).toString(), QStringLiteral("完成"));

    const QJsonObject json = text->toJson();
    // The first eight pairs repeat the fields set above. The others are values that drawText has
    // to supply without being asked.
    const QJsonObject expected{{"text", "AB"},
                               {"fontName", "DejaVu Sans"},
                               {"alignment", 4},
                               {"x", 10.0},
                               {"y", -2.0},
                               {"charHeightScale", 4.0},
                               {"charWidthScale", 3.0},
                               {"charSpace", 0.5},
                               {"txtDirection", 0},
                               {"firstTxtLength", 0.0},
                               {"txtUpOrDown", true},
                               {"isReverse", false},
                               {"baselineType", 1},
                               {"baseLineOffset", 0.0},
                               {"fontType", 0},
                               {"fontArrangeWay", 0},
                               {"arcTextRadius", 5.0},
                               {"arcRadian", 5.0},
                               {"arcStartRadian", 0.0},
                               {"fontLineSpace", 1.0},
                               {"isTextPath", false},
                               {"isCirPath", false}};
    // Only the listed keys are compared, so further keys in the JSON do not fail the test.
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(json.value(it.key()), it.value()) << it.key().toStdString();
    const KTextFields &f = static_cast<const KEntityText *>(text.data())->fields();
    EXPECT_TRUE(f.polygon.isEmpty());
    EXPECT_EQ(f.rotateAngle, 0.0);
    EXPECT_FALSE(f.backward);
    EXPECT_FALSE(f.upsideDown);
}

TEST_F(MarkEntities, NewEntitiesKeepTheDefaultLayerWhenNoLayerFromOneIsShown)
{
    // Only entry 0 is shown. The search for a layer begins at 1, so it finds none.
    QList<bool> visible{true};
    while (visible.size() < 20)
        visible << false;
    KActionDispatch::instance()->setLayerVisibleList(visible);
    // No field is set before this call, as the text starts out as "TEXT" and is enough to draw.
    mark.drawText();
    ASSERT_TRUE(lastCommand());
    // Compared with a freshly built text instead of a fixed number, so the test follows the
    // entity's own default layer.
    EXPECT_EQ(lastCommand()->newList().first()->layer(), KEntityText(KTextFields()).layer());
    EXPECT_EQ(lastCommand()->newList().first()->order(), 1);
}

TEST_F(MarkEntities, DrawTextWithoutContentDoesNothing)
{
    // The text has to be cleared by hand, because the field starts with content.
    mark.setFontStr(QString());
    mark.drawText();
    EXPECT_EQ(stack()->count(), 0);
    EXPECT_EQ(drawInfo.count(), 0);
    EXPECT_EQ(updates.count(), 0);
    EXPECT_EQ(documents()->topLevelCount(), 0);
}

TEST_F(MarkEntities, DrawQrcodeBuildsTheChosenSymbologyThatScansBack)
{
    struct Case
    {
        int codeFormat;
        qint32 format;
        ZXing::BarcodeFormat reader;
        QString content;
    };
    // Choice 0 gives the QR code, while 1 and 2 both give a Data Matrix. The Chinese characters in
    // the first content check that text outside ASCII survives the way through the symbol.
    const Case cases[] = {{0, 8192, ZXing::BarcodeFormat::QRCode, QStringLiteral("Lot 42-汉字")},
                          {1, 128, ZXing::BarcodeFormat::DataMatrix, QStringLiteral("Lot 42-A")},
                          {2, 128, ZXing::BarcodeFormat::DataMatrix, QStringLiteral("Lot 43-B")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.codeFormat);
        // The document grows from round to round: two lines and one code are added each time, so
        // the codes get the orders 3, 6 and 9.
        addLines(2);
        mark.setCodeFormat(c.codeFormat);
        mark.setCodeStr(c.content);
        mark.setCodeWidth(8);
        mark.setCodeCenterX(30);
        mark.setCodeCenterY(-5);
        mark.drawQrcode();

        const KEntityHandle h = addedEntity(KEntity::Barcode);
        ASSERT_TRUE(h && h->type() == KEntity::Barcode);
        EXPECT_EQ(h->order(), documents()->topLevelCount());

        const KBarcodeParams &p = barcode(h).barcodeParams();
        EXPECT_EQ(p.format, c.format);
        EXPECT_EQ(p.charset, QStringLiteral("UTF-8"));
        EXPECT_EQ(p.eccLevel, -1);
        EXPECT_EQ(p.margin, 0);
        EXPECT_EQ(p.version, 0);
        EXPECT_EQ(p.mask, -1);
        EXPECT_EQ(p.cellGeomSize, 0.1);
        EXPECT_EQ(p.cellGeomNumber, 10);
        EXPECT_FALSE(p.deleteCenter);
        EXPECT_TRUE(p.transform.isIdentity());

        // Width 8 around the centre (30, -5) means the box runs from 26 to 34 in x and from -9 to
        // -1 in y.
        const QRectF box = h->boundingRect();
        EXPECT_NEAR(box.width(), 8, 1e-6);
        EXPECT_NEAR(box.height(), 8, 1e-6);
        EXPECT_NEAR(box.center().x(), 30, 1e-6);
        EXPECT_NEAR(box.center().y(), -5, 1e-6);
        // Scanning the drawn outlines proves more than the stored fields do: the geometry itself
        // must carry the content.
        EXPECT_EQ(decode(barcode(h), c.reader), c.content);
        ASSERT_FALSE(drawInfo.isEmpty());
        // The message is taken out of the spy, so a later round cannot pass on the message of an
        // earlier one.
        EXPECT_EQ(drawInfo.takeLast().at(0).toString(), QStringLiteral("完成"));
    }
}

TEST_F(MarkEntities, EditTextLaysOutCopiesOfTheSelectedTextsAndKeepsTheRest)
{
    KTextFields f;
    f.text = QStringLiteral("old");
    f.charHeightScale = 2;
    f.charWidthScale = 2;
    // Not among the fields that the edit sets, and unlike the 5 that a newly drawn text gets. If
    // it is still 9 afterwards, the edit worked on a copy of the old fields.
    f.arcTextRadius = 9;
    const KEntityHandle text = add(new KEntityText(f), true, 3);
    text->setOrder(1);
    const KEntityHandle line = add(new KEntityLine(0, 0, 5, 5));
    // Taken before the edit, to show later that the original's outlines were not touched.
    const QRectF oldBox = text->boundingRect();

    mark.setFontStr(QStringLiteral("NEW"));
    mark.setFontFamily(QStringLiteral("DejaVu Sans"));
    mark.setFontSpacing(1.5);
    mark.setFontAlign(2);
    mark.setFontHeight(6);
    mark.setFontWidth(5);
    mark.setFontX(40);
    mark.setFontY(20);
    mark.editText();

    const KModifyEntityCommand *cmd = lastCommand();
    ASSERT_TRUE(cmd);
    EXPECT_EQ(cmd->text(), QStringLiteral("编辑"));
    // Both selected entities are in the command, although only the text changes.
    ASSERT_EQ(cmd->oldList().size(), 2);
    ASSERT_EQ(cmd->newList().size(), 2);
    EXPECT_GE(updates.count(), 1);
    const QList<KEntityHandle> &newList = cmd->newList();
    // The test does not depend on the order of the new list: it finds the text at 0 or 1, and `1 -
    // textAt` is then the line.
    const int textAt = newList.at(0)->type() == KEntity::Text ? 0 : 1;
    const KEntityHandle edited = newList.at(textAt);
    // The line passes through as the same object, while the text is replaced by a new one.
    EXPECT_EQ(newList.at(1 - textAt), line);
    EXPECT_NE(edited, text);

    const KTextFields &e = static_cast<const KEntityText *>(edited.data())->fields();
    EXPECT_EQ(e.text, QStringLiteral("NEW"));
    EXPECT_EQ(e.fontName, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(e.charSpace, 1.5);
    EXPECT_EQ(e.alignment, 2);
    EXPECT_EQ(e.charHeightScale, 6);
    EXPECT_EQ(e.charWidthScale, 5);
    EXPECT_EQ(e.x, 40);
    EXPECT_EQ(e.y, 20);
    EXPECT_EQ(e.arcTextRadius, 9) << "fields the dialog does not show stay";
    EXPECT_EQ(edited->layer(), 3);
    EXPECT_EQ(edited->order(), 1);
    EXPECT_TRUE(edited->isSelected());
    // Laid out again: the outlines' bottom right corner stands on the new point.
    EXPECT_NEAR(edited->maxX(), 40, 1e-6);
    EXPECT_NEAR(edited->minY(), 20, 1e-6);
    // The original has to stay as it was, because undo puts this very object back.
    EXPECT_EQ(static_cast<const KEntityText *>(text.data())->fields().text, QStringLiteral("old"));
    EXPECT_EQ(text->boundingRect(), oldBox);

    const auto holds = [](const KEntityHandle &e) { return documents()->allEntities().contains(e); };
    // The line stands in both lists of the command. Taking out one list and putting in the other
    // must not lose it, so it is checked after the edit, the undo and the redo.
    EXPECT_TRUE(holds(edited) && holds(line) && !holds(text));
    KActionDispatch::instance()->undo();
    EXPECT_TRUE(holds(text) && holds(line) && !holds(edited));
    KActionDispatch::instance()->redo();
    EXPECT_TRUE(holds(edited) && holds(line) && !holds(text));

    // Without content the text stays what it was.
    mark.setFontStr(QString());
    mark.editText();
    const KModifyEntityCommand *second = lastCommand();
    ASSERT_TRUE(second);
    for (const KEntityHandle &h : second->newList()) {
        if (h->type() == KEntity::Text)
            EXPECT_EQ(static_cast<const KEntityText *>(h.data())->fields().text, QStringLiteral("NEW"));
    }
}

TEST_F(MarkEntities, EditQrcodeRebuildsTheSelectedCodesFromTheFields)
{
    const KEntityHandle code = add(new KEntityBarcode(codeRecord(QStringLiteral("first"))), true, 4);
    // Flag, order, user value and fill pass lie outside the barcode parameters. An edit that
    // builds a new code from the parameters alone would drop them.
    code->setFlag(KEntity::Negative);
    code->setOrder(3);
    code->setUserValue(QStringLiteral("cs"), 1);
    KHatchParam fill;
    fill.enable = true;
    static_cast<KEntityBarcode *>(code.data())->setHatchParam(2, fill);
    const KEntityHandle line = add(new KEntityLine(0, 0, 5, 5));
    // Not selected, so it must not appear in the command, whose lists hold two entities each.
    add(new KEntityLine(9, 9, 10, 10), false);

    mark.setCodeStr(QStringLiteral("second"));
    mark.setCodeCenterX(12);
    mark.setCodeCenterY(7);
    mark.setCodeWidth(9);
    mark.setCodeMode(2);
    mark.setCodeFormat(1);
    mark.editQrcode();

    const KModifyEntityCommand *cmd = lastCommand();
    ASSERT_TRUE(cmd);
    EXPECT_EQ(cmd->text(), QStringLiteral("编辑"));
    ASSERT_EQ(cmd->oldList().size(), 2);
    ASSERT_EQ(cmd->newList().size(), 2);
    EXPECT_GE(updates.count(), 1);
    const int codeAt = cmd->newList().at(0)->type() == KEntity::Barcode ? 0 : 1;
    EXPECT_EQ(cmd->newList().at(1 - codeAt), line);
    const KEntityHandle edited = cmd->newList().at(codeAt);
    ASSERT_NE(edited, code);

    const KBarcodeParams &p = barcode(edited).barcodeParams();
    // The same record serves as the expectation for the fields that the edit must leave alone. Its
    // text is empty because the text is one of those replaced.
    const KBarcodeParams kept = codeRecord(QString());
    EXPECT_EQ(p.text, QStringLiteral("second"));
    EXPECT_EQ(p.cx, 12);
    EXPECT_EQ(p.cy, 7);
    // The single width field sets both sides of the code.
    EXPECT_EQ(p.width, 9);
    EXPECT_EQ(p.height, 9);
    EXPECT_EQ(p.cellMode, 2);
    EXPECT_EQ(p.format, 128);
    EXPECT_EQ(p.charset, kept.charset);
    EXPECT_EQ(p.eccLevel, kept.eccLevel);
    EXPECT_EQ(p.margin, kept.margin);
    EXPECT_EQ(p.inverted, kept.inverted);
    EXPECT_EQ(p.version, kept.version);
    EXPECT_EQ(p.mask, kept.mask);
    EXPECT_EQ(p.cellGeomSize, kept.cellGeomSize);
    EXPECT_EQ(p.cellGeomNumber, kept.cellGeomNumber);
    EXPECT_EQ(p.deleteCenter, kept.deleteCenter);
    EXPECT_EQ(p.deleteCenterX, kept.deleteCenterX);
    EXPECT_EQ(p.deleteCenterY, kept.deleteCenterY);
    EXPECT_EQ(p.transform, kept.transform);

    EXPECT_EQ(edited->layer(), 4);
    EXPECT_EQ(edited->order(), 3);
    EXPECT_TRUE(edited->isSelected());
    EXPECT_TRUE(edited->testFlag(KEntity::Negative));
    EXPECT_EQ(edited->userValue(QStringLiteral("cs")).toInt(), 1);
    EXPECT_TRUE(barcode(edited).hatchParams().at(2).enable) << "the fill passes travel with the code";
    // The edit works on a new entity, so the old code still has its first text for undo.
    EXPECT_EQ(barcode(code).barcodeParams().text, QStringLiteral("first"));
}

TEST_F(MarkEntities, CodesThatCannotBeEncodedAreRefused)
{
    // The format field is still 0, so this goes to a QR code. The largest one holds fewer than
    // 3000 bytes, so 5000 letters cannot fit.
    const QString tooLong(5000, QLatin1Char('a'));
    addLines(1);
    mark.setCodeStr(tooLong);
    {
        // The block ends this capture before the next one begins, so each capture counts only its
        // own call.
        VarnokTest::MessageCapture log;
        mark.drawQrcode();
        EXPECT_EQ(log.count(QStringLiteral("条码生成失败：")), 1);
        EXPECT_TRUE(log.contains(QStringLiteral("条码生成失败：") + tooLong));
    }
    // A refused code leaves no trace: no command, no message to the view, and only the one line in
    // the document.
    EXPECT_EQ(stack()->count(), 0);
    EXPECT_EQ(documents()->topLevelCount(), 1);
    EXPECT_EQ(drawInfo.count(), 0);

    const KEntityHandle code = add(new KEntityBarcode(codeRecord(QStringLiteral("kept"))));
    const KEntityHandle line = add(new KEntityLine(0, 0, 1, 1));
    VarnokTest::MessageCapture log;
    // The text field still holds the long content, so rebuilding the selected code fails as well.
    mark.editQrcode();
    EXPECT_EQ(log.count(QStringLiteral("条码生成失败：")), 1);
    const QList<VarnokTest::LoggedMessage> messages = log.messages();
    for (const VarnokTest::LoggedMessage &m : messages) {
        if (m.text.contains(QStringLiteral("条码生成失败：")))
            EXPECT_EQ(m.type, QtWarningMsg);
    }
    const KModifyEntityCommand *cmd = lastCommand();
    ASSERT_TRUE(cmd) << "the other selected entities still go through one command";
    // The code that could not be rebuilt goes into the new list as the same object, with its old
    // text.
    EXPECT_TRUE(cmd->newList().contains(code));
    EXPECT_TRUE(cmd->newList().contains(line));
    EXPECT_EQ(cmd->newList().size(), 2);
    EXPECT_EQ(barcode(code).barcodeParams().text, QStringLiteral("kept"));
}

TEST_F(MarkEntities, ComposeGroupEntityMakesOneSplinePerSubpath)
{
    addLines(3);
    QPainterPath path;
    // The rectangle becomes five elements, one move and four lines. The ellipse becomes thirteen,
    // one move and four curves of three elements each.
    path.addRect(0, 0, 10, 5);
    path.addEllipse(QPointF(20, 0), 4, 2);
    mark.composeGroupEntity(path);

    const KEntityHandle group = addedEntity(KEntity::Group);
    ASSERT_TRUE(group && group->type() == KEntity::Group);
    EXPECT_EQ(group->order(), 4);
    EXPECT_EQ(drawInfo.takeLast().at(0).toString(), QStringLiteral("完成"));

    const QList<KEntityHandle> members = group->flattenChildren();
    ASSERT_EQ(members.size(), 2);
    for (const KEntityHandle &m : members)
        ASSERT_EQ(m->type(), int(KEntity::Spline));
    const QPainterPath rect = static_cast<const KEntitySpline *>(members.at(0).data())->path();
    const QPainterPath ellipse = static_cast<const KEntitySpline *>(members.at(1).data())->path();
    EXPECT_EQ(rect.elementCount(), 5);
    EXPECT_TRUE(members.at(0)->isClosed());
    EXPECT_EQ(rect.boundingRect(), QRectF(0, 0, 10, 5));
    int curves = 0;
    // Only the first element of a curve has this type and the other two are data elements, so the
    // sum counts whole curves.
    for (int i = 0; i < ellipse.elementCount(); ++i)
        curves += ellipse.elementAt(i).type == QPainterPath::CurveToElement;
    EXPECT_EQ(curves, 4);
    EXPECT_EQ(ellipse.elementCount(), 13);
    // The ellipse starts after the rectangle's five elements in the source path, hence `5 + i`.
    // Its points must come through without any change.
    for (int i = 0; i < ellipse.elementCount(); ++i)
        EXPECT_EQ(QPointF(ellipse.elementAt(i)), QPointF(path.elementAt(5 + i))) << i;
}

TEST_F(MarkEntities, ComposeGroupEntityOfAnEmptyPathAddsNothing)
{
    mark.composeGroupEntity(QPainterPath());
    QPainterPath lone;
    // A path with only a move has an element but nothing to draw, and must be treated like an
    // empty one.
    lone.moveTo(1, 1);
    mark.composeGroupEntity(lone);
    EXPECT_EQ(stack()->count(), 0);
    EXPECT_EQ(drawInfo.count(), 0);
}

TEST_F(MarkEntities, VertexReversedReplacesTheSelectionByReversedCopies)
{
    const KEntityHandle line = add(new KEntityLine(0, 0, 10, 0));
    const KEntityHandle other = add(new KEntityLine(5, 5, 6, 6), false);
    KActionDispatch::instance()->setCurrentOperation(QStringLiteral("select"));
    QSignalSpy resets(KActionDispatch::instance(), &KActionDispatch::notifyReset);
    VarnokTest::MessageCapture log;
    mark.vertexReversed();

    const KModifyEntityCommand *cmd = lastCommand();
    ASSERT_TRUE(cmd);
    EXPECT_EQ(cmd->text(), QStringLiteral("编辑"));
    // Only the selected line is replaced. The unselected one stays in the document and out of the
    // command.
    EXPECT_EQ(cmd->oldList(), QList<KEntityHandle>{line});
    ASSERT_EQ(cmd->newList().size(), 1);
    // The line ran from (0, 0) to (10, 0), so its copy starts at (10, 0).
    EXPECT_EQ(cmd->newList().first()->startPoint(), QPointF(10, 0));
    EXPECT_EQ(cmd->newList().first()->endPoint(), QPointF(0, 0));
    EXPECT_TRUE(documents()->allEntities().contains(other));
    EXPECT_TRUE(log.contains(QStringLiteral("顶点反序")));
    EXPECT_EQ(resets.count(), 1);
    EXPECT_TRUE(documents()->selectedEntities().isEmpty()) << "the reset ends the selection";
}

TEST_F(MarkEntities, GetVertsCountsTheSelectedPolylinesVertices)
{
    const QList<KPolylineVertex> closed{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}};
    const QList<KPolylineVertex> open{{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 0, 0}, {4, 1, 0}};
    struct Case
    {
        QList<QList<KPolylineVertex>> selected;
        QString logged;
    };
    // The closed polyline stores five vertices, but the last repeats the first and counts once,
    // which gives 4. The open one gives 5, both together 9, and no polyline at all still logs a 0.
    const QList<Case> cases{{{closed}, QStringLiteral("顶点数: 4")},
                            {{open}, QStringLiteral("顶点数: 5")},
                            {{closed, open}, QStringLiteral("顶点数: 9")},
                            {{}, QStringLiteral("顶点数: 0")}};
    for (const Case &c : cases) {
        // Entities from earlier rounds stay in the document. Without clearing their selection they
        // would be added to this round's count.
        for (const KEntityHandle &e : documents()->allEntities())
            e->setFlag(KEntity::Selected, false);
        for (const QList<KPolylineVertex> &v : c.selected)
            add(new KEntityPolyline(v));
        add(new KEntityLine(0, 0, 1, 1)); // not a polyline: not counted
        // Taken after the additions, so that the later comparison shows getVerts itself pushes no
        // command.
        const int commands = stack()->count();
        VarnokTest::MessageCapture log;
        mark.getVerts();
        EXPECT_EQ(log.texts(), QStringList{c.logged});
        EXPECT_EQ(stack()->count(), commands);
    }
}

TEST(MarkShapes, RegularPolygon)
{
    addLines(4);
    KMarkAction mark;
    // With the first flag off, the size is the radius of the inscribed circle. The corners then
    // lie at 10 / cos(30°), about 11.547 from the centre.
    const KEntityHandle ccw = mark.createRegularPolygon(6, QPointF(0, 0), 10, 0, false, false, 1);
    ASSERT_TRUE(ccw);
    EXPECT_EQ(ccw->type(), int(KEntity::Polyline));
    EXPECT_EQ(ccw->layer(), 1);
    EXPECT_EQ(ccw->order(), 5);
    EXPECT_TRUE(ccw->isClosed());
    EXPECT_EQ(documents()->topLevelCount(), 4) << "handed back, not added";
    const QList<QPointF> p = points(ccw);
    // Six corners and the first one repeated to close the outline.
    ASSERT_EQ(p.size(), 7);
    for (const QPointF &q : p)
        EXPECT_NEAR(std::hypot(q.x(), q.y()), 10 / std::cos(M_PI / 6), 1e-9);
    EXPECT_NEAR(p[0].x(), 11.547, 1e-3);
    EXPECT_NEAR(p[0].y(), 0, 1e-12);
    EXPECT_GT(p[1].y(), 0) << "counter-clockwise";
    EXPECT_EQ(p.last(), p.first());

    // With the first flag on, the size reaches to the corners, and the second flag turns the order
    // clockwise. A start of 90 degrees puts the first corner at (5, 5 + 2), and the next one is at
    // (5 + 2, 5).
    const KEntityHandle cw = mark.createRegularPolygon(4, QPointF(5, 5), 2, 90, true, true, 3);
    const QList<QPointF> q = points(cw);
    ASSERT_EQ(q.size(), 5);
    EXPECT_NEAR(q[0].x(), 5, 1e-12);
    EXPECT_NEAR(q[0].y(), 7, 1e-12);
    EXPECT_NEAR(q[1].x(), 7, 1e-12) << "clockwise from the top";
    EXPECT_NEAR(q[1].y(), 5, 1e-12);
    EXPECT_EQ(cw->layer(), 3);

    // No sides or a negative number still gives an entity, a polyline without points. Unusable
    // sizes give an empty handle instead.
    for (int num : {0, -3}) {
        const KEntityHandle none = mark.createRegularPolygon(num, QPointF(0, 0), 10, 0, false, false, 1);
        ASSERT_TRUE(none) << num;
        EXPECT_TRUE(points(none).isEmpty()) << num;
    }
}

TEST(MarkShapes, ArcCircleLineAndRectangle)
{
    addLines(2);
    KMarkAction mark;
    // Angles go in as degrees and are stored in radians. Running from 90 down to 0 makes the arc
    // clockwise, while 0 to 90 does not.
    const KEntityHandle arc = mark.createArc(1, 2, 90, 0, 5, 2);
    ASSERT_EQ(arc->type(), int(KEntity::Arc));
    const auto *a = static_cast<const KEntityArc *>(arc.data());
    EXPECT_NEAR(a->startAngle(), M_PI / 2, 1e-12);
    EXPECT_NEAR(a->endAngle(), 0, 1e-12);
    EXPECT_EQ(a->radius(), 5);
    EXPECT_EQ(a->centre(), QPointF(1, 2));
    EXPECT_TRUE(arc->isClockwise());
    EXPECT_EQ(arc->layer(), 2);
    EXPECT_EQ(arc->order(), 3);
    EXPECT_FALSE(mark.createArc(0, 0, 0, 90, 5, 2)->isClockwise());
    // A full turn must count as closed and not collapse into an arc of zero length.
    EXPECT_TRUE(mark.createArc(0, 0, 0, 360, 5, 2)->isClosed());

    const KEntityHandle circle = mark.createCircle(3, 4, 6, 180, true, 5);
    const auto *c = static_cast<const KEntityCircle *>(circle.data());
    EXPECT_NEAR(c->startAngle(), M_PI, 1e-12);
    EXPECT_TRUE(c->clockwiseDirection());
    EXPECT_EQ(c->radius(), 6);
    EXPECT_EQ(circle->layer(), 5);
    // Still 3, as for the arc: the shapes are handed back without being added, so the document
    // keeps its two lines.
    EXPECT_EQ(circle->order(), 3);

    const KEntityHandle line = mark.createLine(1, 2, 3, 4, 6);
    EXPECT_EQ(line->params(), (QList<double>{1, 2, 3, 4}));
    EXPECT_EQ(line->layer(), 6);

    // The quarter turn swaps the sides of the box: 10 by 4 stands as 4 by 10, while the stored
    // width and height stay unturned.
    const KEntityHandle rect = mark.createRectangle(0, 0, 10, 4, 1, 90, true, 7, 2);
    const auto *r = static_cast<const KEntityRectangle *>(rect.data());
    EXPECT_NEAR(r->angle(), M_PI / 2, 1e-12);
    EXPECT_EQ(r->width(), 10);
    EXPECT_EQ(r->height(), 4);
    EXPECT_EQ(r->cornerRadius(), 1);
    EXPECT_EQ(r->startCorner(), 2);
    EXPECT_TRUE(r->clockwiseDirection());
    EXPECT_NEAR(rect->boundingRect().width(), 4, 1e-9) << "turned a quarter";
    EXPECT_NEAR(rect->boundingRect().height(), 10, 1e-9);
    EXPECT_EQ(rect->layer(), 7);
    EXPECT_EQ(documents()->topLevelCount(), 2);
}

TEST(MarkShapes, EllipseAndUnusableSizes)
{
    KMarkAction mark;
    // The sizes are full widths. 20 by 10 gives a half axis of 10 and a ratio of 10 / 20 = 0.5.
    const KEntityHandle ellipse = mark.createEllipse(0, 0, 20, 10, 1);
    ASSERT_TRUE(ellipse);
    const KEllipseGeometry &g = static_cast<const KEntityEllipse *>(ellipse.data())->geometry();
    EXPECT_EQ(g.major, QPointF(10, 0));
    EXPECT_EQ(g.ratio, 0.5);
    EXPECT_EQ(g.startParam, 0);
    EXPECT_NEAR(g.endParam, 2 * M_PI, 1e-12);
    EXPECT_EQ(ellipse->layer(), 1);
    EXPECT_EQ(ellipse->order(), 1);

    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    VarnokTest::MessageCapture log;
    // A size of zero is refused with an empty handle and one warning.
    EXPECT_FALSE(mark.createEllipse(0, 0, 0, 10, 1));
    EXPECT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.messages().value(0).type, QtWarningMsg);
    // From here on each call has one unusable number, NaN or infinity, in a different place, so
    // that every shape is seen to check its input.
    EXPECT_FALSE(mark.createEllipse(0, 0, inf, 10, 1));
    EXPECT_FALSE(mark.createArc(nan, 0, 0, 90, 1, 1));
    EXPECT_FALSE(mark.createCircle(0, 0, inf, 0, false, 1));
    EXPECT_FALSE(mark.createLine(0, 0, nan, 1, 1));
    EXPECT_FALSE(mark.createRectangle(0, 0, 1, 1, 0, nan, false, 1, 0));
    EXPECT_FALSE(mark.createRegularPolygon(5, QPointF(nan, 0), 1, 0, true, false, 1));
    // Two sides have no inscribed circle to measure from.
    EXPECT_FALSE(mark.createRegularPolygon(2, QPointF(0, 0), 1, 0, false, false, 1));
    // Measured to the corners, no division by cos(90°), which is zero, is needed. The shape is
    // built and nothing is logged.
    EXPECT_TRUE(mark.createRegularPolygon(2, QPointF(0, 0), 1, 0, true, false, 1));
    // All numbers are finite here, so it is the count of sides alone that gets refused.
    EXPECT_FALSE(mark.createRegularPolygon(2000000, QPointF(0, 0), 1, 0, true, false, 1));
    // One warning for each of the nine refused calls, and none for the two shapes that were built.
    EXPECT_EQ(log.messages().size(), 9);
}

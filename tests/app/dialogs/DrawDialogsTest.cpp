// The corner rounding and drawing dialogs offscreen against their real
// back-ends: what the fields start at, what "确定" writes back and draws,
// and the refusals in block mode.

#include "tests/jobedit/SplitFixture.h"

#include "app/KMessageBox.h"
#include "editor/KModifyEntityCommand.h"
#include "entities/KEntityRectangle.h"
#include "jobedit/CReverseAngle.h"
#include "jobedit/DrawEntity.h"
#include "tests/machineparams/DialogTestSupport.h"


#include <memory>

namespace {

using ParamTest::DialogView;

// Runs the rounding and drawing dialogs against process-wide back-ends, so a test can check both
// the values a dialog writes and the entity it adds. A test prepares a back-end, calls open(),
// changes fields by object name, clicks a button, then reads the back-end and the undo stack. The
// back-ends keep their values from test to test, so a test must set each value it relies on before
// open(). The engine is declared before the window, so the window is destroyed first.
class DrawDialogs : public SplitFixture
{
protected:
    void SetUp() override
    {
        SplitFixture::SetUp();
        // The operation and the rounding values live in singletons. Without this reset, the block
        // mode test could not expect an empty operation and a radius of 5.
        KActionDispatch::instance()->setCurrentOperation(QString());
        CReverseAngle *r = CReverseAngle::instance();
        r->setRadius(5);
        r->setMinAngle(0);
        r->setMaxAngle(180);
        r->setNotChangeStartPt(false);
    }

    // May be called several times in one test, each call replacing the previous window. The
    // assertion leaves only this helper, not the calling test.
    void open(const QString &file)
    {
        window = ParamTest::openWindowDialog(
            engine, file,
            {{"drawEntity", DrawEntity::instance()},
             {"reverseAngle", CReverseAngle::instance()},
             {"dataModelManger", CDataModelManger::instance()},
             {"messageBox", KMessageBox::instance()},
             {"userSetting", KUserSetting::instance()},
             {"actionDispatch", KActionDispatch::instance()}});
        ASSERT_TRUE(window);
    }

    QQuickItem *item(const QString &name) { return DialogView::expectItem(window->contentItem(), name); }
    QString text(const QString &field) { return item(field) ? item(field)->property("text").toString() : QString(); }
    // Sets the text property directly, without key events, so even text that is no number reaches
    // the dialog's handlers.
    void type(const QString &field, const QString &value)
    {
        if (QQuickItem *target = item(field))
            target->setProperty("text", value);
    }
    void click(const QString &button) { DialogView::clickItem(window.get(), item(button), button); }

    // Puts the job into block mode: an entity on the block frames' layer.
    static void enterBlockMode() { documents()->addEntity(BlockTest::square(0, 0, 40, blockLayer)); }

    // Reads the newest undo step and returns its entity only if the step added exactly one. ASSERT
    // macros need a void function, so a mismatch is recorded with ADD_FAILURE and a null handle is
    // returned.
    KEntityHandle onlyAdded()
    {
        const auto *step = dynamic_cast<const KModifyEntityCommand *>(stack()->command(stack()->count() - 1));
        if (!step || step->newList().size() != 1) {
            ADD_FAILURE() << "no single new entity";
            return {};
        }
        return step->newList().first();
    }

    DrawEntity *draw = DrawEntity::instance();
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
};

} // namespace

TEST_F(DrawDialogs, AutomaticRoundingUsesTheFieldsThenCloses)
{
    const KEntityHandle square = BlockTest::square(0, 0, 20);
    square->setFlag(KEntity::Selected);
    documents()->addEntity(square);
    // Differs from the 5 of SetUp, so the "3" read below shows that the field is filled from the
    // back-end.
    CReverseAngle::instance()->setRadius(3);
    open(QStringLiteral("ChamferDialog.qml"));
    EXPECT_EQ(window->title(), QStringLiteral("倒圆角"));
    EXPECT_EQ(text("chamferRadius"), QStringLiteral("3"));
    EXPECT_EQ(text("chamferMaxAngle"), QStringLiteral("180"));

    type("chamferRadius", QStringLiteral("2"));
    type("chamferMinAngle", QStringLiteral("45"));
    item("chamferKeepStart")->setProperty("checked", true);
    click(QStringLiteral("chamferAuto"));

    EXPECT_EQ(CReverseAngle::instance()->radius(), 2);
    EXPECT_EQ(CReverseAngle::instance()->minAngle(), 45);
    EXPECT_TRUE(CReverseAngle::instance()->notChangeStartPt());
    // Adding the square directly to the documents makes no undo step, so the rounding is the only
    // one.
    ASSERT_EQ(stack()->count(), 1);
    const auto *step = dynamic_cast<const KModifyEntityCommand *>(stack()->command(0));
    ASSERT_NE(step, nullptr);
    ASSERT_EQ(step->newList().size(), 1);
    // Three of four corners: the start corner stays.
    const QList<KPolylineVertex> v = static_cast<const KEntityPolyline &>(*step->newList().first()).vertexList();
    // Each of the three rounded corners gives two vertices, six in all. With the kept start point
    // and the closing vertex that makes eight.
    EXPECT_EQ(v.size(), 8);
    EXPECT_EQ(QPointF(v.first().x, v.first().y), QPointF(0, 0));
    // The first side runs from (0, 0) to (20, 0). A radius of 2 at a right angle cuts 2 off its
    // end, hence 18.
    EXPECT_EQ(QPointF(v[1].x, v[1].y), QPointF(18, 0));
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(dialogs->messages().isEmpty());
}

TEST_F(DrawDialogs, ManualRoundingHandsTheRadiusToTheCanvas)
{
    open(QStringLiteral("ChamferDialog.qml"));
    type("chamferRadius", QStringLiteral("1.5"));
    click(QStringLiteral("chamferManual"));
    EXPECT_EQ(KUserSetting::instance()->releaseOrReverseAngle(), 1.5);
    EXPECT_EQ(KActionDispatch::instance()->currentOperation(), QStringLiteral("setReverseAngle"));
    // The button only stores the radius and switches the operation; the selected geometry is not
    // touched, so there is nothing to undo.
    EXPECT_EQ(stack()->count(), 0);
}

TEST_F(DrawDialogs, BlockModeRefusesBothRoundings)
{
    const KEntityHandle square = BlockTest::square(0, 0, 20);
    square->setFlag(KEntity::Selected);
    documents()->addEntity(square);
    enterBlockMode();
    // Unlike the 2 typed below, so a radius handed over in spite of the refusal would show.
    KUserSetting::instance()->setReleaseOrReverseAngle(7);
    open(QStringLiteral("ChamferDialog.qml"));
    type("chamferRadius", QStringLiteral("2"));
    for (const char *button : {"chamferAuto", "chamferManual"}) {
        SCOPED_TRACE(button);
        // Starts a new message record for each button, so the count of one belongs to this click
        // alone.
        newDialogs();
        click(QLatin1String(button));
        ASSERT_EQ(dialogs->messages().size(), 1);
        EXPECT_EQ(dialogs->messages().first().text, QStringLiteral("块模式下不可编辑！"));
        EXPECT_EQ(stack()->count(), 0);
        // Still the value from SetUp and not the typed 2: the refusal comes before the fields are
        // written back.
        EXPECT_EQ(CReverseAngle::instance()->radius(), 5);
        EXPECT_EQ(KUserSetting::instance()->releaseOrReverseAngle(), 7);
        EXPECT_TRUE(KActionDispatch::instance()->currentOperation().isEmpty());
        EXPECT_TRUE(window->isVisible());
    }
}

TEST_F(DrawDialogs, EachDrawingDialogOpensWithItsPropertiesAndDrawsOnTheChosenLayer)
{
    // Each value belongs to a different dialog and must be set before the loop, because a dialog
    // takes its field texts from these properties when it opens.
    draw->setLineEndX(7);
    draw->setArcRadius(4);
    draw->setCircularRadius(3);
    draw->setEllipsexWidth(6);
    draw->setRectangleWidth(33);
    draw->setRegularPolygonSides(6);
    struct Case
    {
        const char *file;
        // The field checked before anything is typed, with the text it must show.
        const char *shownField;
        const char *shown;
        // Field and text pairs entered before "确定".
        std::vector<std::pair<const char *, const char *>> typed;
        const char *property;
        // What the property must hold afterwards. The circle row types "x" and expects 0, since
        // that dialog reads text that is no number as zero.
        QVariant written;
        int type;
    } cases[] = {
        {"DrawLineDialog.qml", "lineEndX", "7", {{"lineEndY", "2"}}, "lineEndY", 2.0, KEntity::Line},
        {"DrawArcDialog.qml", "arcRadius", "4", {{"radian", "45"}}, "radian", 45.0, KEntity::Arc},
        {"DrawCircularDialog.qml", "circularRadius", "3", {{"circularCenX", "x"}}, "circularCenX", 0.0,
         KEntity::Circle},
        {"DrawEllipseDialog.qml", "ellipsexWidth", "6", {{"ellipseyHeight", "2"}}, "ellipseyHeight", 2.0,
         KEntity::Ellipse},
        {"DrawRectangleDialog.qml", "rectangleWidth", "33", {{"rectangleHeight", "11"}}, "rectangleHeight", 11.0,
         KEntity::Rectangle},
        {"DrawPolygonDialog.qml", "regularPolygonSides", "6", {{"regularPolygonSides", "8"}},
         "regularPolygonSides", 8, KEntity::Polyline},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // Empties the job so that the single entity counted below comes from this dialog.
        clearJob();
        open(QLatin1String(c.file));
        EXPECT_EQ(text(QLatin1String(c.shownField)), QLatin1String(c.shown));
        EXPECT_EQ(item("drawLayer")->property("currentIndex").toInt(), 1);
        // Thirteen entries, indexes 0 to 12. The index equals the layer number: entry 1 reads
        // "图层1", and choosing index 5 below puts the entity on layer 5.
        EXPECT_EQ(item("drawLayer")->property("count").toInt(), 13);
        EXPECT_EQ(item("drawLayer")->property("currentText").toString(), QStringLiteral("图层1"));
        for (const auto &entry : c.typed)
            type(QLatin1String(entry.first), QLatin1String(entry.second));
        item("drawLayer")->setProperty("currentIndex", 5);
        click(QStringLiteral("drawOk"));
        EXPECT_EQ(draw->property(c.property), c.written);
        ASSERT_EQ(documents()->allEntities().size(), 1);
        const KEntityHandle e = onlyAdded();
        ASSERT_FALSE(e.isNull());
        EXPECT_EQ(e->type(), c.type);
        EXPECT_EQ(e->layer(), 5);
        EXPECT_FALSE(window->isVisible());
    }
}

TEST_F(DrawDialogs, ChoicesOfDirectionCornerAndPolygonReachTheSlots)
{
    open(QStringLiteral("DrawArcDialog.qml"));
    EXPECT_FALSE(item("drawClockwise")->property("checked").toBool());
    click(QStringLiteral("drawClockwise"));
    click(QStringLiteral("drawOk"));
    EXPECT_TRUE(draw->arcClockwise());
    // The direction is checked twice, on the back-end property and on the drawn entity, so a value
    // lost between the two would show.
    EXPECT_TRUE(onlyAdded()->isClockwise());

    clearJob();
    open(QStringLiteral("DrawRectangleDialog.qml"));
    EXPECT_EQ(item("rectangleStartCorner")->property("currentText").toString(), QStringLiteral("左下"));
    item("rectangleStartCorner")->setProperty("currentIndex", 2);
    click(QStringLiteral("drawCounterClockwise"));
    click(QStringLiteral("drawOk"));
    EXPECT_FALSE(draw->rectangleClockwise());
    const auto &rect = static_cast<const KEntityRectangle &>(*onlyAdded());
    EXPECT_EQ(rect.startCorner(), 2);
    EXPECT_FALSE(rect.clockwiseDirection());

    clearJob();
    draw->setRegularPolygonRadius(10);
    open(QStringLiteral("DrawPolygonDialog.qml"));
    type("regularPolygonSides", QStringLiteral("4"));
    item("regularPolygonProducceType")->setProperty("currentIndex", 1);
    click(QStringLiteral("drawOk"));
    // The second entry of the list maps to false, not true.
    EXPECT_FALSE(draw->regularPolygonProducceType());
    const QList<KPolylineVertex> v = static_cast<const KEntityPolyline &>(*onlyAdded()).vertexList();
    ASSERT_EQ(v.size(), 5);
    // The radius of 10 is measured to the middle of a side, so a corner of the square lies at 10 /
    // cos 45° = 14.14. The five vertices are four corners and the repeated first one.
    EXPECT_NEAR(v[0].x, 10 * std::sqrt(2.0), 1e-9);
}

TEST_F(DrawDialogs, UnusableFieldsAreRefusedByTheSlots)
{
    // The circle dialog reads an empty radius as 0.
    open(QStringLiteral("DrawCircularDialog.qml"));
    type("circularRadius", QString());
    click(QStringLiteral("drawOk"));
    // The zero is written to the property first and refused afterwards, so the property keeps it
    // although nothing is drawn.
    EXPECT_EQ(draw->circularRadius(), 0);
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_EQ(dialogs->messages().first().text, QStringLiteral("半径输入有误，需大于0!"));

    // The line dialog passes a text that is no number, which is refused.
    newDialogs();
    draw->setLineStartX(1);
    open(QStringLiteral("DrawLineDialog.qml"));
    type("lineStartX", QStringLiteral("abc"));
    click(QStringLiteral("drawOk"));
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_EQ(dialogs->messages().first().text, QStringLiteral("坐标输入有误！"));
    // Unlike the circle radius, the bad coordinate never reaches the property, which keeps the 1
    // set above.
    EXPECT_EQ(draw->lineStartX(), 1);
    // The job was not cleared between the two dialogs, so this covers both refusals.
    EXPECT_TRUE(documents()->allEntities().isEmpty());
    EXPECT_EQ(stack()->count(), 0);
}

// The drawing back-end against the real document, undo stack, message boxes
// and information line: what each slot adds, refuses and reports.

#include "tests/jobedit/SplitFixture.h"

#include "editor/KModifyEntityCommand.h"
#include "entities/KEntityArc.h"
#include "entities/KEntityEllipse.h"
#include "entities/KEntityRectangle.h"
#include "jobedit/DrawEntity.h"

#include <QSignalSpy>
#include <QtMath>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Calls the drawing slots with good and bad numbers and compares the traces they leave. An
// accepted draw leaves one entity, one undo step and one line of information, with no box; a
// refused one leaves document and stack alone and gives one box and one line. Both are tables of
// closures run by a loop that resets what the previous row left. Arc and ellipse take their
// direction from properties of the shared DrawEntity, not from arguments, so SetUp sets these
// before each test.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// NaN and infinity need rows of their own: every ordered comparison with NaN is false, so a plain
// "radius <= 0" lets it through, and infinity is greater than 0.
constexpr double kInf = std::numeric_limits<double>::infinity();

class DrawEntityTest : public SplitFixture
{
protected:
    void SetUp() override
    {
        SplitFixture::SetUp();
        draw = DrawEntity::instance();
        // The instance is shared and one test flips both directions, so they are set back to their
        // default values here.
        draw->setArcClockwise(false);
        draw->setEllipseClockwise(true);
        // Created last, so that it records nothing sent during the base set-up.
        info = std::make_unique<QSignalSpy>(KDrawingView::instance(), &KDrawingView::notifyDrawInfo);
    }

    QStringList infoTexts() const
    {
        QStringList out;
        for (const QList<QVariant> &args : *info)
            out << args.first().toString();
        return out;
    }

    // The one entity the last draw added, checked against the undo step.
    KEntityHandle added()
    {
        const QList<KEntityHandle> all = documents()->allEntities();
        EXPECT_EQ(all.size(), 1);
        EXPECT_EQ(stack()->count(), 1);
        // The cast gives null for any other kind of command, so it also checks the type of the
        // step.
        const auto *step = dynamic_cast<const KModifyEntityCommand *>(stack()->command(0));
        EXPECT_NE(step, nullptr);
        // Returns a null handle in place of an ASSERT, which a function with a return value cannot
        // use. It also keeps step from being dereferenced when null; callers must test the handle.
        if (all.size() != 1 || !step)
            return {};
        // Nothing before and the new entity after: this is what lets undo take the draw away
        // completely.
        EXPECT_TRUE(step->oldList().isEmpty());
        EXPECT_EQ(step->newList(), all);
        EXPECT_EQ(step->text(), QString());
        return all.first();
    }

    DrawEntity *draw = nullptr;
    std::unique_ptr<QSignalSpy> info;
};

} // namespace

TEST_F(DrawEntityTest, PropertiesStartAtTheDialogDefaultsAndNotifyOnlyOnChange)
{
    // A separate object, because other tests may have changed the shared one.
    DrawEntity fresh;
    const QVariantMap defaults = {
        {"lineStartX", 0.0},         {"lineEndX", 5.0},           {"radian", 90.0},
        {"arcRadius", 5.0},          {"arcClockwise", false},     {"circularRadius", 3.0},
        {"circularClockwise", true}, {"ellipsexWidth", 2.0},      {"ellipseyHeight", 1.0},
        {"ellipseClockwise", true},  {"rectangleWidth", 20.0},    {"rectangleHeight", 20.0},
        {"rectangleClockwise", true}, {"regularPolygonSides", 5}, {"regularPolygonRadius", 5.0},
        {"regularPolygonProducceType", true}, {"regularPolygonClockwise", true},
    };
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        EXPECT_EQ(fresh.property(it.key().toLatin1()), it.value()) << it.key().toStdString();
    const QMetaObject *meta = fresh.metaObject();
    // Subtracting the offset leaves out the properties inherited from QObject. The table samples
    // 17 of the 34, and the count notices one that is added or removed.
    EXPECT_EQ(meta->propertyCount() - meta->propertyOffset(), 34);

    QSignalSpy changed(&fresh, &DrawEntity::regularPolygonSidesChanged);
    // 5 is already the value, so the setter must stay silent; 6 is a real change and notifies
    // once.
    fresh.setRegularPolygonSides(5);
    EXPECT_EQ(changed.count(), 0);
    fresh.setRegularPolygonSides(6);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(DrawEntityTest, EachSlotAddsOneEntityOnItsLayerAsOneUndoStep)
{
    struct Case
    {
        const char *done;
        std::function<void()> call;
        std::function<void(const KEntityHandle &)> check;
    } cases[] = {
        {"生成直线完成", [this] { draw->drawLine(0, 0, 5, 0); },
         [](const KEntityHandle &e) {
             EXPECT_EQ(e->type(), KEntity::Line);
             // The call names no layer, so this is the default one.
             EXPECT_EQ(e->layer(), 1);
         }},
        {"生成圆弧完成", [this] { draw->drawArc(0, 0, 0, 90, 5); },
         [](const KEntityHandle &e) {
             const auto &arc = static_cast<const KEntityArc &>(*e);
             EXPECT_EQ(arc.radius(), 5);
             EXPECT_NEAR(arc.startAngle(), 0, 1e-12);
             // Angles go in as degrees and are stored in radians: a start of 0 and a sweep of 90
             // end at pi / 2.
             EXPECT_NEAR(arc.endAngle(), M_PI / 2, 1e-12);
             EXPECT_FALSE(arc.isClockwise());
             EXPECT_EQ(arc.layer(), 1);
         }},
        {"生成圆完成", [this] { draw->drawCircular(1, 2, 3, 0, true, 6); },
         [](const KEntityHandle &e) {
             EXPECT_EQ(e->type(), KEntity::Circle);
             EXPECT_TRUE(e->isClockwise());
             EXPECT_EQ(e->layer(), 6);
         }},
        {"生成椭圆完成", [this] { draw->drawEllipse(0, 0, 2, 1); },
         [](const KEntityHandle &e) {
             const KEllipseGeometry &g = static_cast<const KEntityEllipse &>(*e).geometry();
             // The arguments are full lengths while the geometry holds a half axis: 2 wide gives a
             // major axis of (1, 0), and 1 / 2 gives the ratio 0.5.
             EXPECT_EQ(g.major, QPointF(1, 0));
             EXPECT_EQ(g.ratio, 0.5);
             EXPECT_TRUE(e->isClockwise()); // ellipseClockwise
         }},
        {"生成矩形完成", [this] { draw->drawRectangle(0, 0, 20, 10, 0, 0, true, 3); },
         [](const KEntityHandle &e) {
             const auto &r = static_cast<const KEntityRectangle &>(*e);
             EXPECT_EQ(r.startCorner(), 1);
             EXPECT_EQ(r.width(), 20);
             EXPECT_EQ(r.layer(), 3);
         }},
        {"生成正多边形完成", [this] { draw->drawRegularDolygon(4, QPointF(0, 0), 10, 0, false, false); },
         [](const KEntityHandle &e) {
             const QList<KPolylineVertex> v = static_cast<const KEntityPolyline &>(*e).vertexList();
             // Four sides take five vertices. A failed ASSERT leaves only this closure, but it
             // does so before the vertices are read.
             ASSERT_EQ(v.size(), 5);
             // The given 10 is the distance to the sides here, so a corner lies at 10 / cos 45° =
             // 10 * sqrt(2), about 14.14. Taken as the corner distance it would give 10.
             EXPECT_NEAR(v[0].x, 10 * std::sqrt(2.0), 1e-12);
             EXPECT_NEAR(v[0].y, 0, 1e-12);
             EXPECT_NEAR(v[1].y, 10 * std::sqrt(2.0), 1e-12); // counter-clockwise
             EXPECT_FALSE(e->isClockwise());
             EXPECT_EQ(e->layer(), 1);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.done);
        // added() demands exactly one entity and one undo step, so each row has to start from an
        // empty job.
        clearJob();
        info->clear();
        c.call();
        const KEntityHandle e = added();
        // Stops before the check, which dereferences the handle.
        ASSERT_FALSE(e.isNull());
        c.check(e);
        EXPECT_EQ(infoTexts(), QStringList({QString::fromUtf8(c.done)}));
        EXPECT_TRUE(dialogs->messages().isEmpty());
        // The single step must take back the whole draw.
        stack()->undo();
        EXPECT_TRUE(documents()->allEntities().isEmpty());
    }

    // The arc follows arcClockwise: reversed, it runs from 90 to 0 degrees.
    clearJob();
    draw->setArcClockwise(true);
    draw->drawArc(0, 0, 0, 90, 5);
    const KEntityHandle cw = added();
    ASSERT_FALSE(cw.isNull());
    EXPECT_TRUE(cw->isClockwise());
    EXPECT_NEAR(static_cast<const KEntityArc &>(*cw).startAngle(), M_PI / 2, 1e-12);
    EXPECT_NEAR(static_cast<const KEntityArc &>(*cw).endAngle(), 0, 1e-12);

    // And the ellipse follows ellipseClockwise.
    clearJob();
    draw->setEllipseClockwise(false);
    draw->drawEllipse(0, 0, 2, 1);
    const KEntityHandle ccw = added();
    ASSERT_FALSE(ccw.isNull());
    EXPECT_FALSE(ccw->isClockwise());
}

TEST_F(DrawEntityTest, BadNumbersAreRefusedWithTheSlotsTextsAndAddNothing)
{
    struct Case
    {
        const char *what;
        std::function<void()> call;
        // Box and line are compared separately: outside the two line rows, the box text ends in an
        // exclamation mark that the information line leaves out.
        const char *box;
        const char *line;
    } cases[] = {
        {"line of one point", [this] { draw->drawLine(0, 0, 0, 0); }, "坐标输入有误！", "坐标输入有误！"},
        {"line NaN", [this] { draw->drawLine(kNaN, 0, 5, 0); }, "坐标输入有误！", "坐标输入有误！"},
        {"arc radius 0", [this] { draw->drawArc(0, 0, 0, 90, 0); }, "半径或弧长输入有误，需大于0!",
         "半径或弧长输入有误，需大于0"},
        {"arc radian 0", [this] { draw->drawArc(0, 0, 0, 0, 5); }, "半径或弧长输入有误，需大于0!",
         "半径或弧长输入有误，需大于0"},
        {"arc radian NaN", [this] { draw->drawArc(0, 0, 0, kNaN, 5); }, "半径或弧长输入有误，需大于0!",
         "半径或弧长输入有误，需大于0"},
        {"arc centre infinite", [this] { draw->drawArc(kInf, 0, 0, 90, 5); }, "半径或弧长输入有误，需大于0!",
         "半径或弧长输入有误，需大于0"},
        {"circle radius 0", [this] { draw->drawCircular(0, 0, 0, 0, true); }, "半径输入有误，需大于0!",
         "半径输入有误，需大于0"},
        {"circle centre NaN", [this] { draw->drawCircular(kNaN, 0, 3, 0, true); }, "半径输入有误，需大于0!",
         "半径输入有误，需大于0"},
        {"ellipse height 0", [this] { draw->drawEllipse(0, 0, 2, 0); }, "主轴或副轴长度输入有误，均需大于0！",
         "主轴或副轴长度输入有误，均需大于0"},
        {"rectangle width -1", [this] { draw->drawRectangle(0, 0, -1, 10, 0, 0, true, 1, 0); },
         "宽度或高度输入有误，均需大于0！", "宽度或高度输入有误，均需大于0"},
        {"rectangle rotation NaN", [this] { draw->drawRectangle(0, 0, 10, 10, 0, kNaN, true); },
         "宽度或高度输入有误，均需大于0！", "宽度或高度输入有误，均需大于0"},
        {"polygon of 2 sides", [this] { draw->drawRegularDolygon(2, QPointF(0, 0), 5, 0, true, true); },
         "输入有误，请重新输入正确边数或者半径！", "输入有误，请重新输入正确边数或者半径"},
        {"polygon radius -1", [this] { draw->drawRegularDolygon(5, QPointF(0, 0), -1, 0, true, true); },
         "输入有误，请重新输入正确边数或者半径！", "输入有误，请重新输入正确边数或者半径"},
        {"polygon centre NaN", [this] { draw->drawRegularDolygon(5, QPointF(kNaN, 0), 5, 0, true, true); },
         "输入有误，请重新输入正确边数或者半径！", "输入有误，请重新输入正确边数或者半径"},
        // The factory itself refuses beyond a million sides.
        {"polygon of too many sides", [this] { draw->drawRegularDolygon(2000000, QPointF(0, 0), 5, 0, true, true); },
         "输入有误，请重新输入正确边数或者半径！", "输入有误，请重新输入正确边数或者半径"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // New recorders for each row, so that exactly one message can be demanded below.
        newDialogs();
        info->clear();
        c.call();
        // The job is not cleared between rows. Should a refused draw add something, the rows after
        // it would fail as well.
        EXPECT_TRUE(documents()->allEntities().isEmpty());
        EXPECT_EQ(stack()->count(), 0);
        ASSERT_EQ(dialogs->messages().size(), 1);
        EXPECT_EQ(dialogs->messages().first().text, QString::fromUtf8(c.box));
        // A refusal must carry this timeout, so a box without one fails even if its text is right.
        EXPECT_EQ(dialogs->messages().first().timeoutMs, 1200);
        EXPECT_EQ(infoTexts(), QStringList({QString::fromUtf8(c.line)}));
    }
}

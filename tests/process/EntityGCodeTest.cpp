/*
 * Pins the G-code that entityListToGCode returns for one entity at a time. Lines, arcs, circles
 * and polylines are compared with literal strings. Splines and ellipses come back as long chunks,
 * so the tests build the expected commands with move() and let expectChunksOf judge where the
 * chunks break. Further tests cover kinds that give no lines, calls from several threads and
 * number formatting under a comma locale. Lead settings live in the shared KUserSetting and are
 * set before the lines are requested.
 */
#include "process/EntityGCode.h"

#include "ProcessTestSupport.h"

#include "entities/EntityGeometry.h"
#include "entities/KEntityArc.h"
#include "entities/KEntityBarcode.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityCustom.h"
#include "entities/KEntityEllipse.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityHatch.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPoint.h"
#include "entities/KEntityPolyline.h"
#include "entities/KEntityRectangle.h"
#include "entities/KEntitySpline.h"
#include "entities/text/KEntityText.h"
#include "settings/KUserSetting.h"

#include <QPainterPath>
#include <gtest/gtest.h>
#include <atomic>
#include <clocale>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Each vertex is x, y and bulge, and the bulge shapes the segment that starts at that vertex. The
// handle takes over the new entity.
KEntityHandle polyline(const QList<KPolylineVertex> &v)
{
    return KEntityHandle(new KEntityPolyline(v));
}

QString move(double x, double y)
{
    return QString::asprintf("G01X%.4fY%.4f", x, y);
}

// Chunks must be the commands in order, each chunk but the last the
// shortest run of whole commands longer than the limit.
void expectChunksOf(const QStringList &chunks, const QStringList &commands, int limit)
{
    // Comparing the joined text first means that a later mismatch can only come from where the
    // chunks break, not from wrong commands.
    ASSERT_EQ(chunks.join(QString()), commands.join(QString()));
    int next = 0;
    for (int k = 0; k < chunks.size(); ++k) {
        QString run;
        // Takes whole commands until the run is at least as long as the chunk. If the chunk broke
        // inside a command, the run overshoots and differs from it.
        while (run.size() < chunks[k].size() && next < commands.size())
            run += commands[next++];
        ASSERT_EQ(run, chunks[k]) << "chunk " << k << " does not end at a command";
        if (k + 1 < chunks.size()) {
            EXPECT_GT(run.size(), limit) << "chunk " << k;
            // Without its last command the run must still be within the limit. With a limit of
            // 1400, a run of 1390 stays open, and a 25-character command then closes it at 1415.
            EXPECT_LE(run.size() - commands[next - 1].size(), limit) << "chunk " << k << " closed late";
        } else {
            EXPECT_FALSE(run.isEmpty());
        }
    }
    EXPECT_EQ(next, commands.size());
}

TEST(EntityGCodeTest, LinesByKind)
{
    struct Case
    {
        const char *name;
        KEntityHandle entity;
        QStringList lines;
    };
    const Case cases[] = {
        {"line", KEntityHandle(new KEntityLine(1, 2, 10, 5)), {"G01X10.0000Y5.0000"}},
        {"ccw bulge: Y with six decimals", polyline({{0, 0, 1}, {10, 10, 0}}),
         {"G03X10.0000Y10.000000I5.0000J5.0000"}},
        {"cw bulge", polyline({{0, 0, -1}, {10, 10, 0}}), {"G02X10.0000Y10.0000I5.0000J5.0000"}},
        {"polyline of four vertices", polyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 1}, {0, 10, 0}}),
         {"G01X10.0000Y0.0000", "G01X10.0000Y10.0000", "G03X0.0000Y10.000000I-5.0000J0.0000"}},
        {"single vertex", polyline({{3, 4, 0}}), {}},
        {"ccw arc", KEntityHandle(new KEntityArc(0, 0, 10, kPi / 6, kPi / 2)), {"G03X0.0000Y10.0000I-8.6603J-5.0000"}},
        {"cw arc: J with six decimals", KEntityHandle(new KEntityArc(0, 0, 10, 2 * kPi / 3, kPi / 6)),
         {"G02X8.6603Y5.0000I5.0000J-8.660254"}},
        {"ccw circle", KEntityHandle(new KEntityCircle(1, 2, 5, 0, false)), {"G03X6.0000Y2.0000I-5.0000J0.0000"}},
        {"cw circle", KEntityHandle(new KEntityCircle(1, 2, 5, 0, true)), {"G02X6.0000Y2.0000I-5.0000J0.000000"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(entityListToGCode(c.entity), c.lines) << c.name;
    // A null handle is valid input and gives an empty list.
    EXPECT_TRUE(entityListToGCode(KEntityHandle()).isEmpty());
}

TEST(EntityGCodeTest, PolylineGivesOneLinePerSegment)
{
    QList<KPolylineVertex> v;
    for (int i = 0; i < 40; ++i)
        v.append({i * 1.5, std::sin(i), i % 3 == 0 ? 0.3 : 0.0});
    const QStringList lines = entityListToGCode(polyline(v));
    ASSERT_EQ(lines.size(), 39);
    for (int i = 1; i < v.size(); ++i) {
        const QString head = v[i - 1].bulge == 0 ? move(v[i].x, v[i].y) : QString::asprintf("G03X%.4fY%f", v[i].x, v[i].y);
        EXPECT_TRUE(lines[i - 1].startsWith(head)) << lines[i - 1].toStdString();
    }
}

TEST(EntityGCodeTest, KindsWithoutLinesGiveNothing)
{
    const KEntityHandle square(new KEntityRectangle(0, 0, 10, 10, 0, 0, false, 0));
    KTextFields text;
    text.text = QStringLiteral("A");
    text.fontName = QStringLiteral("DejaVu Sans");
    text.charHeightScale = 10;
    text.charWidthScale = 10;
    // The group holds a line, which would give a command on its own, yet the group gives none. The
    // square is tested both as the content of a hatch and by itself.
    const QList<KEntityHandle> entities = {
        KEntityHandle(new KEntityPoint(1, 1)),
        KEntityHandle(new KEntityGroup({KEntityHandle(new KEntityLine(0, 0, 1, 1))})),
        KEntityHandle(new KEntityText(text)),
        KEntityHandle(new KEntityBarcode()),
        KEntityHandle(new KEntityHatch({square})),
        square,
        KEntityHandle(new KEntityCustom(2, 3)),
    };
    for (const KEntityHandle &e : entities)
        EXPECT_TRUE(entityListToGCode(e).isEmpty()) << "type " << e->type();
}

TEST(EntityGCodeTest, CircleStartsAtTheStartOfItsProcessedPath)
{
    KUserSetting *s = KUserSetting::instance();
    s->setLeadInType(1);
    s->setLeadInLength(2);
    s->setLeadInAngle(90);
    KEntityHandle circle(new KEntityCircle(0, 0, 10, 0, false));
    circle->setLeads(true);
    const QPointF start = circle->startPoint();
    // Without this guard the test could pass with the lead ignored, because the start would then
    // simply be (10, 0).
    ASSERT_GT(QLineF(start, QPointF(10, 0)).length(), 1) << "the lead moves the start off the circle";
    // The centre is the origin, so the offset from start to centre is the negated start point.
    EXPECT_EQ(entityListToGCode(circle),
              QStringList{QString::asprintf("G03X%.4fY%.4fI%.4fJ%.4f", start.x(), start.y(), -start.x(), -start.y())});
}

TEST(EntityGCodeTest, SameLinesFromSeveralThreadsAtOnce)
{
    KUserSetting::instance()->setLeadInType(1);
    KUserSetting::instance()->setLeadInLength(3);
    KEntityHandle circle(new KEntityCircle(5, 5, 10, 1, true));
    circle->setLeads(true);
    const KEntityHandle ellipse(new KEntityEllipse(0, 0, 200, 0, 0.5, 0, 2 * kPi));
    // The reference lines are made before any thread starts, so each thread compares with a result
    // from undisturbed calls.
    const QStringList circleLines = entityListToGCode(circle), ellipseLines = entityListToGCode(ellipse);
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i)
                if (entityListToGCode(circle) != circleLines || entityListToGCode(ellipse) != ellipseLines)
                    ++mismatches;
        });
    // The threads use the entities, the reference lines and the counter by reference, so they are
    // joined before the count is read and before these locals go away.
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(EntityGCodeTest, SplineChunksAreWholeCommandRunsPast1400)
{
    QPainterPath path(QPointF(0, 0));
    QStringList commands{move(0, 0)};
    for (int i = 1; path.elementCount() < 300; ++i) {
        // The start point is one element, a line adds one and a curve three. A curve is only added
        // while it fits, so the path stops at exactly 300 elements.
        if (i % 5 == 0 && path.elementCount() + 3 <= 300) {
            const QPointF c1(i + 0.25, -i * 0.5), c2(i + 0.5, i * 1.25), end(i + 1.0, 3.0 / i);
            path.cubicTo(c1, c2, end);
            // Control points are expected as plain moves too: the path's elements are written one
            // by one, and the curve is not sampled.
            commands << move(c1.x(), c1.y()) << move(c2.x(), c2.y()) << move(end.x(), end.y());
        } else {
            // Y moves by 0.0001 a step near -100000, so the fourth decimal matters. Passing
            // through float would lose it, as neighbouring floats there are about 0.0078 apart.
            const QPointF p(i * 12.345678, -i * 0.0001 - 100000);
            path.lineTo(p);
            commands << move(p.x(), p.y());
        }
    }
    ASSERT_EQ(path.elementCount(), 300);
    const QStringList chunks = entityListToGCode(KEntityHandle(new KEntitySpline(path)));
    // Several chunks are needed, as the limit is only checked on those before the last.
    EXPECT_GT(chunks.size(), 3);
    expectChunksOf(chunks, commands, 1400);
}

TEST(EntityGCodeTest, EllipseChunksFollowItsSamples)
{
    const KEntityHandle ellipse(new KEntityEllipse(-50, 20, 300, 400, 0.4, 0.5, 5));
    QStringList commands;
    // The expected points come from the same sampling function with the entity's own arguments and
    // 0.05, so a change of that last value in the conversion shows up here.
    for (const QPointF &p : ellipseToPolygon(-50, 20, 300, 400, 0.4, 0.5, 5, 0.05))
        commands << move(p.x(), p.y());
    ASSERT_GT(commands.size(), 200);
    const QStringList chunks = entityListToGCode(ellipse);
    EXPECT_GT(chunks.size(), 3);
    expectChunksOf(chunks, commands, 1400);
}

TEST(EntityGCodeTest, NumbersUseAPointUnderAGermanLocale)
{
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not generated (tools/install-deps makes it)";
    const QStringList lines = entityListToGCode(KEntityHandle(new KEntityLine(0, 0, 1.5, 2.25)))
        + entityListToGCode(KEntityHandle(new KEntityArc(0, 0, 10, 2 * kPi / 3, kPi / 6)))
        + entityListToGCode(polyline({{0, 0, 1}, {10, 10, 0}}))
        + entityListToGCode(KEntityHandle(new KEntityEllipse(0, 0, 3, 0, 0.5, 0, 1)));
    // Restored before the checks, so that a failing one cannot leave the comma locale to later
    // tests.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(lines.first(), QStringLiteral("G01X1.5000Y2.2500"));
    EXPECT_EQ(lines[1], QStringLiteral("G02X8.6603Y5.0000I5.0000J-8.660254"));
    for (const QString &l : lines)
        EXPECT_FALSE(l.contains(QLatin1Char(','))) << l.toStdString();
}

} // namespace

// Mark correction of the cutter's points and the scan heads' coordinate-system
// lines, over module fixtures built through the real mark locator and the card
// simulator's command log. The coil production, the two-platform production
// and the flying cut are stand-ins the tests set.

#include "tests/process/CutterFixture.h"
#include "VarnokTest.h"

#include "entities/KEntityLine.h"
#include "entities/KEntityPoint.h"
#include "jobedit/KBlockRecord.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CGlobalParameter.h"
#include "process/EntityPointCorrection.h"
#include "process/ICoordTransImp.h"
#include "tests/jobedit/CoilProductionStandIn.h"
#include "tests/jobedit/FlyingCutStandIn.h"
#include "tests/process/TwoPlatformStandIn.h"
#include "vision/CMarkLocatorAction.h"

#include <QStringList>
#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;

// p -> scale * R(angle) p + offset.
struct Similarity
{
    // Positive degrees turn counter-clockwise, and the offset is added after scaling and turning.
    // With {90, 1, 1, 2} the point (10, 0) becomes (0, 10) and then (1, 12). The defaults make the
    // identity.
    double degrees = 0.0;
    double scale = 1.0;
    double ox = 0.0;
    double oy = 0.0;

    QPointF operator()(const QPointF &p) const
    {
        const double a = degrees * pi / 180.0;
        return {scale * (std::cos(a) * p.x() - std::sin(a) * p.y()) + ox,
                scale * (std::sin(a) * p.x() + std::cos(a) * p.y()) + oy};
    }
};

// Theoretical mark positions shared by the four-mark modules, the corners of a 100 mm square in
// counter-clockwise order. Actual marks are computed from the same index, so the order must stay
// the same on both sides.
const QPointF theory[4] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};

// The six numbers of a "CSOL h,MAT,…" line, and its head.
struct CsolValues
{
    int head = 0;
    double v[6] = {};
    QString ending;
};

CsolValues parseCsol(const QString &line)
{
    CsolValues r;
    QString body = line;
    // One trailing comma or space is kept as the ending, because tests tell the line forms apart
    // by it. Left in place, a comma would also add an empty ninth part to the split below.
    if (body.endsWith(QLatin1Char(',')) || body.endsWith(QLatin1Char(' '))) {
        r.ending = body.right(1);
        body.chop(1);
    }
    const QStringList parts = body.mid(5).split(QLatin1Char(','));
    EXPECT_EQ(parts.size(), 8) << line.toStdString();
    // Any other shape returns head 0 and six zeros. The expectation above is not fatal, so callers
    // carry on with these values and their own head checks fail too.
    if (parts.size() != 8 || parts[1] != QLatin1String("MAT"))
        return r;
    r.head = parts[0].toInt();
    for (int i = 0; i < 6; ++i)
        r.v[i] = parts[i + 2].toDouble();
    return r;
}

// The line's coefficients from the image of the reference square under f
// (200 mm side), with scale overrides where given.
void expectMatrix(const CsolValues &line, const std::function<QPointF(QPointF)> &f, double eps,
                  double sxOverride = 0.0, double syOverride = 0.0)
{
    // The angle comes from the image of the x side alone, and each row of the matrix has its own
    // scale: sx for the first row, sy for the second. A shear is therefore lost except in sy: for
    // (x + 0.01y, y) the x side stays level, so the angle is 0, while the y side becomes (2, 200)
    // and sy is about 1.00005.
    const QPointF m0 = f({0, 0}), m1 = f({0, 200}), m3 = f({200, 0});
    const double a = std::atan2(m3.y() - m0.y(), m3.x() - m0.x());
    double sx = std::hypot(m3.x() - m0.x(), m3.y() - m0.y()) / 200.0;
    double sy = std::hypot(m1.x() - m0.x(), m1.y() - m0.y()) / 200.0;
    // Zero stands for "no override", so the scale measured from the images stays in use.
    if (sxOverride != 0.0)
        sx = sxOverride;
    if (syOverride != 0.0)
        sy = syOverride;
    EXPECT_NEAR(line.v[0], sx * std::cos(a), eps);
    EXPECT_NEAR(line.v[1], -sx * std::sin(a), eps);
    EXPECT_NEAR(line.v[2], sy * std::sin(a), eps);
    EXPECT_NEAR(line.v[3], sy * std::cos(a), eps);
    // Offsets are printed with four decimals.
    EXPECT_NEAR(line.v[4], m0.x(), 0.5e-4);
    EXPECT_NEAR(line.v[5], m0.y(), 0.5e-4);
}

KEntityHandle pointOf(double x, double y, int module)
{
    // The point to correct is passed to the cutter separately, so in these tests the entity mainly
    // supplies its module number.
    KEntityHandle e(new KEntityPoint(x, y));
    e->setModule(module);
    return e;
}

// These are compared as whole texts, so the minus sign on the zero and the space that ends head
// 1's line both count. Head 2's line has no ending, and neither have the lines built from a solved
// transform.
const QString identity1 = QStringLiteral(
    "CSOL 1,MAT,1.0000000000000000,-0.0000000000000000,0.0000000000000000,1.0000000000000000,0.0000,0.0000 ");
const QString identity2 = QStringLiteral(
    "CSOL 2,MAT,1.0000000000000000,-0.0000000000000000,0.0000000000000000,1.0000000000000000,0.0000,0.0000");

} // namespace

// Fixture that builds located modules and reads back the matrix lines. It holds references to
// process-wide objects, so whatever a test changes on the cutter or locator must be undone in
// TearDown.
class MarkCorrection : public CutterFixture
{
protected:
    void SetUp() override
    {
        CutterFixture::SetUp();
        // Work mode 0 and machine mode 0 are the starting point that the expected values assume.
        // Tests of other modes set them after this.
        coil.mode = 0;
        hw->setAxisCtrlMode(0);
    }
    // The process-wide cutter and mark locator outlive the test: what the
    // tests change on them goes back to how a fresh program has it.
    void TearDown() override
    {
        // Runs before the base class takes its own fixture down. A new test that changes further
        // cutter or locator state needs a matching line here, or later tests in the same process
        // inherit it.
        cut.switchPlatform(1);
        cut.setProcessMode(0);
        cut.setFly2DPlanIndex(0);
        cut.setPerPlanModule(false);
        locator->modules.clear();
        // The loops go by reference so that the locator's own lists are emptied. The grid of
        // platforms and cells itself stays.
        for (auto &platform : locator->blockModules)
            for (QList<MarkModule> &cell : platform)
                cell.clear();
        locator->jobModule = MarkModule();
        setLocated(false);
        locator->locatedPlatform2 = false;
        CutterFixture::TearDown();
    }

    // A module whose marks were found where head 1's transform puts them,
    // solved by the locator for platform 1; head 2's context is solved directly.
    using Map = std::function<QPointF(const QPointF &)>;
    MarkModule locatedModule(int moduleNo, const Map &head1, const Map &head2 = Similarity())
    {
        // Slot 0 of the transforms serves head 1 and slot 2 serves head 2. Only head 1's actual
        // marks are stored in the module; head 2's exist just long enough to solve its slot.
        MarkModule m;
        m.moduleNo = moduleNo;
        m.markCount = 4;
        QPointF actual2[4];
        for (int i = 0; i < 4; ++i) {
            m.marks[i].theoryX = theory[i].x();
            m.marks[i].theoryY = theory[i].y();
            const QPointF a = head1(theory[i]);
            m.marks[i].actualX = a.x();
            m.marks[i].actualY = a.y();
            m.recognized[i] = true;
            actual2[i] = head2(theory[i]);
        }
        // These checks are EXPECT because GoogleTest's ASSERT macros need a function returning
        // void. A failed solve is reported, and the module is still returned.
        EXPECT_TRUE(locator->calcModuleTransform(m, m.transforms[0]));
        EXPECT_EQ(m.transforms[2].solve(4, theory, actual2, 0.1, 2000), MarkTransformContext::StatusSolved);
        return m;
    }
    // A single-mark module: its first actual mark and its located offset and angle.
    static MarkModule singleMarkModule(int moduleNo, QPointF mark, double ox, double oy, double degrees)
    {
        // Theory and actual mark are the same point, so any movement in the result comes from the
        // stored offset and angle and not from a difference between the marks. No transform is
        // solved here.
        MarkModule m;
        m.moduleNo = moduleNo;
        m.markCount = 1;
        m.marks[0].theoryX = m.marks[0].actualX = mark.x();
        m.marks[0].theoryY = m.marks[0].actualY = mark.y();
        m.results[0].offsetX = ox;
        m.results[0].offsetY = oy;
        m.results[0].angle = degrees;
        return m;
    }
    QStringList csolRequests() const
    {
        // Keeps the order of the command log, which lets callers tell head 1's line from head 2's
        // by position. Lines of earlier sends remain until the log is cleared.
        QStringList lines;
        for (const QByteArray &r : requests())
            if (r.startsWith("CSOL"))
                lines << QString::fromUtf8(r);
        return lines;
    }
    // Two CSOL lines sent, heads 1 and 2, parsed.
    void sentLines(CsolValues &h1, CsolValues &h2)
    {
        // The fatal check ends only this helper, not the calling test. The outputs then keep what
        // they held, which is head 0 and zeros for fresh values. Clear the log before a second
        // send, or four lines are counted instead of two.
        const QStringList lines = csolRequests();
        ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('|')).toStdString();
        h1 = parseCsol(lines[0]);
        h2 = parseCsol(lines[1]);
        EXPECT_EQ(h1.head, 1);
        EXPECT_EQ(h2.head, 2);
    }
    // Covers platform 1 only. Platform 2 has its own flag, which the rotation test sets directly.
    void setLocated(bool on) { locator->locatedPlatform1 = on; }

    CMarkLocatorAction *locator = CMarkLocatorAction::instance();
    KCutter &cut = *KCutter::instance();
    CoilProductionStandIn &coil = CoilProductionStandIn::plugged();
    FlyingCutStandIn &flyingCut = FlyingCutStandIn::plugged();
};

TEST_F(MarkCorrection, EntityPointsFollowTheirModule)
{
    const Similarity turned{90.0, 1.0, 1.0, 2.0};
    // Module 2 sits at list index 1, so the lookup has to go by module number. Module 1 is the
    // identity and would leave (10, 0) in place if it were picked by mistake.
    locator->modules = {locatedModule(1, Similarity{}), locatedModule(2, turned)};
    setLocated(true);

    // A quarter turn takes (10, 0) to (0, 10), and the offset (1, 2) makes it (1, 12).
    const QPointF moved = correctEntityPoint({10, 0}, *pointOf(0, 0, 2));
    EXPECT_NEAR(moved.x(), 1.0, 1e-9);
    EXPECT_NEAR(moved.y(), 12.0, 1e-9);
    EXPECT_EQ(correctEntityPoint({10, 0}, *pointOf(0, 0, 7)), QPointF(10, 0)) << "no module 7";
    setLocated(false);
    EXPECT_EQ(correctEntityPoint({10, 0}, *pointOf(0, 0, 2)), QPointF(10, 0)) << "not located";
}

TEST_F(MarkCorrection, SingleMarkEntityPointsTakeOffsetAndRotation)
{
    CGlobalParameter::instance()->setUseOneMarkLocator(true);
    setLocated(true);
    EXPECT_EQ(correctEntityPoint({10, 0}, *pointOf(0, 0, 0)), QPointF(10, 0)) << "no modules";

    // Module 0 has no offset or angle, so using the first entry instead of module 4 would return
    // the point unchanged. The stored angle of +90 turns the point clockwise, opposite to the
    // sense of Similarity.
    locator->modules = {singleMarkModule(0, {0, 0}, 0, 0, 0), singleMarkModule(4, {50, 50}, 1, 2, 90)};
    // Offset to (60, 50), then -90° about the mark (50, 50).
    const QPointF turned = correctEntityPoint({59, 48}, *pointOf(0, 0, 4));
    EXPECT_NEAR(turned.x(), 50.0, 1e-9);
    EXPECT_NEAR(turned.y(), 40.0, 1e-9);
    // Landing on the mark itself: no rotation.
    EXPECT_EQ(correctEntityPoint({49, 48}, *pointOf(0, 0, 4)), QPointF(50, 50));
    EXPECT_EQ(correctEntityPoint({59, 48}, *pointOf(0, 0, 5)), QPointF(59, 48)) << "no module 5";
}

TEST_F(MarkCorrection, BlockPointsRelativeToTheCentre)
{
    const Similarity moduleShift{0.0, 1.0, 3.0, 4.0};
    locator->modules = {locatedModule(3, moduleShift)};
    setLocated(true);
    // The third and fourth arguments are the block's centre, here (100, 50), which the expected
    // values subtract.
    const KBlockRecord block(50, 50, 100.0, 50.0, 1, 1);
    const KEntityHandle entity = pointOf(0, 0, 3);
    const QPointF p(110, 50);

    struct Case
    {
        const char *what;
        int processMode;
        int workMode;
        QPointF expected;
    };
    // In the first case (110, 50) is shifted by (3, 4) to (113, 54) and loses the centre, giving
    // (13, 4). One-axis flying returns (113, 54) itself. Work mode 2 skips the correction but
    // still subtracts the centre, even in one-axis flying, hence (10, 0) twice.
    const Case cases[] = {
        {"galvo blocks: mapped minus centre", 0, 0, {13, 4}},
        {"one-axis flying keeps the centre", 1, 0, {113, 54}},
        {"coil work mode 2 corrects nothing", 0, 2, {10, 0}},
        {"coil work mode 2 in one-axis flying", 1, 2, {10, 0}},
    };
    for (const Case &c : cases) {
        cut.setProcessMode(c.processMode);
        coil.mode = c.workMode;
        const QPointF q = cut.correctBlockPoint(p, block, *entity);
        EXPECT_NEAR(q.x(), c.expected.x(), 1e-9) << c.what;
        EXPECT_NEAR(q.y(), c.expected.y(), 1e-9) << c.what;
    }
}

TEST_F(MarkCorrection, SynchronousLocateCutSeesThePointRelativeToTheCentre)
{
    CGlobalParameter::instance()->setSyncLocatorCut(true);
    MarkModule first = locatedModule(0, Similarity{});
    // Here the stored angle turns counter-clockwise and the offset is added after the turn, unlike
    // the single-mark correction. The centre comes off first: (110, 50) becomes (10, 0), turns to
    // (0, 10) and ends at (1, 12). Turning the absolute point instead would give (-149, 62) after
    // subtracting the centre.
    first.results[0].angle = 90.0;
    first.results[0].offsetX = 1.0;
    first.results[0].offsetY = 2.0;
    locator->modules = {first, locatedModule(5, Similarity{})};
    setLocated(true);
    const KBlockRecord block(50, 50, 100.0, 50.0, 1, 1);
    // Module 5 is corrected by the first module's offset and angle too.
    for (int module : {0, 5}) {
        const QPointF q = cut.correctBlockPoint({110, 50}, block, *pointOf(0, 0, module));
        EXPECT_NEAR(q.x(), 1.0, 1e-9) << module;
        EXPECT_NEAR(q.y(), 12.0, 1e-9) << module;
    }
    cut.setProcessMode(1);
    // One-axis flying adds the centre back after the correction: (1, 12) + (100, 50) = (101, 62).
    const QPointF kept = cut.correctBlockPoint({110, 50}, block, *pointOf(0, 0, 0));
    EXPECT_NEAR(kept.x(), 101.0, 1e-9);
    EXPECT_NEAR(kept.y(), 62.0, 1e-9);
}

TEST_F(MarkCorrection, SingleMarkBlockPointsTakeTheModuleOffset)
{
    CGlobalParameter::instance()->setUseOneMarkLocator(true);
    locator->modules = {singleMarkModule(2, {0, 0}, 1, 2, 0)};
    setLocated(true);
    const KBlockRecord block(50, 50, 100.0, 50.0, 1, 1);
    // (110, 50) + (1, 2) - (100, 50) = (11, 2). When the module is missing the offset is dropped,
    // but the centre is still subtracted.
    EXPECT_EQ(cut.correctBlockPoint({110, 50}, block, *pointOf(0, 0, 2)), QPointF(11, 2));
    EXPECT_EQ(cut.correctBlockPoint({110, 50}, block, *pointOf(0, 0, 1)), QPointF(10, 0)) << "no module 1";
}

TEST_F(MarkCorrection, DualPlatformArrayUsesTheCurrentCellsModules)
{
    // Both lists hold a module numbered 1 with different shifts, so the result shows which list
    // was read: (-5, 7) from the current cell gives (5, 7), and (3, 4) from the job gives (13, 4).
    locator->modules = {locatedModule(1, Similarity{0.0, 1.0, 3.0, 4.0})};
    locator->blockModules[0][1] = {locatedModule(1, Similarity{0.0, 1.0, -5.0, 7.0})};
    setLocated(true);
    hw->setHaveCCDAxis(true);
    CUserParaConfig::instance()->setUseAutoProcess(true);
    TwoPlatformStandIn &dual = TwoPlatformStandIn::plugged();
    dual.cellsX = 2;
    dual.cellsY = 1;
    dual.position = 1;
    // Guards the setup: if the array were not recognised, the correction below would fall back to
    // the job's modules and fail for a less obvious reason.
    ASSERT_TRUE(KCutter::dualPlatformArray());
    const KBlockRecord block(50, 50, 100.0, 50.0, 1, 1);
    const KEntityHandle entity = pointOf(0, 0, 1);
    QPointF q = cut.correctBlockPoint({110, 50}, block, *entity);
    EXPECT_NEAR(q.x(), 5.0, 1e-9);
    EXPECT_NEAR(q.y(), 7.0, 1e-9);

    // Three cells are no pair of platforms: the job's modules again.
    dual.cellsX = 3;
    EXPECT_FALSE(KCutter::dualPlatformArray());
    q = cut.correctBlockPoint({110, 50}, block, *entity);
    EXPECT_NEAR(q.x(), 13.0, 1e-9);
    EXPECT_NEAR(q.y(), 4.0, 1e-9);
}

TEST_F(MarkCorrection, FlyingCallbackSingleMarkUsesThePlansModule)
{
    CGlobalParameter::instance()->setUseOneMarkLocator(true);
    locator->modules = {singleMarkModule(0, {0, 0}, 1, 1, 0), singleMarkModule(3, {0, 0}, 5, 6, 0)};
    setLocated(true);
    ICoordTransImp trans(cut);
    cut.setFly2DPlanIndex(2);
    double x = 0, y = 0;

    // With the per-plan switch on, plan index 2 leads to module number 3, so (10, 10) moves by (5,
    // 6). With it off the same call uses module 0 and moves by (1, 1), whatever the plan index.
    cut.setPerPlanModule(true);
    EXPECT_TRUE(trans.TransPoint(10, 10, &x, &y));
    EXPECT_EQ(QPointF(x, y), QPointF(15, 16)) << "plan 2 holds module 3";
    cut.setPerPlanModule(false);
    EXPECT_TRUE(trans.TransPoint(10, 10, &x, &y));
    EXPECT_EQ(QPointF(x, y), QPointF(11, 11)) << "module 0";
}

TEST_F(MarkCorrection, FlyingCallbackMapsThenRotatesByThePlatformAngle)
{
    locator->modules = {locatedModule(0, Similarity{0.0, 1.0, 2.0, 0.0})};
    CUserParaConfig *user = CUserParaConfig::instance();
    user->setUseRotate(true);
    user->setRotateAngle(90.0);
    ICoordTransImp trans(cut);
    double x = 0, y = 0;

    setLocated(true);
    // The order matters: mapping first gives (10, 0) and then (0, -10), while turning first would
    // give (2, -8).
    EXPECT_TRUE(trans.TransPoint(8, 0, &x, &y));
    EXPECT_NEAR(x, 0.0, 1e-9) << "(8, 0) + (2, 0) turned by -90°";
    EXPECT_NEAR(y, -10.0, 1e-9);

    setLocated(false);
    // Without a located result the call reports false yet still fills the outputs with the input
    // point. The 90° platform setting is not applied either.
    EXPECT_FALSE(trans.TransPoint(8, 0, &x, &y));
    EXPECT_EQ(QPointF(x, y), QPointF(8, 0));

    // The cutter's own callback: module 0, unrotated.
    setLocated(true);
    // The platform rotation is still switched on at 90°, so (8, 0) becoming (10, 0) shows that
    // this callback applies the module's shift alone.
    NS_ORV_OFS2::ICoordTrans &own = cut;
    EXPECT_TRUE(own.TransPoint(8, 0, &x, &y));
    EXPECT_NEAR(x, 10.0, 1e-9);
    EXPECT_NEAR(y, 0.0, 1e-9);
    setLocated(false);
    EXPECT_FALSE(own.TransPoint(8, 0, &x, &y));
    EXPECT_EQ(QPointF(x, y), QPointF(8, 0));
}

TEST_F(MarkCorrection, PlatformRotationBySettingsOfPlatformAndStation)
{
    CUserParaConfig *user = CUserParaConfig::instance();
    // There are four pairs of switch and angle. The first two belong to the stations of platform
    // 1, the third and fourth to those of platform 2. A positive angle turns clockwise: 90 takes
    // (10, 0) to (0, -10).
    user->setUseRotate(true);
    user->setRotateAngle(90.0);
    user->setUseRotate2(true);
    user->setRotateAngle2(180.0);
    user->setUseRotate3(false);
    user->setRotateAngle3(90.0);
    setLocated(true);
    double x = -1, y = -1;
    cut.rotatePlatformPoint(10, 0, &x, &y);
    EXPECT_NEAR(x, 0.0, 1e-9);
    EXPECT_NEAR(y, -10.0, 1e-9);

    // Switch off: the outputs keep what the caller put there.
    user->setUseRotate(false);
    x = 7;
    y = 8;
    cut.rotatePlatformPoint(10, 0, &x, &y);
    EXPECT_EQ(QPointF(x, y), QPointF(7, 8));

    // Unlocated: the point itself.
    user->setUseRotate(true);
    setLocated(false);
    // The outputs still hold (7, 8) from the step before, so (10, 0) proves they were written. An
    // unlocated platform copies the point, whereas a switched-off rotation leaves the outputs
    // alone.
    cut.rotatePlatformPoint(10, 0, &x, &y);
    EXPECT_EQ(QPointF(x, y), QPointF(10, 0));
    setLocated(true);

    // Platform 2 has its own switch and angle.
    cut.switchPlatform(2);
    // Platform 1's located flag does not count for platform 2. Without this line the call would
    // take the unlocated path and write (10, 0).
    locator->locatedPlatform2 = true;
    x = 7;
    y = 8;
    cut.rotatePlatformPoint(10, 0, &x, &y);
    EXPECT_EQ(QPointF(x, y), QPointF(7, 8)) << "useRotate3 off";
    user->setUseRotate3(true);
    cut.rotatePlatformPoint(10, 0, &x, &y);
    EXPECT_NEAR(x, 0.0, 1e-9);
    EXPECT_NEAR(y, -10.0, 1e-9);
    user->setRotateAngle4(-90.0);
    user->setUseRotate4(true);
    cut.switchPlatform(1);

    // The second station of the two-platform process takes the second angle.
    user->setUseAutoProcess(true);
    // The station settings come into play with automatic processing, machine mode 1 and an array
    // of two cells. Position 1 is then the second station, so platform 1 uses 180° and platform 2
    // uses -90°.
    hw->setAxisCtrlMode(1);
    TwoPlatformStandIn &dual = TwoPlatformStandIn::plugged();
    dual.cellsX = 2;
    dual.cellsY = 1;
    dual.position = 1;
    cut.rotatePlatformPoint(10, 0, &x, &y);
    EXPECT_NEAR(x, -10.0, 1e-9);
    EXPECT_NEAR(y, 0.0, 1e-9);
    cut.switchPlatform(2);
    cut.rotatePlatformPoint(10, 0, &x, &y);
    EXPECT_NEAR(x, 0.0, 1e-9) << "platform 2, second station";
    EXPECT_NEAR(y, 10.0, 1e-9);
    // An array of more cells has no station settings: the point unchanged.
    dual.cellsY = 2;
    // Both outputs must be overwritten: x starts at 7 and y is still 10 from the previous call.
    x = 7;
    cut.rotatePlatformPoint(10, 0, &x, &y);
    EXPECT_EQ(QPointF(x, y), QPointF(10, 0));
}

TEST_F(MarkCorrection, DoubleHeadTextsIdentityWithoutLocatedResult)
{
    setLocated(false);
    EXPECT_TRUE(cut.buildDoubleHeadCsol(0));
    EXPECT_EQ(cut.csol1(), identity1);
    EXPECT_EQ(cut.csol2(), identity2);
    EXPECT_TRUE(csolRequests().isEmpty()) << "nothing sent";
}

TEST_F(MarkCorrection, DoubleHeadTextsFromTheModulesHeadTransforms)
{
    const Similarity head1{30.0, 1.001, 3.0, 4.0};
    const Similarity head2{-12.0, 0.998, -7.5, 2.25};
    // The module sits at index 1 behind an identity module, so using the wrong index gives the
    // identity matrix. Different angles, scales and offsets for the heads expose a mix-up between
    // them.
    locator->modules = {locatedModule(0, Similarity{}), locatedModule(1, head1, head2)};
    setLocated(true);
    ASSERT_TRUE(cut.buildDoubleHeadCsol(1));
    const CsolValues h1 = parseCsol(cut.csol1());
    const CsolValues h2 = parseCsol(cut.csol2());
    EXPECT_EQ(h1.head, 1);
    EXPECT_EQ(h2.head, 2);
    EXPECT_EQ(h1.ending, QString()) << "plain form";
    EXPECT_EQ(h2.ending, QString());
    expectMatrix(h1, head1, 1e-12);
    expectMatrix(h2, head2, 1e-12);
    EXPECT_TRUE(csolRequests().isEmpty()) << "nothing sent";

    // No marks: the job module's transforms.
    locator->modules.clear();
    locator->jobModule = locatedModule(0, head2, head1);
    // With an empty module list the index is ignored, and even 5 succeeds with the job module. Its
    // head transforms are swapped against the earlier ones, so a text left over from the first
    // build cannot pass.
    ASSERT_TRUE(cut.buildDoubleHeadCsol(5));
    expectMatrix(parseCsol(cut.csol1()), head2, 1e-12);
}

TEST_F(MarkCorrection, DoubleHeadTextsRefuseAMissingOrUnsolvedModule)
{
    locator->modules = {locatedModule(0, Similarity{10.0, 1.0, 1.0, 1.0})};
    setLocated(true);
    ASSERT_TRUE(cut.buildDoubleHeadCsol(0));
    // A refused build must leave the last good texts in place, so they are kept here for
    // comparison after the three refusals.
    const QString before1 = cut.csol1();
    const QString before2 = cut.csol2();
    EXPECT_FALSE(cut.buildDoubleHeadCsol(1)) << "no module at index 1";
    EXPECT_FALSE(cut.buildDoubleHeadCsol(-1));
    // Head 1's transform is still solved, so this shows that one unsolved head is enough to refuse
    // the pair.
    locator->modules[0].transforms[2] = MarkTransformContext();
    EXPECT_FALSE(cut.buildDoubleHeadCsol(0)) << "head 2 never solved";
    EXPECT_EQ(cut.csol1(), before1);
    EXPECT_EQ(cut.csol2(), before2);
}

TEST_F(MarkCorrection, ModuleLinesIdentityWithoutLocatedResult)
{
    setLocated(false);
    const KBlockRecord block(40, 40, 0, 0, 1, 1);
    EXPECT_TRUE(cut.sendModuleCsol(block, 0));
    // Identity lines need no block frame, and head 1 is sent first.
    EXPECT_EQ(csolRequests(), QStringList({identity1, identity2}));

    // A card that cannot take the lines is no success.
    card.Close();
    EXPECT_FALSE(cut.sendModuleCsol(block, 0));
    manager->setCard(nullptr);
    EXPECT_FALSE(cut.sendModuleCsol(block, 0));
}

TEST_F(MarkCorrection, ModuleLinesOfPlatformFlyingEndWithAComma)
{
    flyingCut.platFly = true;
    const Similarity head1{30.0, 1.001, 3.0, 4.0};
    const Similarity head2{5.0, 1.0, -1.0, 0.5};
    locator->modules = {locatedModule(0, head1, head2)};
    setLocated(true);
    // The block has no frame, yet the send succeeds: in platform flying the lines come straight
    // from the head transforms, without the fit over the block.
    EXPECT_TRUE(cut.sendModuleCsol(KBlockRecord(40, 40, 0, 0, 1, 1), 0));
    CsolValues h1, h2;
    sentLines(h1, h2);
    EXPECT_EQ(h1.ending, QStringLiteral(","));
    EXPECT_EQ(h2.ending, QStringLiteral(","));
    expectMatrix(h1, head1, 1e-12);
    expectMatrix(h2, head2, 1e-12);
}

TEST_F(MarkCorrection, ModuleLinesFittedOverTheBlockFrame)
{
    const Similarity head1{30.0, 1.001, 3.0, 4.0};
    const Similarity head2{-8.0, 0.999, 1.5, -2.0};
    locator->modules = {locatedModule(0, head1, head2)};
    setLocated(true);
    // The block's centre is (10, 5), and its frame is the diagonal from (-10, -15) to (30, 25), a
    // 40 mm square around that centre.
    KBlockRecord block(40, 40, 10.0, 5.0, 1, 1);
    block.frame = KEntityHandle(new KEntityLine(-20 + 10, -20 + 5, 20 + 10, 20 + 5));
    EXPECT_TRUE(cut.sendModuleCsol(block, 0));
    CsolValues h1, h2;
    sentLines(h1, h2);
    EXPECT_EQ(h1.ending, QString());
    EXPECT_EQ(h2.ending, QString());
    // The fit maps corner - centre onto its image - centre.
    const QPointF c(10.0, 5.0);
    // Working relative to the centre changes only the offsets, not the matrix. For head 1 the
    // centre maps to about (9.1664, 13.3395), so the printed offsets are -0.8336 and 8.3395
    // instead of 3 and 4.
    expectMatrix(h1, [&](QPointF s) { return head1(s + c) - c; }, 1e-9);
    expectMatrix(h2, [&](QPointF s) { return head2(s + c) - c; }, 1e-9);

    // No frame, no fit.
    sim->clearLog();
    block.frame.reset();
    EXPECT_FALSE(cut.sendModuleCsol(block, 0));
    EXPECT_TRUE(csolRequests().isEmpty());
}

TEST_F(MarkCorrection, ModuleLinesStoredScaleCorrectionsAfterTheFirstTwoModules)
{
    const Similarity head1{0.0, 1.0, 3.0, 4.0};
    QList<MarkModule> modules;
    for (int no = 0; no < 3; ++no) {
        MarkModule m = locatedModule(no, head1, head1);
        // The stored ratios are added to one: 0.002 becomes a scale of 1.002. Entry 0 belongs to
        // head 1 and entry 1 to head 2. The marks themselves give a scale of 1, so a difference
        // can only come from these values.
        m.results[0].expansionRatioX = 0.002;
        m.results[0].expansionRatioY = 0.003;
        m.results[1].expansionRatioX = 0.004;
        m.results[1].expansionRatioY = 0.005;
        modules << m;
    }
    locator->modules = modules;
    setLocated(true);
    KBlockRecord block(40, 40, 0, 0, 1, 1);
    block.frame = KEntityHandle(new KEntityLine(-20, -20, 20, 20));
    for (int index = 0; index < 3; ++index) {
        sim->clearLog();
        EXPECT_TRUE(cut.sendModuleCsol(block, index));
        CsolValues h1, h2;
        sentLines(h1, h2);
        // Indexes 0 and 1 keep the scales fitted from the marks. The stored corrections replace
        // them from index 2, the third module.
        const bool corrected = index == 2;
        expectMatrix(h1, head1, 1e-9, corrected ? 1.002 : 0.0, corrected ? 1.003 : 0.0);
        expectMatrix(h2, head1, 1e-9, corrected ? 1.004 : 0.0, corrected ? 1.005 : 0.0);
    }

    // Sections of the two-platform process: unit scales win.
    CUserParaConfig::instance()->setUseAutoProcess(true);
    // Module index 2 is used again because it took the stored scales a moment ago. With sections
    // and automatic processing together, both heads go back to a scale of 1.
    coil.sections = 1;
    sim->clearLog();
    EXPECT_TRUE(cut.sendModuleCsol(block, 2));
    CsolValues h1, h2;
    sentLines(h1, h2);
    expectMatrix(h1, head1, 1e-9, 1.0, 1.0);
    expectMatrix(h2, head1, 1e-9, 1.0, 1.0);
}

TEST_F(MarkCorrection, ModuleLinesOfMachineModeTwoCarryTheAffineFit)
{
    hw->setAxisCtrlMode(2);
    coil.sections = 0;
    const Similarity shift{0.0, 1.0, 3.0, 4.0};
    // For a pure shift or turn the affine and matrix forms give the same numbers. The shear
    // further down is what tells them apart.
    const Similarity turn{30.0, 1.0, 0.0, 0.0};
    locator->modules = {locatedModule(0, shift, turn)};
    setLocated(true);
    KBlockRecord block(40, 40, 0, 0, 1, 1);
    block.frame = KEntityHandle(new KEntityLine(-20, -20, 20, 20));
    EXPECT_TRUE(cut.sendModuleCsol(block, 0));
    const QStringList lines = csolRequests();
    ASSERT_EQ(lines.size(), 2);
    // m11 m12 m21 m22 = a0 a1 a3 a4, tx ty = a2 a5.
    EXPECT_TRUE(lines[0].endsWith(QLatin1String(",3.0000,4.0000"))) << lines[0].toStdString();
    const CsolValues h1 = parseCsol(lines[0]);
    const double unit[4] = {1, 0, 0, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(h1.v[i], unit[i], 1e-12) << i;
    const CsolValues h2 = parseCsol(lines[1]);
    const double a = 30.0 * pi / 180.0;
    EXPECT_NEAR(h2.v[0], std::cos(a), 1e-12);
    EXPECT_NEAR(h2.v[1], -std::sin(a), 1e-12);
    EXPECT_NEAR(h2.v[2], std::sin(a), 1e-12);
    EXPECT_NEAR(h2.v[3], std::cos(a), 1e-12);

    // A shear, which only the affine form carries.
    const auto shear = [](const QPointF &p) { return QPointF(p.x() + 0.01 * p.y(), p.y()); };
    locator->modules << locatedModule(1, shear, shear);
    sim->clearLog();
    EXPECT_TRUE(cut.sendModuleCsol(block, 1));
    CsolValues s1, s2;
    sentLines(s1, s2);
    // The term 0.01 is how far x moves per unit of y, and it stands in the second coefficient.
    EXPECT_NEAR(s1.v[1], 0.01, 1e-12);
    EXPECT_NEAR(s1.v[3], 1.0, 1e-12);

    // A cut of several sections fits the matrix form instead, unless lengths are cut.
    coil.sections = 1;
    sim->clearLog();
    EXPECT_TRUE(cut.sendModuleCsol(block, 1));
    sentLines(s1, s2);
    expectMatrix(s1, shear, 1e-9);
    // The matrix form takes its angle from the level x side, so the shear term disappears. With
    // length cutting switched on, the same module and section count bring it back.
    EXPECT_NEAR(s1.v[1], 0.0, 1e-12);
    hw->setLengCutType(1);
    sim->clearLog();
    EXPECT_TRUE(cut.sendModuleCsol(block, 1));
    sentLines(s1, s2);
    EXPECT_NEAR(s1.v[1], 0.01, 1e-12) << "the affine fit again";
}

TEST_F(MarkCorrection, ModuleLinesRefuseATransformThatMapsNothing)
{
    MarkModule m = locatedModule(0, Similarity{});
    const QPointF collinear[4] = {{0, 0}, {10, 0}, {20, 0}, {30, 0}};
    // Solving again with marks on one line replaces the good solution from locatedModule, so the
    // module is listed but head 1 cannot map. Head 2's transform is still solved.
    ASSERT_EQ(m.transforms[0].solve(4, collinear, collinear, 0.1, 2000), MarkTransformContext::StatusCollinear);
    locator->modules = {m};
    setLocated(true);
    KBlockRecord block(40, 40, 0, 0, 1, 1);
    block.frame = KEntityHandle(new KEntityLine(-20, -20, 20, 20));
    // Covers both ways of building the lines, directly from the transforms and by the fit over the
    // frame. Neither may send head 2's line alone, which the empty log confirms below.
    for (bool platFly : {false, true}) {
        flyingCut.platFly = platFly;
        EXPECT_FALSE(cut.sendModuleCsol(block, 0)) << platFly;
    }
    EXPECT_FALSE(cut.sendModuleCsol(block, 1)) << "no module at index 1";
    EXPECT_TRUE(csolRequests().isEmpty());
    EXPECT_FALSE(cut.buildDoubleHeadCsol(0));

    double x = 0, y = 0;
    // A failed mapping returns false but hands the input point back, so the outputs are defined
    // either way.
    EXPECT_FALSE(locator->applyModuleTransform(5, 6, x, y, 0));
    EXPECT_EQ(QPointF(x, y), QPointF(5, 6));
}

// The galvo settings' operator slots on their own values: the calibration
// factor, the coefficient ranges, reset and defaults, and the direction flags
// written into the matrices. The slots that drive the card and the scanner
// are tested where those answer.

#include "machineparams/CGalvoParaManager.h"
#include "machineparams/GalvoSettingParameter.h"

#include "ParamTestSupport.h"
#include "VarnokTest.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// Only the matrix test works on this shared object, because it compares the result with the shared
// manager. The other tests build their own GalvoSettingParameter, so values set there cannot carry
// over into another row or test.
GalvoSettingParameter *galvo()
{
    return GalvoSettingParameter::instance();
}

CGalvoParaManager *manager()
{
    return CGalvoParaManager::instance();
}

} // namespace

// --- values ------------------------------------------------------------------

TEST(GalvoSettings, CalibrationFactorFromTheMeasuredLine)
{
    // The expected factor is factor * theory / actual, rounded up to a whole number: 810 * 50 /
    // 49.5 = 818.18, so 819. A length within a tiny distance of zero counts as not measured, on
    // either side of the division and with either sign, and then factor and lengths all stay as
    // entered. After a successful calculation both lengths are cleared, so a repeated call finds
    // no measurement and cannot scale the factor twice.
    const struct
    {
        int head;
        double factor, theory, actual;
        double newFactor, theoryAfter, actualAfter;
    } rows[] = {
        {1, 810, 50, 49.5, 819, 0, 0},       // 818.18… rounds up
        {1, 810, 50, 0, 810, 50, 0},         // no measurement: nothing changes
        {1, 810, 0.0000005, 49.5, 810, 0.0000005, 49.5},
        {1, 810, 50, 50.5, 802, 0, 0},       // 801.98… rounds up
        {2, 810, 100, 99, 819, 0, 0},
        {2, 810, 100, -0.0000001, 810, 100, -0.0000001},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << "head " << r.head << " " << r.theory << "/" << r.actual);
        // A new object for each row keeps the other head at its initial factor of 810, which the
        // last check of each branch relies on.
        GalvoSettingParameter p;
        if (r.head == 1) {
            p.setCalibFactor(r.factor);
            p.setCaliTheroy(r.theory);
            p.setCaliActual(r.actual);
            p.calculateCaliFactor();
            EXPECT_EQ(p.calibFactor(), r.newFactor);
            EXPECT_EQ(p.caliTheroy(), r.theoryAfter);
            EXPECT_EQ(p.caliActual(), r.actualAfter);
            EXPECT_EQ(p.calibFactor2(), 810.0);
        } else {
            p.setCalibFactor2(r.factor);
            p.setCaliTheroy2(r.theory);
            p.setCaliActual2(r.actual);
            p.calculateCaliFactor2();
            EXPECT_EQ(p.calibFactor2(), r.newFactor);
            EXPECT_EQ(p.caliTheroy2(), r.theoryAfter);
            EXPECT_EQ(p.caliActual2(), r.actualAfter);
            EXPECT_EQ(p.calibFactor(), 810.0);
        }
    }
}

TEST(GalvoSettings, CoefficientsOutsideTheirRangesAreReset)
{
    // Three ranges are at work, each with its own neutral value: K from 0.5 to 1.5 falls back to
    // 1, D from -5 to 5 falls back to 0, and T from -0.1 to 0.1 falls back to 0. A value out of
    // range is replaced by the neutral one, not clamped to the nearest bound: 1.5001 becomes 1,
    // not 1.5.
    GalvoSettingParameter p;
    // The bounds belong to the ranges.
    p.setGalvoCaliKnx(1.5);
    p.setGalvoCaliKpx(0.5);
    p.setGalvoCaliDnx(-5);
    p.setGalvoCaliDpx(5);
    p.setGalvoCaliTnx(0.1);
    p.setGalvoCaliTpx(-0.1);
    // Outside, and a NaN.
    p.setGalvoCaliKny(1.5001);
    // NaN makes every ordered comparison false, so a check that only asks "below the minimum or
    // above the maximum" would let it pass. The range test has to be one that NaN fails.
    p.setGalvoCaliKpy(std::nan(""));
    p.setGalvoCaliDny(-5.01);
    p.setGalvoCaliTny(-0.11);
    p.setGalvoCaliTpy(0.2);
    // Head 2 is left to its own check.
    p.setGalvoCaliKnx2(7);
    p.setGalvoCaliTpx2(-1);

    // Checks and resets head 1 only. The 7 and -1 entered for head 2 are far out of range and
    // still have to survive this call, until saveCaliPara2() deals with them.
    p.saveCaliPara();
    EXPECT_EQ(p.galvoCaliKnx(), 1.5);
    EXPECT_EQ(p.galvoCaliKpx(), 0.5);
    EXPECT_EQ(p.galvoCaliDnx(), -5.0);
    EXPECT_EQ(p.galvoCaliDpx(), 5.0);
    EXPECT_EQ(p.galvoCaliTnx(), 0.1);
    EXPECT_EQ(p.galvoCaliTpx(), -0.1);
    EXPECT_EQ(p.galvoCaliKny(), 1.0);
    EXPECT_EQ(p.galvoCaliKpy(), 1.0);
    EXPECT_EQ(p.galvoCaliDny(), 0.0);
    EXPECT_EQ(p.galvoCaliTny(), 0.0);
    EXPECT_EQ(p.galvoCaliTpy(), 0.0);
    EXPECT_EQ(p.galvoCaliKnx2(), 7.0);
    EXPECT_EQ(p.galvoCaliTpx2(), -1.0);

    p.saveCaliPara2();
    EXPECT_EQ(p.galvoCaliKnx2(), 1.0);
    EXPECT_EQ(p.galvoCaliTpx2(), 0.0);
}

// Each reset() asks first and then acts on the head chosen by setScannerNo(). The answer has to be
// queued before the call, since the question is asked and answered inside reset().
TEST(GalvoSettings, ResetAsksAndResetsTheHeadShown)
{
    VarnokTest::ScriptedDialogs dialogs;
    GalvoSettingParameter p;
    // Puts values that differ from the reset ones on both heads, so a reset that reaches the wrong
    // head shows up. It also gives head 2 a changed matrix, because reset() has to leave the
    // matrix alone. It is called again before the last case, when both heads have been reset.
    const auto spoil = [&p] {
        p.setGalvoCaliRvx(true);
        p.setGalvoCaliSwtXY(true);
        p.setGalvoCaliKnx(1.2);
        p.setGalvoCaliDpy(3);
        p.setGalvoCaliTny(0.05);
        p.setGalvoCaliRvy2(true);
        p.setGalvoCaliKpy2(0.8);
        p.setGalvoCaliDnx2(-2);
        p.setGalvoCaliTpx2(0.01);
        p.setLinearTransM11_2(0);
        p.setLinearTransM12_2(1);
    };
    spoil();
    p.setScannerNo(2);

    // "否" and a closed box change nothing.
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Cancel}) {
        dialogs.answerNextMessage(answer);
        p.reset();
        EXPECT_TRUE(p.galvoCaliRvy2());
        EXPECT_EQ(p.galvoCaliKpy2(), 0.8);
    }
    // Fatal on purpose: the next lines index into the list. Two messages for two calls also show
    // that the question is asked once per reset.
    ASSERT_EQ(dialogs.messages().size(), 2);
    EXPECT_EQ(dialogs.messages().at(0).title, QString());
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("是否重置振镜校正参数？"));
    EXPECT_EQ(dialogs.messages().at(0).buttons, QMessageBox::Yes | QMessageBox::No);

    // "是" with head 2 shown: head 2 only, its matrix untouched.
    dialogs.answerNextMessage(QMessageBox::Yes);
    p.reset();
    EXPECT_FALSE(p.galvoCaliRvy2());
    EXPECT_EQ(p.galvoCaliKpy2(), 1.0);
    EXPECT_EQ(p.galvoCaliDnx2(), 0.0);
    EXPECT_EQ(p.galvoCaliTpx2(), 0.0);
    // Still the 1 from spoil(). Clearing the head's direction flags here does not rewrite its
    // matrix; that takes applyDirectionFlags().
    EXPECT_EQ(p.linearTransM12_2(), 1.0);
    EXPECT_TRUE(p.galvoCaliRvx());
    EXPECT_EQ(p.galvoCaliKnx(), 1.2);

    // Head 1 shown.
    p.setScannerNo(1);
    dialogs.answerNextMessage(QMessageBox::Yes);
    p.reset();
    EXPECT_FALSE(p.galvoCaliRvx());
    EXPECT_FALSE(p.galvoCaliSwtXY());
    EXPECT_EQ(p.galvoCaliKnx(), 1.0);
    EXPECT_EQ(p.galvoCaliDpy(), 0.0);
    EXPECT_EQ(p.galvoCaliTny(), 0.0);

    // Any other head number: nothing.
    spoil();
    // The answer is again yes, so it is the head number alone that keeps both heads as spoil()
    // left them.
    p.setScannerNo(3);
    dialogs.answerNextMessage(QMessageBox::Yes);
    p.reset();
    EXPECT_TRUE(p.galvoCaliRvx());
    EXPECT_TRUE(p.galvoCaliRvy2());
}

// Every value set first differs from its default, so a field that setDefaultPara() skipped would
// still show the old number.
TEST(GalvoSettings, DefaultTestParametersOnThisObjectOnly)
{
    GalvoSettingParameter p;
    p.setMinJumpDelay(5);
    p.setLaserOnDelay(1);
    p.setJumpLengthLimit(9);
    p.setLaserOffDelay(2);
    p.setJumpSpeed(3);
    p.setPolygonDelay(4);
    p.setMarkSpeed(6);
    p.setJumpDelay(7);
    p.setMarkDelay(8);
    // The manager gets the same 6 as the object. After the defaults the object reads 150 and the
    // manager still 6, which shows that setDefaultPara() does not pass its values on.
    manager()->setMarkSpeed(6);
    p.setDefaultPara();
    EXPECT_EQ(p.minJumpDelay(), 0);
    EXPECT_EQ(p.laserOnDelay(), 20);
    EXPECT_EQ(p.jumpLengthLimit(), 0);
    EXPECT_EQ(p.laserOffDelay(), 150);
    EXPECT_EQ(p.jumpSpeed(), 5000);
    EXPECT_EQ(p.polygonDelay(), 20);
    EXPECT_EQ(p.markSpeed(), 150);
    EXPECT_EQ(p.jumpDelay(), 260);
    EXPECT_EQ(p.markDelay(), 150);
    EXPECT_EQ(manager()->markSpeed(), 6);
}

TEST(GalvoSettings, FlagsWriteTheMatricesAndComeBackFromThem)
{
    // All eight flag combinations. Swapping moves the ones from the diagonal to m12 and m21; rvx
    // then negates the first column and rvy the second. For rvx with swap, 0 1 / 1 0 becomes 0 1 /
    // -1 0. The eight matrices all differ, which is what lets the flags be derived from a matrix
    // without doubt at the end of the loop.
    const struct
    {
        bool rvx, rvy, swap;
        double m11, m12, m21, m22;
    } rows[] = {
        {false, false, false, 1, 0, 0, 1},  {true, false, true, 0, 1, -1, 0}, {true, true, false, -1, 0, 0, -1},
        {false, true, true, 0, -1, 1, 0},   {false, false, true, 0, 1, 1, 0}, {true, false, false, -1, 0, 0, 1},
        {true, true, true, 0, -1, -1, 0},   {false, true, false, 1, 0, 0, -1},
    };
    GalvoSettingParameter *p = galvo();
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << r.rvx << r.rvy << r.swap);
        // Head 1 gets the row, head 2 the row's flags swapped round, so each
        // head is seen to write only its own matrix.
        p->setGalvoCaliRvx(r.rvx);
        p->setGalvoCaliRvy(r.rvy);
        p->setGalvoCaliSwtXY(r.swap);
        // With all its flags clear, head 2 has to get the identity matrix whatever row head 1 is
        // given. The checks on the manager's _2 values below depend on this.
        p->setGalvoCaliRvx2(false);
        p->setGalvoCaliRvy2(false);
        p->setGalvoCaliSwtXY2(false);
        // Each call writes the matrix of the head it is given, both on the object and in the
        // manager. The two calls follow each other so that a write into the other head's matrix
        // would be caught by the checks.
        p->applyDirectionFlags(1);
        p->applyDirectionFlags(2);
        EXPECT_EQ(p->linearTransM11(), r.m11);
        EXPECT_EQ(p->linearTransM12(), r.m12);
        EXPECT_EQ(p->linearTransM21(), r.m21);
        EXPECT_EQ(p->linearTransM22(), r.m22);
        EXPECT_EQ(manager()->linearTransM11(), r.m11);
        EXPECT_EQ(manager()->linearTransM12(), r.m12);
        EXPECT_EQ(manager()->linearTransM21(), r.m21);
        EXPECT_EQ(manager()->linearTransM22(), r.m22);
        EXPECT_EQ(manager()->linearTransM11_2(), 1.0);
        EXPECT_EQ(manager()->linearTransM12_2(), 0.0);

        p->setGalvoCaliRvx2(r.rvx);
        p->setGalvoCaliRvy2(r.rvy);
        p->setGalvoCaliSwtXY2(r.swap);
        p->applyDirectionFlags(2);
        EXPECT_EQ(manager()->linearTransM11_2(), r.m11);
        EXPECT_EQ(manager()->linearTransM12_2(), r.m12);
        EXPECT_EQ(manager()->linearTransM21_2(), r.m21);
        EXPECT_EQ(manager()->linearTransM22_2(), r.m22);

        // The next copy from the manager derives the same flags.
        p->setGalvoCaliRvx(!r.rvx);
        p->setGalvoCaliSwtXY2(!r.swap);
        // One flag on each head has just been flipped on the object without applying it, so object
        // and manager disagree. The flags can match the row again only if the sync derives them
        // from the manager's matrices. For the row 0 1 / -1 0, the ones off the diagonal give
        // swap, the -1 in the first column gives rvx, and the 1 in the second leaves rvy clear.
        p->syncFromParaManager();
        EXPECT_EQ(p->galvoCaliRvx(), r.rvx);
        EXPECT_EQ(p->galvoCaliRvy(), r.rvy);
        EXPECT_EQ(p->galvoCaliSwtXY(), r.swap);
        EXPECT_EQ(p->galvoCaliRvx2(), r.rvx);
        EXPECT_EQ(p->galvoCaliRvy2(), r.rvy);
        EXPECT_EQ(p->galvoCaliSwtXY2(), r.swap);
    }
}

// Step-and-repeat processing on its own: the cell orderings, the states and
// the elapsed time; and a start while no process control is plugged in.

#include "tests/layers/ArrayStates.h"

#include "layers/CArrayProcess.h"

#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

using namespace ArrayStates;

namespace {

using Orders = QList<int>;

} // namespace

// Entry k of the list is the grid index of the k-th cell processed, with grid index = row * nx +
// column. Rows are walked in a snake. A positive Y distance starts at the last row and a negative
// one at row 0. The X sign sets the direction of the first row taken, and each later row reverses
// it. For 3x2 with (5, 3), row 1 runs forwards as 3, 4, 5 and row 0 then runs back as 2, 1, 0.
TEST(ArrayOrdering, ProcessingIndexToGridIndexFollowsTheDistancesSigns)
{
    const struct
    {
        int nx, ny;
        double ox, oy;
        Orders expected;
    } cases[] = {
        {3, 2, 5, 3, {3, 4, 5, 2, 1, 0}},
        {3, 2, -5, -3, {2, 1, 0, 3, 4, 5}},
        {3, 2, -5, 3, {5, 4, 3, 0, 1, 2}},
        {4, 3, 5, -3, {0, 1, 2, 3, 7, 6, 5, 4, 8, 9, 10, 11}},
        // Below -1e-6 only counts as negative.
        {3, 2, -1e-7, -1e-7, {3, 4, 5, 2, 1, 0}},
        {1, 1, 0, 0, {0}},
    };
    for (const auto &c : cases) {
        CArrayProcess array;
        array.setNumberX(c.nx);
        array.setNumberY(c.ny);
        array.setOffsetX(c.ox);
        array.setOffsetY(c.oy);
        // The counts do not resize the state list, so it is brought to nx * ny cells before the
        // index is built.
        array.resetArrayList();
        QSignalSpy indexSignal(&array, &CArrayProcess::arryListIndexChanged);
        array.buildListIndex();
        EXPECT_EQ(array.arryListIndex(), c.expected) << c.nx << "x" << c.ny << " (" << c.ox << ", " << c.oy << ")";
        EXPECT_EQ(indexSignal.count(), 0);
    }
}

TEST(ArrayOrdering, GridOrderRestoresAnyStateList)
{
    CArrayProcess array;
    array.setNumberX(4);
    array.setNumberY(3);
    array.setOffsetX(5);
    array.setOffsetY(-3);
    QStringList grid;
    // Distinct names show where a cell went, which a list of equal states could not.
    for (int i = 0; i < 12; ++i)
        grid << QStringLiteral("s%1").arg(i);
    array.setArrayState(grid);
    array.buildListIndex();
    // buildListIndex also moves the states themselves into processing order, so the list is read
    // here before toGridOrder undoes the move.
    const QStringList processing = array.arrayState();
    ASSERT_EQ(processing.size(), 12);
    EXPECT_EQ(processing.at(4), QStringLiteral("s7")); // the second row runs backwards
    array.toGridOrder();
    EXPECT_EQ(array.arrayState(), grid);

    // Counts written without resetArrayList: the missing cells are still to do.
    array.setArrayState(states({"notArray", "array"}));
    array.setNumberX(2);
    array.setNumberY(2);
    array.setOffsetY(3);
    array.buildListIndex();
    array.toGridOrder();
    EXPECT_EQ(array.arrayState(), states({"notArray", "array", "array", "array"}));
}

TEST(ArrayOrdering, ResetAndSettersSignalAsTheDialogExpects)
{
    CArrayProcess array;
    EXPECT_EQ(array.arrayState(), states({"array"}));
    EXPECT_EQ(array.processTimes(), QStringLiteral("00:00:00"));
    EXPECT_TRUE(array.idle());
    QSignalSpy stateSignal(&array, &CArrayProcess::arrayStateChanged);
    QSignalSpy countSignal(&array, &CArrayProcess::numberXChanged);
    array.setNumberX(3);
    array.setNumberX(3);
    EXPECT_EQ(countSignal.count(), 1);
    EXPECT_EQ(array.arrayState().size(), 1) << "the counts leave the states alone";
    array.setNumberY(2);
    array.resetArrayList();
    EXPECT_EQ(array.arrayState(), repeated(6, "array"));
    // The reset took the list from one cell to six without a signal; only setArrayState announces,
    // and only for a different list.
    EXPECT_EQ(stateSignal.count(), 0);
    array.setArrayState(states({"notArray"}));
    array.setArrayState(states({"notArray"}));
    EXPECT_EQ(stateSignal.count(), 1);
}

TEST(ArrayTimes, EachRunStartsAtZeroAndTicksOneSecondWrappingAtMidnight)
{
    CArrayProcess array;
    array.connectSignals();
    EXPECT_EQ(array.timer()->thread(), QThread::currentThread());
    emit array.startTimes();
    EXPECT_TRUE(array.timer()->isActive());
    EXPECT_EQ(array.timer()->interval(), 1000);
    // Emitting timeout by name drives the connected slot at once, so two seconds are counted
    // without waiting for them.
    QMetaObject::invokeMethod(array.timer(), "timeout");
    QMetaObject::invokeMethod(array.timer(), "timeout");
    EXPECT_EQ(array.processTimes(), QStringLiteral("00:00:02"));
    // Two ticks are already counted, so 86397 more make 86399 seconds, which is 23:59:59.
    for (int i = 2; i < 24 * 3600 - 1; ++i)
        array.updateTimes();
    EXPECT_EQ(array.processTimes(), QStringLiteral("23:59:59"));
    array.updateTimes();
    EXPECT_EQ(array.processTimes(), QStringLiteral("00:00:00"));
    // One tick past midnight gives the next start a non-zero time to clear.
    array.updateTimes();
    emit array.startTimes();
    EXPECT_EQ(array.processTimes(), QStringLiteral("00:00:00"));
    array.deleteTimer();
    EXPECT_EQ(array.timer(), nullptr);
    emit array.startTimes(); // no timer left: nothing to start
}

TEST(ArrayStart, WithoutProcessControlNothingStarts)
{
    CArrayProcess array;
    array.resetArrayList();
    array.startArrayCut();
    EXPECT_FALSE(array.isRunning());
    EXPECT_TRUE(array.idle());
    EXPECT_TRUE(array.startBtn());
    EXPECT_FALSE(array.stopBtn());
    // The refused start leaves the single default cell still to do.
    EXPECT_EQ(array.arrayState(), states({"array"}));
}

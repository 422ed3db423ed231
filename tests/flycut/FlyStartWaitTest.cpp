// The wait for the flying start on the simulated card: arrival, a stop, the
// limit, communication and in-place alarms with their texts, and a platform
// that arrives just after the time-out.

#include "FlyCardFixture.h"

#include <QElapsedTimer>
#include <thread>

namespace {

using FlyStart = CFlyScan::FlyStart;

// Each test puts the simulated platform somewhere, runs waitForFlyStart once or twice, and checks
// three records: the returned FlyStart, the requests the card received, and the message boxes.
class FlyStartWait : public FlyCardFixture
{
protected:
    // The list grows over the whole test, so after a second wait its box is boxes()[1], and [0] is
    // still the first.
    QList<KInteraction::MessageRequest> boxes() const { return dialogs->messages(); }
    // Separates the lines of the in-place alarm texts. They are compared whole, so the order \n\r
    // matters.
    const QString br = QStringLiteral("\n\r\n\r");
};

} // namespace

TEST_F(FlyStartWait, ATargetAlreadyReachedAnswersAfterOnePositionRead)
{
    standAt(15, 25);
    EXPECT_EQ(scan.waitForFlyStart(nullptr, 15, 25), FlyStart::InPlace);
    EXPECT_EQ(count("#1P"), 1);
    EXPECT_EQ(count("#2P"), 1);
    EXPECT_EQ(count("#1MS"), 1) << "the status words are read once on entry, no limit check";
    EXPECT_EQ(count("#2MS"), 1);
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(FlyStartWait, AStopWhileThePlatformStillMovesAnswersStoppedWithoutABox)
{
    standAt(15, 25);
    // X stands at 15 and the target is 20, so only the stop flag can end this wait early.
    holdMotor(1); // moves off and never arrives
    std::atomic<bool> stop{false};
    std::thread stopper([&] {
        QElapsedTimer t;
        t.start();
        // Three X position queries show that the wait is already polling when the stop comes. The
        // elapsed bound lets the thread finish even if no query arrives, so join() returns.
        while (count("#1P") < 3 && t.elapsed() < kHangBoundMs)
            QThread::msleep(1);
        stop = true;
    });
    const FlyStart result = scan.waitForFlyStart(&stop, 20, 25);
    // The thread uses stop by reference and must be joined before both go out of scope; destroying
    // a joinable std::thread terminates the program.
    stopper.join();
    EXPECT_EQ(result, FlyStart::Stopped);
    EXPECT_TRUE(boxes().isEmpty());
    // A stop leaves the card buffer and the scanner buffer open, while the failures below close
    // both.
    EXPECT_EQ(count("close buffer"), 0);
    EXPECT_EQ(scanner.count(QStringLiteral("EndBuffer")), 0);
}

TEST_F(FlyStartWait, TheYMotorOnItsNegativeLimitClosesTheBuffersBeforeTheLimitBox)
{
    standAt(15, 25);
    // The second argument is a mask: 1 is the positive limit, 2 the negative, and 3 both, as the
    // texts further down confirm.
    sim->setMotorStatusBits(2, 2, true);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(scan.waitForFlyStart(nullptr, 40, 40), FlyStart::Failed);
    // A limit is reported only after the settle and confirm times have passed. KWait scales both,
    // so the bound is scaled as well.
    EXPECT_GE(t.elapsed(), KWait::scaled(CFlyScan::limitSettleMs + CFlyScan::limitConfirmMs));
    EXPECT_EQ(count("close buffer"), 1);
    EXPECT_EQ(scanner.count(QStringLiteral("EndBuffer")), 1);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes()[0].title, QStringLiteral("轴极限报警"));
    EXPECT_EQ(boxes()[0].text, QStringLiteral("移动定位点时，Y1轴碰到负极限"));
    EXPECT_EQ(boxes()[0].icon, QMessageBox::Information);
    ASSERT_EQ(boxes()[0].textButtons.size(), 1);
    EXPECT_EQ(boxes()[0].textButtons[0].text, QStringLiteral("确定"));

    // Both X limits on platform 2 (motor 4 for Y): the texts in order.
    KCutter::instance()->switchPlatform(2, false);
    // Clears the first alarm's bit, leaving just the limits set in the next two lines.
    sim->setMotorStatusBits(2, 2, false);
    sim->setMotorStatusBits(1, 3, true);
    sim->setMotorStatusBits(4, 1, true);
    // The failed wait above closed the buffer, so it is opened again for the second one.
    ASSERT_TRUE(card.OpenBuffer());
    EXPECT_EQ(scan.waitForFlyStart(nullptr, 40, 40), FlyStart::Failed);
    ASSERT_EQ(boxes().size(), 2);
    // Several limits are listed X before Y and positive before negative, each followed by a comma.
    // The single limit above has no trailing comma.
    EXPECT_EQ(boxes()[1].text, QStringLiteral("移动定位点时，X轴碰到正极限,X轴碰到负极限,Y2轴碰到正极限,"));
    EXPECT_TRUE(requests().contains("#4MS"));
}

TEST_F(FlyStartWait, PositionReadsFailingForTheWholeTimeGiveTheCommunicationAlarm)
{
    standAt(15, 25);
    CardSimFault drop;
    drop.kind = CardSimFault::Drop;
    drop.match = "#1P";
    // With -1 the fault does not run out, so no X position query gets an answer during the wait.
    drop.times = -1;
    sim->addFault(drop);
    // The target is where the platform stands. The failure therefore comes from the missing
    // answers and not from the distance.
    EXPECT_EQ(scan.waitForFlyStart(nullptr, 15, 25), FlyStart::Failed);
    EXPECT_GT(count("#1P"), 2);
    EXPECT_EQ(count("#1MS"), 1) << "no limit check between failing reads";
    EXPECT_EQ(count("close buffer"), 1);
    EXPECT_EQ(scanner.count(QStringLiteral("EndBuffer")), 1);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes()[0].text, QStringLiteral("同步移到块位置查询通讯错误"));
    EXPECT_TRUE(boxes()[0].title.isEmpty());
}

TEST_F(FlyStartWait, YShortOfItsTargetOnPlatformOneGivesTheYOnlyText)
{
    // Y is 24.95 - 25 = -0.05 mm off, outside the 0.0100 mm tolerance, while X is exactly on
    // target. That selects the Y-only text.
    standAt(15, 24.95);
    // I224 is the value the alarm prints as 轴速度, hence the 77 below.
    sim->setIVariable(224, 77);
    EXPECT_EQ(scan.waitForFlyStart(nullptr, 15, 25), FlyStart::Failed);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes()[0].title,
              QStringLiteral("Y轴未能及时到达定位点报警提示 请检查驱动器是否有报警和刚性是否满足要求"));
    // The in-position bit 到位 reads 1 although the wait fails, because the measured distance
    // decides. Positions in VIR and REL are in thousandths of a millimetre: 24.95 mm gives 24950.
    const QString text = QStringLiteral("电机状态：正极限:[0] 负极限:[0] 到位:[1] 使能:[1]") + br +
                         QStringLiteral("Y轴V:0,USR:0,VIR:24950,REL:24950") + br +
                         QStringLiteral("目标位置：25.000 mm,实际位置：24.950 mm") + br +
                         QStringLiteral("实际位置与目标位置偏差：-0.050 mm") + br + QStringLiteral("允许公差：0.0100 mm") +
                         br + QStringLiteral("同步到位时间：10000 ms") + br + QStringLiteral("轴速度：77") + br;
    EXPECT_EQ(boxes()[0].text, text);
    EXPECT_TRUE(log->contains(text));
    EXPECT_EQ(count("close buffer"), 1);
    EXPECT_EQ(scanner.count(QStringLiteral("EndBuffer")), 1);
    const QList<QByteArray> queries = {"#1V", "#2V", "#1MS", "#2MS", "I100", "I200", "I124", "I224"};
    // The figures in the text are queried in this order after the position read. Only the first
    // eight requests are compared, so later ones are left open.
    EXPECT_EQ(requestsAfter("#2P").mid(0, queries.size()), queries);
}

TEST_F(FlyStartWait, TheYMotorOfPlatformTwoIsMotorFourLabelledY2)
{
    KCutter::instance()->switchPlatform(2, false);
    card.SetZero2(30, 40);
    double x = 0, y = 0;
    ASSERT_TRUE(manager->getPosition(&x, &y));
    sim->clearLog();
    // getPosition leaves out the zero set by SetZero2, but the target includes it. x + 30 is thus
    // where X already stands, and Y is asked to be 0.05 mm further on, which gives the deviation
    // of -0.050.
    EXPECT_EQ(scan.waitForFlyStart(nullptr, x + 30, y + 40 + 0.05), FlyStart::Failed);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes()[0].title,
              QStringLiteral("Y2轴未能及时到达定位点报警提示 请检查驱动器是否有报警和刚性是否满足要求"));
    EXPECT_TRUE(boxes()[0].text.contains(QStringLiteral("Y2轴V:")));
    EXPECT_TRUE(boxes()[0].text.contains(QStringLiteral("实际位置与目标位置偏差：-0.050 mm")));
    const QList<QByteArray> all = requests();
    const int v = all.lastIndexOf("#1V");
    // lastIndexOf gives -1 when the query was never sent; stopping here keeps that out of mid().
    ASSERT_GE(v, 0);
    // Motor 4 replaces motor 2 in every Y query: #4V, #4MS, I400 and I424.
    EXPECT_EQ(all.mid(v, 8), (QList<QByteArray>{"#1V", "#4V", "#1MS", "#4MS", "I100", "I400", "I124", "I424"}));
}

TEST_F(FlyStartWait, BothAxesShortGiveTheTwoAxisText)
{
    standAt(14.95, 24.95);
    // Different values for the two axes make a swap of X and Y in the text show up.
    sim->setIVariable(124, 55);
    sim->setIVariable(224, 66);
    EXPECT_EQ(scan.waitForFlyStart(nullptr, 15, 25), FlyStart::Failed);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes()[0].title,
              QStringLiteral("X、Y轴未能及时到达定位点报警提示 请检查驱动器是否有报警和刚性是否满足要求"));
    const QString status = QStringLiteral("正极限:[0]  负极限:[0]  到位:[1]  使能:[1]");
    // Every item is given for X and then for Y. The double spaces in the status and the blank
    // after 66 belong to the expected text.
    const QString text = QStringLiteral("X轴电机状态：") + status + br + QStringLiteral("Y轴电机状态：") + status + br +
                         QStringLiteral("X轴V:0,USR:0,VIR:14950,REL:14950") + br +
                         QStringLiteral("Y轴V:0,USR:0,VIR:24950,REL:24950") + br +
                         QStringLiteral("X轴目标位置：15.000 mm,实际位置：14.950 mm") + br +
                         QStringLiteral("Y轴目标位置：25.000 mm,实际位置：24.950 mm") + br +
                         QStringLiteral("X轴实际位置与目标位置偏差：-0.050 mm") + br +
                         QStringLiteral("Y轴实际位置与目标位置偏差：-0.050 mm") + br +
                         QStringLiteral("允许公差：0.0100 mm") + br + QStringLiteral("同步到位时间：10000 ms") + br +
                         QStringLiteral("X轴速度：55") + br + QStringLiteral("Y轴速度：66 ") + br;
    EXPECT_EQ(boxes()[0].text, text);
}

TEST_F(FlyStartWait, APlatformArrivingDuringTheReadAfterTheTimeOutIsInPlaceWithAWarning)
{
    // X creeps to its target in about 1 s; the first position read is
    // answered 2 s later (both after the 0.5 s time-out), so the loop sees it
    // away and ends, and the read after the time-out finds it there.
    standAt(14, 25);
    sim->setIVariable(124, 0.05);
    QString reply;
    // Starts the move before the wait is entered: 15 mm at 1000 units per millimetre is 15000.
    card.GetResponseText(QStringLiteral("#1j=15000"), reply);
    CardSimFault slow;
    slow.kind = CardSimFault::Delay;
    slow.match = "#1P";
    slow.delayMs = 4 * CFlyScan::flyStartTimeoutMs;
    sim->addFault(slow);
    EXPECT_EQ(scan.waitForFlyStart(nullptr, 15, 25), FlyStart::InPlace);
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_TRUE(log->contains(QStringLiteral("同步移到定位点超时之后再次查询恢复正常")));
    // A late arrival counts as a normal one, so the buffers stay open and only the log tells of
    // the delay.
    EXPECT_EQ(count("close buffer"), 0);
}

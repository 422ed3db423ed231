// The limit watcher with the program's process control behind it: an axis
// on a limit is stopped and the operator told.

#include "tests/motion/LimitWatcherFixture.h"

#include <QSignalSpy>

TEST_F(LimitWatcher, RaisesOncePerArrivalAndProcessControlStopsTheAxis)
{
    start();
    ECVisitor::init(&watcher);
    QSignalSpy alarms(&watcher, &ECVisitor::motionLimitAlarm);

    onLimit(true);
    ASSERT_TRUE(waitFor([&] { return alarms.count() == 1; }));
    EXPECT_EQ(alarms.at(0).at(0).toInt(), 1);
    ASSERT_TRUE(waitFor([&] { return !boxes.messages().isEmpty(); }));
    const KInteraction::MessageRequest box = boxes.messages().last();
    EXPECT_EQ(box.text, QStringLiteral("1轴移动过程中碰到极限了，停止运动"));
    EXPECT_EQ(box.timeoutMs, 1500);
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_TRUE(requests().contains("#1j/"));

    passes();
    QCoreApplication::processEvents();
    EXPECT_EQ(alarms.count(), 1); // still on the limit: nothing new

    onLimit(false);
    passes();
    onLimit(true);
    ASSERT_TRUE(waitFor([&] { return alarms.count() == 2; }));
}

// The message area and the status bar against recording stand-ins: the three
// message views, their trim, the card command line and the status texts.

#include "ControlView.h"
#include "RecordingBackends.h"

#include <QRegularExpression>

namespace {

// Loads one QML document with recording back-ends behind it. A test raises signals or sets
// properties on the back-ends, the document reacts, and the result is read from the items or from
// the list of recorded calls.
class Region
{
public:
    Region(const char *document, QSize size) : backends(view.engine)
    {
        view.load(QByteArray("import QtQuick 2.15\n") + document, QStringLiteral("qrc:/ControlTest.qml"), size);
        // Loading may already cause calls; dropping them leaves a test with the calls it caused
        // itself.
        backends.clearCalls();
    }
    // An unknown name fails the test without ending it, and the caller gets null. The text and
    // currentTab helpers use the result directly, so they need a name that exists.
    QQuickItem *item(const char *name) const
    {
        QQuickItem *found = findItem(qobject_cast<QQuickItem *>(view.root.get()), QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    QString text(const char *name) const { return item(name)->property("text").toString(); }
    int currentTab() const { return item("messageTabs")->property("currentIndex").toInt(); }
    void notify(const char *signal, const QString &text)
    {
        QObject *canvas = backends.object("drawingView");
        // A signal is found by its name and argument types together, so the warning has to be
        // raised with its second, integer argument.
        if (QByteArray(signal) == "notifyWarning")
            QMetaObject::invokeMethod(canvas, signal, Q_ARG(QString, text), Q_ARG(int, 1));
        else
            QMetaObject::invokeMethod(canvas, signal, Q_ARG(QString, text));
    }

    // Must stay declared before the back-ends: their constructor takes this view's engine, and
    // members are built in order of declaration and destroyed in reverse.
    ControlView view;
    RecordingBackends backends;
};

const char *const kBottom = "MainBottom { width: 900; height: 220 }\n";
const char *const kStatusBar = "MainStatusBar { width: 1600 }\n";

} // namespace

TEST(MainBottom, EachNotificationShowsItsTabAndStampedLine)
{
    Region area(kBottom, QSize(900, 220));
    // Month and day may have one digit, the time is padded and ends in three digits of
    // milliseconds. For "2026年3月1日 08:05:09.042 >> m" the first group is "m". The dot matches no
    // line break, so the pattern also proves that the view holds a single line.
    const QRegularExpression line(QStringLiteral("^\\d{4}年\\d{1,2}月\\d{1,2}日 \\d\\d:\\d\\d:\\d\\d\\.\\d{3} >> (.*)$"));
    // Starting on the alarm tab makes the move to tab 1 a real change.
    area.item("messageTabs")->setProperty("currentIndex", 2);
    area.notify("notifyMessage", QStringLiteral("m"));
    EXPECT_EQ(area.currentTab(), 1);
    const QRegularExpressionMatch m = line.match(area.text("systemView"));
    ASSERT_TRUE(m.hasMatch()) << area.text("systemView").toStdString();
    EXPECT_EQ(m.captured(1), QStringLiteral("m"));
    EXPECT_EQ(area.backends.calls(), QStringList{"fileLog.onWriteMessageLog(m)"});

    area.backends.clearCalls();
    // The tags must come back as they were sent, which shows that the view treats a message as
    // plain text and not as markup.
    area.notify("notifyWarning", QStringLiteral("w <b>hot</b>"));
    EXPECT_EQ(area.currentTab(), 2);
    EXPECT_TRUE(line.match(area.text("alarmView")).captured(1) == QStringLiteral("w <b>hot</b>"));
    EXPECT_EQ(area.backends.calls(), QStringList{"fileLog.onWriteWarningLog(w <b>hot</b>)"});

    area.backends.clearCalls();
    area.notify("notifyDrawInfo", QStringLiteral("d"));
    EXPECT_EQ(area.currentTab(), 0);
    EXPECT_EQ(line.match(area.text("drawView")).captured(1), QStringLiteral("d"));
    // Drawing hints are shown but not written to the log file, unlike messages and warnings.
    EXPECT_EQ(area.backends.calls(), QStringList());

    // A second line goes below the first in the same view.
    area.notify("notifyMessage", QStringLiteral("n"));
    const QStringList lines = area.text("systemView").split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(line.match(lines.at(1)).captured(1), QStringLiteral("n"));

    const struct
    {
        const char *view;
        QColor colour;
    } colours[] = {{"drawView", Qt::black}, {"systemView", QColor("#121212")}, {"alarmView", Qt::red}};
    for (const auto &c : colours) {
        QQuickItem *v = area.item(c.view);
        EXPECT_EQ(v->property("color").value<QColor>(), c.colour) << c.view;
        EXPECT_TRUE(v->property("readOnly").toBool());
        EXPECT_TRUE(v->property("selectByMouse").toBool());
        EXPECT_EQ(v->property("font").value<QFont>().pixelSize(), 15);
        EXPECT_EQ(v->property("wrapMode").toInt(), 4); // at words, a word longer than the line anywhere
    }
    EXPECT_EQ(area.view.warnings, QStringList());
}

TEST(MainBottom, AViewLosesItsFirstThousandCharactersOnlyWhenAnAppendPassesTenThousand)
{
    Region area(kBottom, QSize(900, 220));
    QQuickItem *view = area.item("drawView");
    // With the stamp, a line has about 330 characters, so 120 of them bring in nearly 40000. The
    // limit is first passed after some 30 lines, and from then on roughly every third append cuts.
    const QString payload(300, QLatin1Char('x'));
    int cuts = 0;
    int longest = 0;
    for (int i = 0; i < 120; ++i) {
        const QString before = view->property("text").toString();
        const QString text = payload + QString::number(i);
        area.notify("notifyDrawInfo", text);
        const QString after = view->property("text").toString();
        // While there is no line break yet, lastIndexOf gives -1 and the added 1 makes it 0, so
        // the first line is taken whole.
        const QString newLine = after.mid(after.lastIndexOf(QLatin1Char('\n')) + 1);
        ASSERT_TRUE(newLine.endsWith(QStringLiteral(" >> ") + text));
        longest = qMax(longest, newLine.size());
        // This is the length the text would have without a cut; the separator counts only if there
        // was text before. Example: 9800 + 1 + 329 is 10130, so 1000 characters go and 9130
        // remain. A sum of exactly 10000 is not cut.
        const int grown = before.size() + (before.isEmpty() ? 0 : 1) + newLine.size();
        if (grown > 10000) {
            ++cuts;
            // Exactly the first 1000 characters go; the rest of the old text and the new line stay.
            EXPECT_EQ(after, before.mid(1000) + QLatin1Char('\n') + newLine) << i;
        } else {
            EXPECT_EQ(after, before.isEmpty() ? newLine : before + QLatin1Char('\n') + newLine) << i;
        }
        EXPECT_LE(after.size(), 10000 + 1 + longest) << i;
        EXPECT_EQ(view->property("length").toInt(), after.size());
    }
    // Proves that the cutting branch ran often, as the loop would also pass if no append had
    // reached the limit.
    EXPECT_GT(cuts, 10);
}

TEST(MainBottom, CommandLineSendsOnlyForPrivilegedUsersWhileIdle)
{
    Region area(kBottom, QSize(900, 220));
    QQuickItem *line = area.item("commandLine");
    QQuickItem *send = area.item("sendButton");
    EXPECT_EQ(line->width(), 200);
    EXPECT_EQ(line->property("count").toInt(), 2);
    EXPECT_EQ(line->property("editText").toString(), QStringLiteral("ver"));

    // Logins 0 and 1 may send while the machine is idle; login 2 may not, even then.
    const struct
    {
        int login;
        bool idle;
        bool enabled;
    } table[] = {{0, true, true}, {1, true, true}, {2, true, false}, {1, false, false}, {0, false, false}};
    for (const auto &c : table) {
        area.backends.login(c.login);
        area.backends.set("processAction", "enableProcessBtnCtrl", c.idle);
        EXPECT_EQ(line->isEnabled(), c.enabled) << c.login << c.idle;
        EXPECT_EQ(send->isEnabled(), c.enabled) << c.login << c.idle;
    }

    // Enter and the button send the typed text; an empty text sends nothing.
    area.backends.login(1);
    area.backends.set("processAction", "enableProcessBtnCtrl", true);
    line->setProperty("editText", QStringLiteral("a"));
    // Key presses go to the text field inside the editable box, so that field needs the focus and
    // not the box itself.
    line->property("contentItem").value<QQuickItem *>()->forceActiveFocus();
    QTest::keyClick(&area.view.window, Qt::Key_Return);
    EXPECT_EQ(area.backends.calls(), QStringList{"motionControlManager.sendConsoleCommand(a)"});
    area.view.click(send);
    line->setProperty("editText", QString());
    area.view.click(send);
    // Still two entries after three attempts: the click with the empty text added nothing.
    EXPECT_EQ(area.backends.calls(), (QStringList{"motionControlManager.sendConsoleCommand(a)",
                                                  "motionControlManager.sendConsoleCommand(a)"}));

    // A job that starts while a command is typed: its Enter sends nothing.
    area.backends.clearCalls();
    line->setProperty("editText", QStringLiteral("ver"));
    area.backends.set("processAction", "enableProcessBtnCtrl", false);
    // A disabled control gets no key presses, so the signal is also raised directly. That way the
    // handler's own check of the idle state is tested as well as the disabling.
    QMetaObject::invokeMethod(line, "accepted");
    QTest::keyClick(&area.view.window, Qt::Key_Return);
    EXPECT_EQ(area.backends.calls(), QStringList());
}

TEST(MainStatusBar, TextsAndRoundedPositions)
{
    Region bar(kStatusBar, QSize(1600, 30));
    RecordingBackends &b = bar.backends;
    b.set("motionControlManager", "currentX", 12.34567);
    b.set("motionControlManager", "currentY", -0.0004);
    b.set("motionControlManager", "currentZ", 5.0);
    b.set("motionControlManager", "currentZ2", 2.5);
    b.set("actionDispatch", "worldMousePosition", QPointF(1.23456, -7.8));
    b.set("drawingView", "entitiesCount", 42);
    b.set("drawingView", "selectedCount", 3);
    b.set("markLocatorAction", "expansionX", QStringLiteral("0.125"));
    b.set("markLocatorAction", "expansionY", QStringLiteral("-0.050"));

    EXPECT_EQ(bar.item("mainStatusBar")->height(), 30);
    // Positions are rounded to three decimals and lose trailing zeros: 12.34567 becomes 12.346 and
    // 5.0 becomes 5. The value -0.0004 rounds to zero and must show without a minus sign.
    EXPECT_EQ(bar.text("posXValue"), QStringLiteral("12.346"));
    EXPECT_EQ(bar.text("posYValue"), QStringLiteral("0"));
    EXPECT_EQ(bar.text("posZValue"), QStringLiteral("5"));
    // The test sets neither duration, so both texts depend on the values present after loading.
    EXPECT_EQ(bar.text("processTimes"), QStringLiteral("单次用时:00:00:12,"));
    EXPECT_EQ(bar.text("totalProcessTimes"), QStringLiteral("总用时:01:02:03"));
    EXPECT_EQ(bar.text("entitiesCount"), QStringLiteral("总数:42,"));
    EXPECT_EQ(bar.text("selectedCount"), QStringLiteral("已选:3"));
    EXPECT_EQ(bar.text("mousePosition"), QStringLiteral("1.235 | -7.8"));
    // The expansion values arrive as text and are shown unchanged, so -0.050 keeps its last zero
    // where a position would lose it.
    EXPECT_EQ(bar.text("expansion"), QStringLiteral("涨缩:X:0.125%,Y:-0.050%"));
    EXPECT_TRUE(bar.item("processTimes")->property("font").value<QFont>().bold());
    EXPECT_EQ(bar.item("processTimes")->property("font").value<QFont>().pixelSize(), 14);

    QQuickItem *block = bar.item("positionBlock");
    QQuickItem *z2 = bar.item("posZ2");
    EXPECT_FALSE(z2->isVisible());
    // Three axes take 306 pixels, 102 for one; the second Z axis adds another 102 and gives 408.
    // The block stays flush with the right edge of the 1600 pixel bar.
    EXPECT_EQ(block->width(), 306);
    EXPECT_EQ(block->x() + block->width(), 1600);
    b.set("hardwareConfig", "haveAxisZ2", true);
    EXPECT_TRUE(z2->isVisible());
    EXPECT_EQ(block->width(), 408);
    EXPECT_EQ(bar.text("posZ2Value"), QStringLiteral("2.5"));
    b.set("hardwareConfig", "haveAxisZ2", false);
    // Two cutting heads are enough to show the second Z axis, even with its own setting switched
    // off.
    b.set("hardwareConfig", "useDoubleHeadCut", true);
    EXPECT_TRUE(z2->isVisible());
    EXPECT_EQ(block->width(), 408);
    EXPECT_EQ(bar.view.warnings, QStringList());
}

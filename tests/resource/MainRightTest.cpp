// The right machine panel against recording stand-ins of its back-ends:
// enabling, the machine buttons' calls, the step list and the jog panels, the
// layer strip and the cut-head and platform choices.

#include "ControlView.h"
#include "RecordingBackends.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QWheelEvent>

namespace {

// Drives the whole right panel in a window with real mouse and wheel events. What a click causes
// is read from the calls the back-ends recorded, and what a setting causes is read from the items.
// Tests change settings through the back-ends, whose property writes can appear in the same list,
// which is why they clear it just before the step they check.
class RightPanel
{
public:
    // With withOptional false the back-ends for the job model and for marking are left out, and
    // the panel has to work without them.
    explicit RightPanel(bool withOptional = true) : backends(view.engine, withOptional)
    {
        view.load("import QtQuick 2.15\nMainRight { width: 349; height: 1100 }\n", QStringLiteral("qrc:/ControlTest.qml"),
                  QSize(349, 1100));
        // Discards what was recorded while the panel loaded, so the first comparison of a test
        // starts from an empty list.
        backends.clearCalls();
    }

    QQuickItem *item(const char *name) const
    {
        QQuickItem *found = findItem(qobject_cast<QQuickItem *>(view.root.get()), QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    // An item counts as enabled only if its parents are enabled too, so a control inside a
    // disabled group reads as false here. A name that is not found also gives false, besides the
    // failure that item reports.
    bool enabled(const char *name) const
    {
        QQuickItem *it = item(name);
        return it && it->isEnabled();
    }
    // Lets positioners lay out what a changed setting showed or hid.
    static void settle() { QTest::qWait(20); }
    // The wait comes before the centre is computed; a button that a layout is still moving would
    // be clicked at its old place.
    void click(const char *name)
    {
        settle();
        view.click(item(name));
    }
    void press(const char *name)
    {
        settle();
        QTest::mousePress(&view.window, Qt::LeftButton, {}, view.centreOf(item(name)));
    }
    // Does not wait first, unlike press: the layout was settled when the button went down, and the
    // mouse is held no longer than the test's own steps take.
    void release(const char *name)
    {
        QTest::mouseRelease(&view.window, Qt::LeftButton, {}, view.centreOf(item(name)));
    }
    // Angles are in eighths of a degree, so 120 is one notch of a common mouse wheel. Positive
    // turns away from the user, which in the step list moves towards the smaller steps.
    void wheel(const char *name, int angle)
    {
        settle();
        const QPointF at = view.centreOf(item(name));
        QWheelEvent event(at, view.window.mapToGlobal(at.toPoint()), QPoint(), QPoint(0, angle), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // The event is delivered before sendEvent returns, so a test can read the new step at
        // once.
        QCoreApplication::sendEvent(&view.window, &event);
    }
    QString stepText() const { return item("stepList")->property("editText").toString(); }

    // Has to be declared before the back-ends, because their constructor is given this view's
    // engine.
    ControlView view;
    RecordingBackends backends;
};

// Every case of the enabling test goes through this whole list, so a control that a case does not
// name is expected to be disabled. A name added here must also be added to the sets of the cases
// in which it is enabled.
const char *const kControls[] = {
    "startButton",  "pauseButton",    "markLocatePosButton", "stopButton",      "resumeButton",
    "moveToZeroButton", "unloadButton", "homeButton",      "setZeroButton",   "autoLocateButton",
    "cameraButton", "resetCountButton", "layerButton4",     "axisCtrlLoader",  "processAllCheck",
    "cutHeadChoice", "platformChoice",
};

} // namespace

TEST(MainRight, ControlsAreEnabledByJobStateStopAndLogin)
{
    // One state of the machine and the controls expected to be enabled in it. The flag noStop is
    // written to emergencyStopCtrl, so true means that no emergency stop is active.
    struct Case
    {
        const char *what;
        int login; // 0 administrator, 1 technician, 2 operator
        bool startBtn, pauseBtn, stopBtn, continueBtn, idle, noStop, locate, mainCtrl;
        QStringList enabled;
    };
    // These are 14 of the 17 controls. Pause, stop and resume are left out because their flags are
    // off while the machine is idle.
    const QStringList idleSet{"startButton",      "markLocatePosButton", "moveToZeroButton", "unloadButton",
                              "homeButton",       "setZeroButton",       "autoLocateButton", "cameraButton",
                              "resetCountButton", "layerButton4",        "axisCtrlLoader",   "processAllCheck",
                              "cutHeadChoice",    "platformChoice"};
    // The cases show which condition wins. An idle operator keeps just the camera, yet may still
    // pause and stop a running job. In the last case all job flags are on, but the array run
    // switches off start, pause, stop and resume; the pattern takes startButton out of the idle
    // set, which leaves 13 names.
    const QList<Case> cases{
        {"idle administrator", 0, true, false, false, false, true, true, true, true, idleSet},
        {"idle technician", 1, true, false, false, false, true, true, true, true, idleSet},
        {"idle operator", 2, true, false, false, false, true, true, true, true, {"cameraButton"}},
        {"running", 0, false, true, true, false, false, true, false, true,
         {"pauseButton", "stopButton", "cameraButton"}},
        {"running, operator", 2, false, true, true, false, false, true, false, true,
         {"pauseButton", "stopButton", "cameraButton"}},
        {"paused with locating allowed", 0, false, false, true, true, false, true, true, true,
         {"stopButton", "resumeButton", "markLocatePosButton", "moveToZeroButton", "autoLocateButton",
          "cameraButton", "axisCtrlLoader", "cutHeadChoice", "platformChoice"}},
        // The layer strip does not look at the emergency stop.
        {"emergency stop", 0, true, false, false, false, true, false, true, true, {"cameraButton", "layerButton4"}},
        {"array run holds the main buttons", 0, true, true, true, true, true, true, true, false,
         QStringList(idleSet).filter(QRegularExpression("^(?!start)"))},
    };
    // One panel serves all cases, so every case writes its login and all eight flags. A flag left
    // out would keep the value of the case before.
    RightPanel panel;
    // Both choices shown, so their own enabling can be read.
    panel.backends.set("hardwareConfig", "axisCtrlMode", 1);
    panel.backends.set("hardwareConfig", "useDoubleHeadCut", true);
    for (const Case &c : cases) {
        panel.backends.login(c.login);
        QObject *p = panel.backends.object("processAction");
        p->setProperty("startBtn", c.startBtn);
        p->setProperty("pauseBtn", c.pauseBtn);
        p->setProperty("stopBtn", c.stopBtn);
        p->setProperty("continueBtn", c.continueBtn);
        p->setProperty("enableProcessBtnCtrl", c.idle);
        p->setProperty("emergencyStopCtrl", c.noStop);
        p->setProperty("enableMarkLocateBtnCtrl", c.locate);
        panel.backends.set("arrayProcess", "enableMainBtnCtrl", c.mainCtrl);
        for (const char *name : kControls)
            EXPECT_EQ(panel.enabled(name), c.enabled.contains(QLatin1String(name))) << c.what << ": " << name;
    }
}

TEST(MainRight, MachineButtonsGiveTheirCalls)
{
    RightPanel panel;
    RecordingBackends &b = panel.backends;
    QObject *p = b.object("processAction");
    // Start is usable from the beginning; these three flags enable the other job buttons as well,
    // so that the table can click each button without changing the state in between.
    for (const char *flag : {"pauseBtn", "stopBtn", "continueBtn"})
        p->setProperty(flag, true);
    // The signal is declared in QML and has no C++ member to point to, so it has to be named by
    // its text signature.
    QSignalSpy dialogs(panel.view.root.get(), SIGNAL(openDialog(QString)));

    const struct
    {
        const char *button;
        QStringList calls;
    } table[] = {
        {"startButton", {"processAction.startProcess()"}},
        {"pauseButton", {"processAction.pauseProcess()"}},
        {"stopButton", {"processAction.stopProcess()"}},
        {"resumeButton", {"processAction.resumeProcess()"}},
        {"markLocatePosButton", {"processAction.moveToMarkLocatePos()"}},
        {"moveToZeroButton", {"motionControlManager.moveTo(0, 0)"}},
        {"unloadButton", {"motionControlManager.moveToAbs(120.5, -30)"}},
        {"setZeroButton", {"processAction.setZero()", "drawingView.fitCutRange()", "markAction.updateList()"}},
        {"autoLocateButton", {"markLocatorAction.markLocatorStartauto()"}},
        {"resetCountButton",
         {"userParaConfig.cutCount=0", "userParaManager.cutCount=0", "userParaConfig.isSave=false",
          "userParaConfig.saveSetup()"}},
    };
    // The order within a row is checked too. For the counter, the stored count is set to 0 first,
    // the manager follows, and isSave is cleared before the settings are saved.
    for (const auto &row : table) {
        b.clearCalls();
        panel.click(row.button);
        EXPECT_EQ(b.calls(), row.calls) << row.button;
    }
    EXPECT_EQ(panel.item("cutCountLabel")->property("text").toString(), QStringLiteral("加工数量:   0"));
    // A pause waiting for the block's end says so, until it holds.
    QQuickItem *pending = panel.item("pausePendingLabel");
    ASSERT_TRUE(pending);
    EXPECT_FALSE(pending->isVisible());
    // The label must react to the flag alone: no button is clicked here, and it disappears again
    // as soon as the flag falls.
    p->setProperty("pausePending", true);
    EXPECT_TRUE(pending->isVisible());
    EXPECT_EQ(pending->property("text").toString(), QStringLiteral("本块结束后暂停"));
    p->setProperty("pausePending", false);
    EXPECT_FALSE(pending->isVisible());
    // A count the store copied back from the manager is not stored again.
    b.set("userParaManager", "cutCount", 3);
    b.clearCalls();
    // The manager already holds 3, so the change from 0 to 3 causes no further write and no save.
    // The one recorded entry is the write made by this line.
    b.set("userParaConfig", "cutCount", 3);
    EXPECT_EQ(b.calls(), QStringList{"userParaConfig.cutCount=3"});
    EXPECT_EQ(panel.item("cutCountLabel")->property("text").toString(), QStringLiteral("加工数量:   3"));

    // The home button acts by its caption; the homing dialog opens only when homing started.
    b.clearCalls();
    // Sets what the back-end answers to returnHome. With false the call is still made, but no
    // dialog may be requested.
    b.set("motionControlManager", "homeAnswer", false);
    panel.click("homeButton");
    EXPECT_EQ(b.calls(), QStringList{"motionControlManager.returnHome()"});
    EXPECT_EQ(dialogs.count(), 0);
    b.set("motionControlManager", "homeAnswer", true);
    panel.click("homeButton");
    ASSERT_EQ(dialogs.count(), 1);
    // Taking the entry out empties the spy, so the check of the next two dialogs starts again from
    // zero.
    EXPECT_EQ(dialogs.takeFirst().at(0).toString(), QStringLiteral("AxisReturnHomeDialog.qml"));
    b.clearCalls();
    // The new caption alone turns the same button from starting the homing into stopping it. No
    // dialog belongs to the stop, as the count of two further down confirms.
    b.set("motionControlManager", "strReturnHome", QStringLiteral("停止回零"));
    EXPECT_EQ(panel.item("homeButton")->property("text").toString(), QStringLiteral("停止回零"));
    panel.click("homeButton");
    EXPECT_EQ(b.calls(), QStringList{"motionControlManager.stopReturnHome()"});

    panel.click("cameraButton");
    panel.click("layerSettingButton");
    ASSERT_EQ(dialogs.count(), 2);
    EXPECT_EQ(dialogs.at(0).at(0).toString(), QStringLiteral("VisionDialog.qml"));
    EXPECT_EQ(dialogs.at(1).at(0).toString(), QStringLiteral("LayerSettingDialog.qml"));
    EXPECT_EQ(panel.view.warnings, QStringList());
}

TEST(MainRight, AbsentJobModelAndMarkingAreSkipped)
{
    // Without the optional back-ends, setting zero ends after fitCutRange, with no update of the
    // marking list, and a layer click selects and redraws without asking the job model.
    RightPanel panel(false);
    panel.click("setZeroButton");
    panel.click("layerButton2");
    EXPECT_EQ(panel.backends.calls(), (QStringList{"processAction.setZero()", "drawingView.fitCutRange()",
                                                   "actionDispatch.setLayerIndex(2)", "drawingView.update()"}));
    // A script that used an absent object would leave a warning here, even if the recorded calls
    // were right.
    EXPECT_EQ(panel.view.warnings, QStringList());
}

TEST(MainRight, OptionsWriteTheirSettings)
{
    RightPanel panel;
    RecordingBackends &b = panel.backends;
    {
        // The capture lives in its own block, so it ends before the next one begins and the two
        // counts stay separate.
        VarnokTest::MessageCapture log;
        panel.click("processAllCheck");
        // The manager is switched first, then the prepared data is declared not ready, as it was
        // made under the old setting; saving comes last.
        EXPECT_EQ(b.calls(), (QStringList{"globalParaManager.noAllProcess=true", "globalParameter.isSave=false",
                                          "dataModelManger.setDataReadySucceed(false)",
                                          "globalParameter.saveSetup()"}));
        EXPECT_EQ(log.count(QStringLiteral("全部加工")), 1);
    }
    {
        // The box shows the stored switch; a click towards what the manager holds changes no data.
        VarnokTest::MessageCapture log;
        // The two sides now disagree: the box is checked from the stored true while the manager
        // holds false. The click unchecks the box, the manager already has that value, and so just
        // the save steps remain.
        b.set("globalParameter", "noAllProcess", true);
        b.set("globalParameter", "isSave", true);
        b.set("globalParaManager", "noAllProcess", false);
        b.clearCalls();
        panel.click("processAllCheck");
        EXPECT_EQ(b.calls(), (QStringList{"globalParameter.isSave=false", "globalParameter.saveSetup()"}));
        EXPECT_EQ(log.count(QStringLiteral("全部加工")), 0);
    }

    b.clearCalls();
    panel.click("autoProcessCheck");
    // In contrast to the first switch, the data keeps its ready state: the list has no
    // setDataReadySucceed call.
    EXPECT_EQ(b.calls(), (QStringList{"userParaManager.useAutoProcess=true", "userParaConfig.isSave=false",
                                      "userParaConfig.saveSetup()"}));

    // The switch changes only through the confirming call: the box keeps the stored value.
    b.clearCalls();
    panel.click("noAutoLocateCheck");
    EXPECT_EQ(b.calls(), QStringList{"userParaConfig.isNotAutoLocAsRepeatCut(true)"});
    EXPECT_FALSE(panel.item("noAutoLocateCheck")->property("checked").toBool());
    // Changing the stored value plays the part of the confirmation, and the box has to follow it.
    b.set("globalParameter", "noAutoLocAsRepeatCut", true);
    EXPECT_TRUE(panel.item("noAutoLocateCheck")->property("checked").toBool());

    // This box writes straight to its back-end property, with no question and no save, so the
    // property itself is read back.
    panel.click("ccdZeroCheck");
    EXPECT_TRUE(b.get("processAction", "useCcdZero").toBool());
}

TEST(MainRight, StepListWheelsWithinItsEntriesAndWritesEveryChange)
{
    RightPanel panel;
    RecordingBackends &b = panel.backends;
    EXPECT_EQ(panel.stepText(), QStringLiteral("1"));
    // Turning towards the user goes to the next larger entry. From 1 the list goes to 2, then back
    // to 1 and on to 0.2, and each of the three changes is written to pullOutStep.
    panel.wheel("stepList", -120);
    EXPECT_EQ(panel.stepText(), QStringLiteral("2"));
    panel.wheel("stepList", 120);
    panel.wheel("stepList", 120);
    EXPECT_EQ(panel.stepText(), QStringLiteral("0.2"));
    EXPECT_EQ(b.calls(), (QStringList{"capPara.pullOutStep=2", "capPara.pullOutStep=1", "capPara.pullOutStep=0.2"}));

    // Fifteen notches are more than enough to get from 0.2 to the last entry, so the surplus ones
    // also test the stop at 100.
    for (int i = 0; i < 15; ++i)
        panel.wheel("stepList", -120);
    EXPECT_EQ(panel.stepText(), QStringLiteral("100"));
    b.clearCalls();
    panel.wheel("stepList", -120);
    EXPECT_EQ(panel.stepText(), QStringLiteral("100"));
    for (int i = 0; i < 15; ++i)
        panel.wheel("stepList", 120);
    EXPECT_EQ(panel.stepText(), QStringLiteral("0.001"));
    EXPECT_EQ(b.get("capPara", "pullOutStep").toDouble(), 0.001);
    b.clearCalls();
    // At the smallest entry a further notch must neither wrap round to 100 nor write the same step
    // again, so the list of calls stays empty.
    panel.wheel("stepList", 120);
    EXPECT_EQ(panel.stepText(), QStringLiteral("0.001"));
    EXPECT_EQ(b.calls(), QStringList());

    // A typed step is taken; a text that is no positive step is not.
    QQuickItem *list = panel.item("stepList");
    list->setProperty("editText", QStringLiteral("0.25"));
    EXPECT_EQ(b.get("capPara", "pullOutStep").toDouble(), 0.25);
    // Zero is a number but no usable step, and a lone point is no number at all; both leave the
    // stored 0.25 in place.
    list->setProperty("editText", QStringLiteral("0"));
    list->setProperty("editText", QStringLiteral("."));
    EXPECT_EQ(b.get("capPara", "pullOutStep").toDouble(), 0.25);
    // Puts a valid text back into the box, because the check of the locked list below expects to
    // read 0.25.
    list->setProperty("editText", QStringLiteral("0.25"));

    // Continuous moving locks the list and is written through.
    b.clearCalls();
    panel.click("continueMoveCheck");
    EXPECT_EQ(b.calls(), QStringList{"capPara.continueMove=true"});
    EXPECT_FALSE(list->isEnabled());
    // The wheel has to be without effect on the locked list, just like the keyboard.
    panel.wheel("stepList", -120);
    EXPECT_EQ(panel.stepText(), QStringLiteral("0.25"));
    panel.click("continueMoveCheck");
    EXPECT_TRUE(list->isEnabled());
}

TEST(MainRight, JogButtonsStepOrRunToTheLimitAndLogTheRealDirection)
{
    RightPanel panel;
    RecordingBackends &b = panel.backends;
    EXPECT_TRUE(panel.item("axisCtrlDialog"));
    // The W buttons exist from the start but stay hidden until the machine has that axis.
    EXPECT_FALSE(panel.item("jogPlusW")->isVisible());
    b.set("capPara", "pullOutStep", 0.05);

    // Reversing the Y axis changes the logged direction and not the call. The plus button calls
    // moveToStepY(0.05) in both rows, but with the reversal the line speaks of the negative
    // direction, which is where the axis really goes.
    const struct
    {
        const char *button;
        bool reversed;
        const char *call;
        const char *line;
    } steps[] = {
        {"jogPlusY", false, "processAction.moveToStepY(0.05)", "Y轴往正方向移动"},
        {"jogMinusY", false, "processAction.moveToStepY(-0.05)", "Y轴往负方向移动"},
        {"jogPlusY", true, "processAction.moveToStepY(0.05)", "Y轴往负方向移动"},
        {"jogMinusY", true, "processAction.moveToStepY(-0.05)", "Y轴往正方向移动"},
        {"jogMinusX", false, "processAction.moveToStepX(-0.05)", "X轴往负方向移动"},
        {"jogPlusZ", false, "processAction.moveToStepZ(0.05)", "Z轴往正方向移动"},
    };
    for (const auto &s : steps) {
        // Written for every row, so the reversal of the two rows before does not carry over to the
        // X and Z rows.
        b.set("motorParameter", "jogDirectReverseY", s.reversed);
        b.clearCalls();
        VarnokTest::MessageCapture log;
        panel.click(s.button);
        EXPECT_EQ(b.calls(), QStringList{QString::fromUtf8(s.call)}) << s.button;
        EXPECT_EQ(log.texts(), QStringList{QString::fromUtf8(s.line)}) << s.button;
    }

    // Continuous: the press runs to the limit, the release stops that axis.
    b.set("capPara", "continueMove", true);
    b.clearCalls();
    VarnokTest::MessageCapture log;
    panel.press("jogPlusX");
    // Checked before the release, which proves that the press itself starts the movement and not
    // the completed click.
    EXPECT_EQ(b.calls(), QStringList{"processAction.moveToPosLimitX()"});
    panel.release("jogPlusX");
    panel.press("jogMinusZ");
    panel.release("jogMinusZ");
    // The number given to stopMove must belong to the axis that was started: 1 for X and 3 for Z.
    // Otherwise the release would leave the axis running to its limit.
    EXPECT_EQ(b.calls(), (QStringList{"processAction.moveToPosLimitX()", "processAction.stopMove(1)",
                                      "processAction.moveToNegLimitZ()", "processAction.stopMove(3)"}));
    // Steps are logged with their direction, whereas movement to the limit writes no line.
    EXPECT_EQ(log.texts(), QStringList());

    // Y of the second platform of a two-platform machine is axis 4; W shows with its axis.
    b.set("hardwareConfig", "axisCtrlMode", 1);
    b.set("hardwareConfig", "haveAxisW", true);
    b.set("motionControlManager", "curPlatNo", 2);
    b.clearCalls();
    panel.press("jogMinusY");
    panel.release("jogMinusY");
    panel.press("jogPlusW");
    panel.release("jogPlusW");
    // The start call for Y is the same on both platforms; just the number to stop changes to 4.
    // The W axis is stopped under the same number.
    EXPECT_EQ(b.calls(), (QStringList{"processAction.moveToNegLimitY()", "processAction.stopMove(4)",
                                      "processAction.moveToPosLimitW()", "processAction.stopMove(4)"}));
}

TEST(MainRight, CameraAxisMachineLoadsTheSecondJogPanel)
{
    RightPanel panel;
    RecordingBackends &b = panel.backends;
    // The camera axis alone does not change the panel; the second one is loaded once axisCtrlMode
    // is 1 as well.
    b.set("hardwareConfig", "haveCCDAxis", true);
    EXPECT_TRUE(panel.item("axisCtrlDialog"));
    b.set("hardwareConfig", "axisCtrlMode", 1);
    RightPanel::settle();
    ASSERT_TRUE(panel.item("axisCtrlDialog2"));
    // Searches directly instead of through the panel's item helper, because that helper would
    // report the expected absence as a failure.
    EXPECT_FALSE(findItem(qobject_cast<QQuickItem *>(panel.view.root.get()), QStringLiteral("axisCtrlDialog")));
    EXPECT_TRUE(panel.item("cameraAxisRow")->isVisible());

    b.set("capPara", "pullOutStep", 2.0);
    b.clearCalls();
    panel.click("jogPlusW2");
    // This write comes after the list was cleared, so it appears among the expected calls between
    // the step and the run to the limit.
    b.set("capPara", "continueMove", true);
    panel.press("jogMinusW2");
    panel.release("jogMinusW2");
    // On the second platform the Y buttons drive axis 4 through W.
    b.set("motionControlManager", "curPlatNo", 2);
    panel.press("jogPlusW");
    panel.release("jogPlusW");
    // The camera axis W2 is stopped as axis 8. A press and its release must again name the same
    // axis, here 8 for W2 and 4 for W.
    EXPECT_EQ(b.calls(), (QStringList{"processAction.moveToStepW2(2)", "capPara.continueMove=true",
                                      "processAction.moveToNegLimitW2()",
                                      "processAction.stopMove(8)", "processAction.moveToPosLimitW()",
                                      "processAction.stopMove(4)"}));
}

// The refusal needs both conditions, block mode and finished data. With block mode alone the click
// selects the layer and rebuilds the block model; with finished data alone it selects and redraws.
TEST(MainRight, LayerButtonsRefuseAfterBlockDataAndSelectOtherwise)
{
    RightPanel panel;
    RecordingBackends &b = panel.backends;
    EXPECT_EQ(panel.item("layerButton0")->property("toolTipText").toString(), QStringLiteral("Mark层"));
    EXPECT_EQ(panel.item("layerButton12")->property("toolTipText").toString(), QStringLiteral("图层12"));

    b.set("dataModelManger", "block", true);
    b.set("dataModelManger", "ready", true);
    panel.click("layerButton3");
    // The warning is the whole list: a refused click must not change the layer or redraw the view.
    EXPECT_EQ(b.calls(), QStringList{"messageBox.qmlWarning(混合加工模式下生成数据后不支持该操作！\n请撤销数据后再进行修改！)"});

    b.clearCalls();
    b.set("dataModelManger", "ready", false);
    panel.click("layerButton3");
    EXPECT_EQ(b.calls(), (QStringList{"actionDispatch.setLayerIndex(3)", "dataModelManger.updateBlockModel()",
                                      "drawingView.update()"}));
    b.clearCalls();
    b.set("dataModelManger", "block", false);
    b.set("dataModelManger", "ready", true);
    panel.click("layerButton0");
    EXPECT_EQ(b.calls(), (QStringList{"actionDispatch.setLayerIndex(0)", "drawingView.update()"}));
}

TEST(MainRight, CutHeadAndPlatformChoices)
{
    RightPanel panel;
    RecordingBackends &b = panel.backends;
    QQuickItem *head = panel.item("cutHeadChoice");
    QQuickItem *platform = panel.item("platformChoice");
    EXPECT_FALSE(head->isVisible());
    EXPECT_FALSE(platform->isVisible());

    b.set("hardwareConfig", "useDoubleHeadCut", true);
    ASSERT_TRUE(head->isVisible());
    // Setting the index from code does not raise activated, which belongs to a choice made by the
    // user, so the test raises it by hand. The index counts from 0 and the heads from 1, so index
    // 1 asks for head 2 and platform 2.
    head->setProperty("currentIndex", 1);
    QMetaObject::invokeMethod(head, "activated", Q_ARG(int, 1));
    EXPECT_EQ(b.calls(), (QStringList{"cutter.switchCutHead(2)", "cutter.switchPlatform(2)"}));
    // Mode 2 keeps it shown; mode 0 without two heads hides it and head 1 is chosen again.
    b.set("hardwareConfig", "axisCtrlMode", 2);
    b.set("hardwareConfig", "useDoubleHeadCut", false);
    EXPECT_TRUE(head->isVisible());
    EXPECT_EQ(head->property("currentIndex").toInt(), 1);
    // The cutter goes back with it: a single-head machine never cuts on head 2's axes.
    b.clearCalls();
    // With one head and mode 0 the choice has no more reason to be shown. Hiding it sets the index
    // to 0, and the cutter is told in the same step, without a click.
    b.set("hardwareConfig", "axisCtrlMode", 0);
    EXPECT_FALSE(head->isVisible());
    EXPECT_EQ(head->property("currentIndex").toInt(), 0);
    EXPECT_EQ(b.calls(), (QStringList{"cutter.switchCutHead(1)", "cutter.switchPlatform(1)"}));

    b.set("hardwareConfig", "axisCtrlMode", 1);
    ASSERT_TRUE(platform->isVisible());
    b.clearCalls();
    platform->setProperty("currentIndex", 1);
    QMetaObject::invokeMethod(platform, "activated", Q_ARG(int, 1));
    // The flag is cleared before the update is called, and the order of the two entries is part of
    // the check.
    EXPECT_EQ(b.calls(), (QStringList{"cutter.switchPlatform(2)", "platformParameter.updateProceArange=false",
                                      "platformParameter.updateProcArange()"}));
    // Here the cutter changes the platform itself and the box has to follow. The signal counts
    // from 1, so 1 selects the first entry and 2 the second.
    QMetaObject::invokeMethod(b.object("cutter"), "switchPlat", Q_ARG(int, 1));
    EXPECT_EQ(platform->property("currentText").toString(), QStringLiteral("平台1"));
    QMetaObject::invokeMethod(b.object("cutter"), "switchPlat", Q_ARG(int, 2));
    EXPECT_EQ(platform->property("currentText").toString(), QStringLiteral("平台2"));
    // Back to one platform (a production that ended on platform 2): the cutter
    // returns to platform 1, or a plain job moves platform 2's axes.
    b.clearCalls();
    b.set("hardwareConfig", "axisCtrlMode", 0);
    EXPECT_EQ(platform->property("currentIndex").toInt(), 0);
    // Just the platform is switched back. The head choice was already hidden with its index at 0,
    // so no call for the head may appear.
    EXPECT_EQ(b.calls(), (QStringList{"cutter.switchPlatform(1)"}));
}

// The "工艺参数" dialog offscreen: its tabs, the layer fields, the pulse width
// after a power edit and the save button.

#include "layers/LayerParameter.h"

#include "app/QmlPublication.h"
#include "settings/KCurseDataModel.h"
#include "settings/KCurseManager.h"
#include "settings/KCurseView.h"
#include "settings/KProcessParameter.h"

#include "app/KMessageBox.h"
#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "editor/KModifyEntityCommand.h"
#include "entities/KEntityCircle.h"
#include "jobedit/CSplitBlock.h"
#include "jobedit/KSplitStepCommand.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CUserParaManager.h"
#include "flycut/Fly2DCutPara.h"
#include "flycut/FlyCutPara.h"
#include "machineparams/CFly2DCutParaManager.h"
#include "machineparams/CFlyCutParaManager.h"
#include "jobedit/CDataModelManger.h"
#include "machineparams/CGlobalParaManager.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CLayerParaManager.h"
#include "machineparams/LaserSettingParameter.h"

#include "tests/machineparams/DialogTestSupport.h"
#include "tests/machineparams/ParamTestSupport.h"
#include "VarnokTest.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QUndoStack>

#include <gtest/gtest.h>
#include <memory>

namespace {

// Loads the dialog's QML page on the program's singletons, drives it by typing and clicking, and
// then reads the objects behind it. Typed values land in CLayerParaManager, while LayerParameter
// holds the values the fields display and takes the edits over on saving. Two derived fixtures
// build on this SetUp: one opens the curve page of layer 3, the other sets up mixed cutting with
// one circle in the document. The singletons outlive a test, so a value changed in one test can
// reach the next unless a SetUp or TearDown resets it.
class LayerDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ParamTest::createStore();
        layers = LayerParameter::instance();
        manager = CLayerParaManager::instance();
        // ControlsFollowCtrlEnable leaves the layers disabled, so both flags are raised again
        // here; otherwise the next page in the same process would ignore clicks and typing.
        layers->setCtrlEnable(true);
        CGlobalParameter::instance()->setCtrlEnable(true);
        // The curve editor, as the program's start-up wires it.
        QmlPublication::registerCurseEditor();
        // A static initialiser runs once per process, on the first SetUp. The result is kept, so a
        // failed init also fails the SetUp of the tests after it.
        static const bool curseWired = KCurseView::instance()->init() && KCurseDataModel::instance()->init() &&
                                       KCurseManager::instance()->init();
        ASSERT_TRUE(curseWired);
        dialog = std::make_unique<ParamTest::DialogView>(
            QStringLiteral("LayerSettingDialog.qml"),
            std::vector<std::pair<const char *, QObject *>>{
                {"layerParameter", layers},
                {"layerParaManager", manager},
                {"laserParameter", LaserSettingParameter::instance()},
                {"globalParameter", CGlobalParameter::instance()},
                {"globalParaManager", CGlobalParaManager::instance()},
                {"dataModelManger", CDataModelManger::instance()},
                {"messageBox", KMessageBox::instance()},
                {"hardwareConfig", CHardwareConfig::instance()},
                {"flyCutPara", FlyCutPara::instance()},
                {"fly2DCutPara", Fly2DCutPara::instance()},
                {"actionDispatch", KActionDispatch::instance()},
                {"userParaConfig", CUserParaConfig::instance()},
                {"splitBlock", CSplitBlock::instance()},
                {"processParameter", KProcessParameter::instance()}});
        ASSERT_TRUE(dialog->ready()) << dialog->errors().toStdString();
    }

    QQuickItem *item(const QString &name) const { return dialog->item(name); }

    // Borrowed singletons, set in SetUp: layers is the saved side, manager the side being edited.
    LayerParameter *layers = nullptr;
    CLayerParaManager *manager = nullptr;
    // GoogleTest builds a new fixture for each test, so each one starts with a freshly loaded
    // page.
    std::unique_ptr<ParamTest::DialogView> dialog;
};

} // namespace

// Follows one layer's values both ways: from LayerParameter to the field, and from the field to
// the manager with the pulse width worked out on the way.
TEST_F(LayerDialog, TabsShowTheLayerAndEditTheManager)
{
    QQuickItem *tabs = item("layerTabs");
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->property("count").toInt(), 13);
    EXPECT_NE(item("globalParameterDialog"), nullptr) << "tab 0 hosts the global page";

    // A spy counts only what is emitted after it is made, so it has to exist before the tab
    // changes.
    QSignalSpy refreshed(layers, &LayerParameter::markSpeedChanged);
    // The tab index serves unshifted as the index into the per-layer lists: tab 3 edits element 3.
    tabs->setProperty("currentIndex", 3);
    EXPECT_EQ(layers->currentIndex(), 3);
    EXPECT_EQ(refreshed.count(), 1) << "updatePara after the tab change";

    // The getter's list is a local copy; changing one layer means editing the copy and setting the
    // whole list again.
    QList<int> freq = layers->freq();
    freq[3] = 20000;
    layers->setFreq(freq);
    EXPECT_EQ(item("field_3_freq")->property("text").toString(), QStringLiteral("20")) << "shown in kHz";

    // An edit goes to the manager and sets its pulse width (20 kHz, 60 %: 30 µs).
    manager->setFreq(freq);
    // The pulse width comes from the manager's own frequency, which is why 20 kHz was put there
    // first: a period of 50 µs times 60 % is 30 µs.
    dialog->type("field_3_power", "60");
    EXPECT_EQ(manager->power().at(3), 60);
    // The saved value is still 50, so the edit has not gone past the manager.
    EXPECT_EQ(layers->power().at(3), 50);
    EXPECT_EQ(manager->pulse().at(3), 30.0);
    // The field takes kHz and the manager keeps Hz: 25 becomes 25000. The period is now 40 µs, and
    // 60 % of it is 24 µs.
    dialog->type("field_3_freq", "25");
    EXPECT_EQ(manager->freq().at(3), 25000);
    EXPECT_EQ(manager->pulse().at(3), 24.0);

    // Laser type 5 sets its pulse width itself.
    LaserSettingParameter::instance()->setLaserType(5);
    dialog->type("field_3_power", "40");
    EXPECT_EQ(manager->power().at(3), 40);
    // A recalculation would have given 40 % of 40 µs, that is 16; the old 24 shows that it was
    // skipped.
    EXPECT_EQ(manager->pulse().at(3), 24.0);
}

TEST_F(LayerDialog, SaveButtonSavesWithTheMessage)
{
    item("layerTabs")->setProperty("currentIndex", 2);
    dialog->type("field_2_markSpeed", "900");
    QStringList order;
    QObject::connect(layers, &LayerParameter::isSaveChanged, [&] { order << (layers->isSave() ? "set" : "cleared"); });
    VarnokTest::ScriptedDialogs dialogs;
    dialog->click("layerSaveButton");
    // The flag ends cleared, so its final value alone could not show that a save was asked for;
    // the recorded sequence can.
    EXPECT_EQ(order, (QStringList{"set", "cleared"}));
    EXPECT_EQ(layers->markSpeed().at(2), 900);
    EXPECT_TRUE(QFile::exists("layerParameter/layerParameter.json"));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().first().text, QStringLiteral("保存成功"));
}

// The curve page of a layer tab: the view of the layer's curve, a point
// added on the curve by a double click and dragged, held between its
// neighbours, the curve's value as a tool tip; power and frequency and the
// layer switched through the curve manager.
class LayerCurvePage : public LayerDialog
{
protected:
    void SetUp() override
    {
        // The base SetUp comes first because item() below needs the loaded page.
        LayerDialog::SetUp();
        // Curves live in a singleton and would keep an earlier test's points. Both kinds of layer
        // 3, power (false) and frequency (true), go back to the default before the tab shows them.
        for (const bool freq : {false, true})
            curves->curseData(3, freq) = CurseData();
        item("layerTabs")->setProperty("currentIndex", 3);
        item("layerPageKind")->setProperty("currentIndex", 1);
        area = item("curseArea");
        ASSERT_TRUE(area && area->isVisible());
        // Mouse positions are computed from both the view and its area, so they are only right
        // once the view has been resized to the area.
        ASSERT_TRUE(QTest::qWaitFor([this] { return view->size() == area->size(); }, kHangBoundMs));
    }

    // The window position of a point of the curve's normalised coordinates.
    QPoint at(double x, double y) const
    {
        // Goes from curve coordinates to the view's pixels and then to the window. Rounding to
        // whole pixels can shift the position by up to half a pixel each way, hence the pixel
        // tolerances in the tests.
        return area->mapToScene(view->worldToScreen(QPointF(x, y))).toPoint();
    }
    // A copy of layer 3's power points at the time of the call; call it again after an edit.
    QList<QPointF> powerPoints() const { return curves->curseData(3, false).points; }
    // A drag with the left button from one window position to another.
    void drag(QPoint from, QPoint to)
    {
        QQuickWindow *window = dialog->view();
        QTest::mouseMove(window, from);
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
        // Moves in quarters of the way, so the page sees a real drag: from 0 to 40 the stops are
        // 10, 20, 30 and 40. The last stop is already the release position.
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(window, from + (to - from) * step / 4);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to);
    }

    KCurseManager *curves = KCurseManager::instance();
    KCurseDataModel *model = KCurseDataModel::instance();
    KCurseView *view = KCurseView::instance();
    QQuickItem *area = nullptr;
};

// Takes the default curve of two points through adding, a free drag, a blocked drag and the tool
// tip; each stage starts from the points the one before left.
TEST_F(LayerCurvePage, APointAddedAndDraggedChangesTheLayersCurve)
{
    EXPECT_EQ(curves->layerIndex(), 3) << "the tab's layer";
    EXPECT_EQ(view->parentItem(), area);
    EXPECT_EQ(item("curseLayer")->property("text").toString(), QStringLiteral("图层3"));
    ASSERT_EQ(powerPoints(), (QList<QPointF>{{0.2, 0.2}, {0.8, 0.8}}));
    // One pixel expressed in the curve's normalised x, the best accuracy a mouse position can
    // give.
    const double pixel = 1.0 / view->xSize();

    // A double click on the curve halfway adds a point there.
    QTest::mouseDClick(dialog->view(), Qt::LeftButton, Qt::NoModifier, at(0.5, model->getCurseY(0.5)));
    ASSERT_EQ(powerPoints().size(), 3);
    EXPECT_NEAR(powerPoints()[1].x(), 0.5, pixel);
    // Compared with the curve at the point's stored x, not at 0.5, because the click may have been
    // rounded to a neighbouring pixel.
    EXPECT_NEAR(powerPoints()[1].y(), model->getCurseY(powerPoints()[1].x()), 1e-9);
    // The new point sits between the two old ones and becomes the current one.
    EXPECT_EQ(model->currentIndex(), 1);

    // Dragged inside the box of its neighbours, the point follows the mouse.
    drag(at(powerPoints()[1].x(), powerPoints()[1].y()), at(0.6, 0.7));
    EXPECT_NEAR(powerPoints()[1].x(), 0.6, pixel);
    EXPECT_NEAR(powerPoints()[1].y(), 0.7, 1.0 / view->ySize());
    // Past its right neighbour it stops just short of it in both directions.
    drag(at(powerPoints()[1].x(), powerPoints()[1].y()), at(0.95, 0.97));
    // The neighbour is at 0.8 and the point stops 0.002 before it, at 0.798. The limit, not the
    // mouse, decides the value, so the tolerance can be tight.
    EXPECT_NEAR(powerPoints()[1].x(), 0.798, 1e-9);
    EXPECT_NEAR(powerPoints()[1].y(), 0.798, 1e-9);
    EXPECT_EQ(powerPoints().size(), 3);
    // The neighbour is neither pushed along nor swapped with the dragged point.
    EXPECT_EQ(powerPoints()[2], QPointF(0.8, 0.8));

    // Over the curve the tool tip gives its value there.
    QTest::mouseMove(dialog->view(), at(0.3, model->getCurseY(0.3)));
    QObject *tip = area->findChild<QObject *>(QStringLiteral("curseTip"));
    ASSERT_TRUE(tip);
    ASSERT_TRUE(QTest::qWaitFor([tip] { return tip->property("visible").toBool(); }, kHangBoundMs));
    // The expected text starts from the mouse position the view itself recorded, since the rounded
    // pixel is not exactly 0.3. The second number is the curve's value at that x, not the height
    // of the mouse.
    const QPointF mouse = view->screenToWorld(view->currentMousePos());
    EXPECT_EQ(tip->property("text").toString(), QStringLiteral("(%1,%2)")
                                                    .arg(model->getXValueString(mouse.x()),
                                                         model->getYValueString(model->getCurseY(mouse.x()))));
    EXPECT_TRUE(tip->property("text").toString().endsWith(QStringLiteral("%)")));
}

// The model shows one curve at a time, and its row count tells which one: the edited power curve
// has three points, the others two.
TEST_F(LayerCurvePage, KindAndLayerSwitchKeepEachCurvesEdits)
{
    model->actBtnAdd();
    ASSERT_EQ(powerPoints().size(), 3);
    dialog->click(QStringLiteral("curseFreq"));
    EXPECT_TRUE(curves->freqOrPower());
    EXPECT_EQ(model->rowCount(), 2) << "the frequency curve of the layer";
    // Clearing acts on the curve on show, here the frequency; the power curve must keep its three
    // points.
    model->actClear();
    EXPECT_EQ(powerPoints().size(), 3);
    dialog->click(QStringLiteral("cursePower"));
    EXPECT_EQ(model->rowCount(), 3);

    // Another layer's tab shows that layer's curve; the global tab leaves it.
    item("layerTabs")->setProperty("currentIndex", 5);
    EXPECT_EQ(curves->layerIndex(), 5);
    EXPECT_EQ(item("curseLayer")->property("text").toString(), QStringLiteral("图层5"));
    item("layerTabs")->setProperty("currentIndex", 0);
    // The global tab has no curve of its own, so the curve manager stays on layer 5 until another
    // layer tab is chosen.
    EXPECT_EQ(curves->layerIndex(), 5);
    item("layerTabs")->setProperty("currentIndex", 3);
    EXPECT_EQ(model->rowCount(), 3);
}

// Saves an edited curve, clears it and reads it back, then offers a file of the wrong shape.
TEST_F(LayerCurvePage, OneLayerCurveFileRoundTrip)
{
    VarnokTest::ScriptedDialogs dialogs;
    model->actBtnAdd();
    const QList<QPointF> edited = powerPoints();
    ASSERT_EQ(edited.size(), 3);
    const QString file = QDir::current().filePath(QStringLiteral("layer3.jcp"));
    // The answer is queued before the click because the file dialog is asked for while the click
    // is handled.
    dialogs.answerNextFile(file);
    dialog->click(QStringLiteral("curseSaveOneButton"));
    ASSERT_TRUE(QFile::exists(file));

    model->actClear();
    // Clearing leaves two points, so finding three again below proves that they came from the
    // file.
    EXPECT_EQ(powerPoints().size(), 2);
    dialogs.answerNextFile(file);
    dialog->click(QStringLiteral("curseLoadOneButton"));
    EXPECT_EQ(powerPoints(), edited);
    EXPECT_EQ(model->rowCount(), 3) << "the page shows what was read";

    // A file that is not one layer's curves changes nothing and says so.
    QFile other(QDir::current().filePath(QStringLiteral("other.jcp")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    // This is valid JSON but not a layer's curves, so the refusal has to come from checking the
    // content.
    other.write("[1, 2]");
    other.close();
    dialogs.answerNextFile(other.fileName());
    dialog->click(QStringLiteral("curseLoadOneButton"));
    EXPECT_EQ(powerPoints(), edited);
    // The list must not be empty before last() is called. Only the last message counts, as the
    // earlier save and load share this recorder.
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_EQ(dialogs.messages().last().text, QStringLiteral("格式错误,解析失败 "));
}

// Checking the root is enough: in Qt Quick a disabled item disables the items inside it as well.
TEST_F(LayerDialog, ControlsFollowCtrlEnable)
{
    EXPECT_TRUE(dialog->root()->isEnabled());
    layers->setCtrlEnable(false);
    EXPECT_FALSE(dialog->root()->isEnabled());
}

// The per-layer order list of the one-axis flying direction only, and the
// flying group stored silently with the layers in mixed cutting.
TEST_F(LayerDialog, FlyingOrderListAndMixedCutSave)
{
    // A choice counts as shown when it exists and its parent is visible. Visibility includes the
    // ancestors, so tab 1 has to be the current one.
    auto shown = [&](const char *key) {
        QQuickItem *choice = item(QStringLiteral("choice_1_") + QLatin1String(key));
        return choice && choice->parentItem()->isVisible();
    };
    item("layerTabs")->setProperty("currentIndex", 1);
    VarnokTest::ScriptedDialogs dialogs;
    for (bool xFirst : {false, true}) {
        CFlyCutParaManager::instance()->setBlockMoveOrderXOrYPrior(xFirst);
        Fly2DCutPara::instance()->setIsSave(false);
        Fly2DCutPara::instance()->save();
        EXPECT_EQ(shown("flyScanOrderX"), xFirst);
        EXPECT_EQ(shown("flyScanOrderY"), !xFirst);
    }

    CGlobalParameter::instance()->setMixCut(true);
    CFly2DCutParaManager::instance()->setFillLength(3.25);
    Fly2DCutPara::instance()->setIsSave(true);
    // The saves in the loop above may have raised boxes of their own, so only the increase is
    // compared.
    const int boxes = dialogs.messages().size();
    dialog->click("layerSaveButton");
    // Switched off before the assertions, because a failing ASSERT leaves the test at once and
    // mixed cutting would stay on for later tests.
    CGlobalParameter::instance()->setMixCut(false);
    ASSERT_EQ(dialogs.messages().size(), boxes + 1) << "the layers' box only";
    EXPECT_EQ(dialogs.messages().last().text, QStringLiteral("保存成功"));
    EXPECT_EQ(Fly2DCutPara::instance()->fillLength(), 3.25);
    EXPECT_FALSE(Fly2DCutPara::instance()->isSave());
    // Reads the stored table rather than the object. A missing key gives 0 here, which fails the
    // comparison without a crash.
    EXPECT_EQ(ParamTest::storedTable(QStringLiteral("VarnokFlyCutParaData"))
                  .value(QStringLiteral("fly2DCutParameter")).toObject().value(QStringLiteral("fillLength")).toDouble(),
              3.25);
}

// "生成数据" and "撤销数据" of mixed cutting.
class LayerDialogData : public LayerDialog
{
protected:
    void SetUp() override
    {
        LayerDialog::SetUp();
        KDocumentManager::instance()->clearEntities();
        KDocumentManager::instance()->addEntity(KEntityHandle(new KEntityCircle(10, 10, 1, 0, false)));
        // Emptied after the circle is added, so index 0 means the state with just that circle.
        KDocumentManager::instance()->currentDocument()->undoStack()->clear();
        KDrawingView::instance()->setEntitiesCount(1);
        KActionDispatch::instance()->setCurrentOperation(QString());
        CGlobalParameter::instance()->setNoAllProcess(true);
        CGlobalParameter::instance()->setMixCut(true);
        CDataModelManger::instance()->setDataReadySucceed(false);
        // The buttons shown with mixed cutting take their places beside "保存".
        ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                // Compares the right edge of the undo button with the left edge of the save
                // button. Until the layout has settled, a click could land on the wrong place.
                QQuickItem *undo = item("undoDataButton");
                return undo->mapToScene(QPointF(undo->width(), 0)).x()
                    <= item("layerSaveButton")->mapToScene(QPointF()).x();
            },
            5000));
    }
    // Puts the shared objects back, so that later tests find no mixed cutting, no running
    // preparation, no operation and an empty document.
    void TearDown() override
    {
        CGlobalParameter::instance()->setMixCut(false);
        CGlobalParameter::instance()->setNoAllProcess(false);
        CDataModelManger::instance()->setDataReadyed(true);
        CDataModelManger::instance()->setDataReadySucceed(false);
        KActionDispatch::instance()->setCurrentOperation(QString());
        KDocumentManager::instance()->currentDocument()->undoStack()->clear();
        KDocumentManager::instance()->clearEntities();
        KDrawingView::instance()->setEntitiesCount(0);
    }
    static QStringList texts(const VarnokTest::ScriptedDialogs &dialogs)
    {
        QStringList out;
        for (const auto &m : dialogs.messages())
            out << m.text;
        return out;
    }
};

TEST_F(LayerDialogData, ButtonsShowWithMixedCuttingAndWaitForARunningPreparation)
{
    QQuickItem *prepare = item("prepareDataButton");
    QQuickItem *undo = item("undoDataButton");
    EXPECT_TRUE(prepare->isVisible());
    EXPECT_TRUE(undo->isVisible());
    EXPECT_TRUE(prepare->isEnabled());
    // False stands for a preparation in progress, true for none; dataReady is a separate flag for
    // its success.
    CDataModelManger::instance()->setDataReadyed(false);
    EXPECT_FALSE(prepare->isEnabled()) << "a preparation runs";
    CDataModelManger::instance()->setDataReadyed(true);
    CGlobalParameter::instance()->setMixCut(false);
    EXPECT_FALSE(prepare->isVisible());
    EXPECT_FALSE(undo->isVisible());
}

TEST_F(LayerDialogData, PrepareSavesTheSettingsFirstAndNotAfterAFailedLayerCheck)
{
    item("layerTabs")->setProperty("currentIndex", 2);
    dialog->type("field_2_markSpeed", "900");
    // Two more groups are edited in their managers and marked for saving, so the button has three
    // groups to save, not just the layers.
    CFly2DCutParaManager::instance()->setFillLength(4.75);
    CUserParaManager::instance()->setBlockWidth(44);
    Fly2DCutPara::instance()->setIsSave(true);
    CUserParaConfig::instance()->setIsSave(true);
    // What the preparation finds saved when it starts.
    QList<bool> savedAtStart;
    // The connection ends with this local object, so the lambda and the locals it refers to are
    // not used after the test.
    QObject context;
    QObject::connect(CDataModelManger::instance(), &CDataModelManger::dataReadyedChanged, &context, [&] {
        // The signal comes at the start and at the end of a preparation; only the start is
        // sampled. Exactly three entries therefore also mean that it started once.
        if (!CDataModelManger::instance()->dataReadyed())
            savedAtStart << (layers->markSpeed().at(2) == 900) << (Fly2DCutPara::instance()->fillLength() == 4.75)
                         << (CUserParaConfig::instance()->blockWidth() == 44);
    });
    VarnokTest::ScriptedDialogs dialogs;
    dialog->click("prepareDataButton");
    EXPECT_EQ(savedAtStart, (QList<bool>{true, true, true}));
    EXPECT_EQ(texts(dialogs), QStringList{"生成数据成功"}) << "the saves are silent";
    EXPECT_TRUE(CDataModelManger::instance()->dataReady());

    // A layer value that fails the check: no preparation.
    QList<int> repeat = manager->repeatCnt();
    // Layer 3 is wrong while tab 2 is open, so the check has to cover layers that are not on show.
    repeat[3] = 0;
    manager->setRepeatCnt(repeat);
    CDataModelManger::instance()->setDataReadySucceed(false);
    savedAtStart.clear();
    VarnokTest::ScriptedDialogs refused;
    dialog->click("prepareDataButton");
    EXPECT_TRUE(savedAtStart.isEmpty());
    ASSERT_EQ(refused.messages().size(), 1);
    EXPECT_TRUE(refused.messages().first().text.contains(QStringLiteral("重复切割次数"))) << texts(refused).join('|').toStdString();
    EXPECT_FALSE(CDataModelManger::instance()->dataReady());
    // A valid count again, as the manager outlives the test.
    repeat[3] = 1;
    manager->setRepeatCnt(repeat);
}

TEST_F(LayerDialogData, PrepareIsRefusedWhileBlocksAreSortedByHand)
{
    KActionDispatch::instance()->setCurrentOperation(QStringLiteral("manualSort"));
    // No change of this flag means that the preparation was refused before it started, not broken
    // off.
    QSignalSpy readyed(CDataModelManger::instance(), &CDataModelManger::dataReadyedChanged);
    VarnokTest::ScriptedDialogs dialogs;
    dialog->click("prepareDataButton");
    EXPECT_EQ(texts(dialogs), QStringList{"手动块排序模式下不能生成数据，请先结束排序！"});
    EXPECT_EQ(readyed.count(), 0);
    EXPECT_FALSE(CDataModelManger::instance()->dataReady());
}

TEST_F(LayerDialogData, UndoDataTakesTheSplitStepBackAndTheReadyFlag)
{
    QUndoStack *stack = KDocumentManager::instance()->currentDocument()->undoStack();
    // The handle keeps the circle alive after the undo, so it can still be looked up in the
    // document.
    KEntityHandle frame(new KEntityCircle(50, 50, 20, 0, false));
    frame->setLayer(CGlobalParameter::instance()->blockLayer);
    // The command is pushed between beginStep and endStep so that it belongs to the split step,
    // which the button takes back as a whole.
    KSplitStepCommand::beginStep(stack, QStringLiteral("编辑"));
    KActionDispatch::instance()->push(new KModifyEntityCommand({}, {frame}, QStringLiteral("编辑")));
    KSplitStepCommand::endStep(stack);
    CDataModelManger::instance()->setDataReadySucceed(true);

    VarnokTest::ScriptedDialogs dialogs;
    dialog->click("undoDataButton");

    EXPECT_EQ(stack->index(), 0) << "the split step was undone";
    EXPECT_FALSE(KDocumentManager::instance()->allEntities().contains(frame));
    EXPECT_FALSE(CDataModelManger::instance()->dataReady());
}

// The dispatcher's frame: its properties, reset, the layer switches and
// counts, the soft limits sent to the card, the small slots and its QML face.

#include "documents/EntityCodec.h"
#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "entities/KEntityCustom.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityLine.h"
#include "settings/KDeviceConfig.h"
#include "settings/KLayerDefaults.h"

#include "tests/support/VarnokTest.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSettings>
#include <QSignalSpy>
#include <QThread>
#include <clocale>
#include <gtest/gtest.h>
#include <memory>

namespace {

KDocumentManager *manager()
{
    // Each call asks for the instance again, so no test keeps a pointer to it across the steps it
    // checks.
    return KDocumentManager::instance();
}

// The layer is set before the line joins the current document. The returned handle refers to the
// same entity the document holds, so a flag set or read through it later, such as Selected, is the
// one the dispatcher works on.
KEntityHandle addLine(double x1, double y1, double x2, double y2, int layer = 1)
{
    KEntityHandle e(new KEntityLine(x1, y1, x2, y2));
    e->setLayer(layer);
    manager()->addEntity(e);
    return e;
}

// Records the order of the canvas's and the dispatcher's signals.
class SignalLog : public QObject
{
public:
    // All connections name this as their context object. The view comes from instance() and can
    // outlive a log, so its connections must end with the log, or a later signal would append to a
    // destroyed list.
    explicit SignalLog(KActionDispatch &dispatch)
    {
        KDrawingView *view = KDrawingView::instance();
        connect(view, &KDrawingView::notifyUpdate, this, [this] { events << "update"; });
        // The text is kept after the prefix, so a test checks the message and its place in the
        // order at once: "取消" is logged as "info:取消".
        connect(view, &KDrawingView::notifyDrawInfo, this, [this](const QString &t) { events << "info:" + t; });
        connect(view, &KDrawingView::dragXChanged, this, [this] { events << "dragX"; });
        connect(view, &KDrawingView::dragYChanged, this, [this] { events << "dragY"; });
        connect(&dispatch, &KActionDispatch::notifyReset, this, [this] { events << "reset"; });
        connect(&dispatch, &KActionDispatch::currentOperationChanged, this, [this] { events << "operation"; });
    }
    // Public so that a test can clear the entries its own preparation caused, such as the
    // "operation" from setCurrentOperation, before the call it wants to check.
    QStringList events;
};

// Reads the whole file again on each call. Tests that send several batches therefore skip the
// earlier lines with mid(). A file that can't be opened gives an empty list, and the CRLF after
// the last command adds no empty entry.
QStringList cmdLines()
{
    QFile file(VarnokTest::workDir() + QStringLiteral("/cmd.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

} // namespace

TEST(KActionDispatch, PropertiesStartAsGivenAndSignalOnlyChanges)
{
    KActionDispatch dispatch;
    const QMetaObject *meta = dispatch.metaObject();
    // The order counts, not just the names: it must be the declaration order of the properties,
    // because the values further down are paired with them by index.
    const QStringList expected{"currentfileName", "worldMousePosition", "currentOperation", "appVer",
                               "layerFrozen", "layerVisible", "layerColor", "drawFindEdgeAxisX_pt1",
                               "drawFindEdgeAxisX_pt2", "drawFindEdgeAxisY_pt1", "drawFindEdgeAxisY_pt2",
                               "drawFindEdgeOrginPt", "drawFindEdgeSpaceAngle", "drawCurseXPoints",
                               "drawCurseYPoints", "drawPowerPoints", "drawPowerVelocityPoints",
                               "isProcessDialogShow", "progressDialogRatio", "progressDialogTitle"};
    QStringList names;
    // propertyOffset() skips what QObject itself declares, such as objectName, so the loop sees
    // the dispatcher's own properties.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        names << p.name();
        EXPECT_TRUE(p.isWritable()) << p.name();
        // An assertion that stops the test, because the next line reads the signal's name and
        // needs a valid signal.
        ASSERT_TRUE(p.hasNotifySignal()) << p.name();
        EXPECT_EQ(QString(p.notifySignal().name()), QString(p.name()) + "Changed");
    }
    EXPECT_EQ(names, expected);

    EXPECT_EQ(dispatch.currentOperation(), QStringLiteral("select"));
    EXPECT_TRUE(dispatch.currentfileName().isEmpty());
    EXPECT_TRUE(dispatch.appVer().isEmpty());
    EXPECT_EQ(dispatch.worldMousePosition(), QPointF(0, 0));
    // Seventeen entries, 7 + 7 + 3, the same length as the visible and colour lists below.
    EXPECT_EQ(dispatch.layerFrozen(), QList<bool>() << false << false << false << false << false << false << false
                                                    << false << false << false << false << false << false << false
                                                    << false << false << false);
    ASSERT_EQ(dispatch.layerVisible().size(), 17);
    EXPECT_EQ(dispatch.layerVisible().count(true), 17);
    ASSERT_EQ(dispatch.layerColor().size(), 17);
    EXPECT_EQ(dispatch.layerColor().at(0), QColor(0xff, 0, 0));
    EXPECT_EQ(dispatch.layerColor().at(1), QColor(0, 0xff, 0));
    EXPECT_EQ(dispatch.layerColor().at(16), QColor(0xc5, 0xe1, 0xa5));
    EXPECT_EQ(dispatch.drawFindEdgeSpaceAngle(), 0.0);
    EXPECT_TRUE(dispatch.drawPowerVelocityPoints().isEmpty());
    EXPECT_FALSE(dispatch.isProcessDialogShow());
    EXPECT_EQ(dispatch.progressDialogRatio(), 0.0);
    EXPECT_TRUE(dispatch.progressDialogTitle().isEmpty());

    // Every property through the meta-object: a new value signals once, the same value not again.
    const QList<QVariant> values{"a.vkc", QPointF(1, 2), "drag", "v1", QVariant::fromValue(QList<bool>{true}),
                                 QVariant::fromValue(QList<bool>{false}),
                                 QVariant::fromValue(QList<QColor>{Qt::blue}), QPointF(1, 0), QPointF(2, 0),
                                 QPointF(3, 0), QPointF(4, 0), QPointF(5, 0), 0.5,
                                 QVariant::fromValue(QList<double>{1}), QVariant::fromValue(QList<double>{2}),
                                 QVariant::fromValue(QList<double>{3}), QVariant::fromValue(QList<double>{4}), true,
                                 0.25, "进度"};
    // The pairing by index needs equal lengths, 20 each. A value put here must also differ from
    // what the property holds at the start, or its first write would signal nothing and the count
    // below would be 0.
    ASSERT_EQ(values.size(), expected.size());
    for (int i = 0; i < values.size(); ++i) {
        const QMetaProperty p = meta->property(meta->propertyOffset() + i);
        // The signal is known only at run time, so the SIGNAL() macro can't be used. The "2" is
        // the prefix that macro puts before a signature, and QSignalSpy's string constructor
        // expects it.
        QSignalSpy changed(&dispatch, QByteArray("2") + p.notifySignal().methodSignature());
        ASSERT_TRUE(p.write(&dispatch, values.at(i))) << p.name();
        // The second write of the same value must stay silent. A setter that emits without
        // comparing would bring the count to 2.
        ASSERT_TRUE(p.write(&dispatch, values.at(i))) << p.name();
        EXPECT_EQ(changed.count(), 1) << p.name();
        if (values.at(i).userType() < QMetaType::User) // lists have no QVariant comparison
            EXPECT_EQ(p.read(&dispatch), values.at(i)) << p.name();
    }
}

TEST(KActionDispatch, ResetOnAnEmptyDocumentSignalsNothing)
{
    KActionDispatch dispatch;
    SignalLog log(dispatch);
    dispatch.reset();
    // Not even notifyReset is sent, whereas the tests below get "reset" as soon as the document
    // holds an entity.
    EXPECT_TRUE(log.events.isEmpty()) << log.events.join(',').toStdString();
}

TEST(KActionDispatch, ResetInSelectClearsSelectionAndDoneBitsOfEveryLeaf)
{
    const KEntityHandle a = addLine(0, 0, 1, 0);
    a->setFlag(KEntity::Selected);
    a->setFlag(KEntity::CutDone);
    const KEntityHandle m1(new KEntityLine(0, 5, 1, 5));
    const KEntityHandle m2(new KEntityLine(0, 6, 1, 6));
    const KEntityHandle group(new KEntityGroup({m1, m2}));
    m1->setFlag(KEntity::CutDone);
    m2->setFlag(KEntity::CutDone);
    // The bits are spread on purpose: the group carries Selected and its members carry CutDone. A
    // reset that looked at top-level entities alone would leave m1 and m2 marked as done.
    group->setFlag(KEntity::Selected);
    manager()->addEntity(group);

    KActionDispatch dispatch;
    SignalLog log(dispatch);
    dispatch.reset();
    // The repaint is requested before the reset is announced. There is no "operation" entry,
    // because the operation was already "select".
    EXPECT_EQ(log.events, (QStringList{"update", "reset"}));
    for (const KEntityHandle &e : {a, group, m1, m2}) {
        EXPECT_FALSE(e->isSelected());
        EXPECT_FALSE(e->testFlag(KEntity::CutDone));
    }
    EXPECT_EQ(dispatch.currentOperation(), QStringLiteral("select"));
}

TEST(KActionDispatch, ResetOfOtherOperations)
{
    const KEntityHandle a = addLine(0, 0, 1, 0);
    a->setFlag(KEntity::Selected);
    KActionDispatch dispatch;
    KDrawingView *view = KDrawingView::instance();
    SignalLog log(dispatch);

    dispatch.setCurrentOperation(QStringLiteral("drawPolyline"));
    log.events.clear();
    dispatch.reset();
    // Drawing a polyline survives a reset: no change of operation and no "取消" text, just the final
    // signal.
    EXPECT_EQ(log.events, QStringList{"reset"});
    EXPECT_EQ(dispatch.currentOperation(), QStringLiteral("drawPolyline"));

    // Only the offset that was not 0 announces its change.
    view->setDragX(12);
    dispatch.setCurrentOperation(QStringLiteral("drag"));
    log.events.clear();
    dispatch.reset();
    // dragY was still 0 and so is missing. The offset goes back first, then the operation becomes
    // "select", then the text appears, and notifyReset comes last, when the state is already
    // settled.
    EXPECT_EQ(log.events, (QStringList{"dragX", "operation", "info:取消", "reset"}));
    EXPECT_EQ(view->dragX(), 0.0);
    EXPECT_EQ(view->dragY(), 0.0);
    EXPECT_EQ(dispatch.currentOperation(), QStringLiteral("select"));
    EXPECT_TRUE(a->isSelected()) << "only select clears the selection";

    dispatch.setCurrentOperation(QStringLiteral("measure"));
    log.events.clear();
    dispatch.reset();
    // The same way out as from "drag", but both offsets are 0 by now, so no drag entry comes
    // first.
    EXPECT_EQ(log.events, (QStringList{"operation", "info:取消", "reset"}));
}

TEST(KActionDispatch, LayerSwitchesWriteTheEntityTablesOnlyWithADrawing)
{
    KActionDispatch dispatch;
    QSignalSpy updates(KDrawingView::instance(), &KDrawingView::notifyUpdate);
    QSignalSpy frozenProperty(&dispatch, &KActionDispatch::layerFrozenChanged);
    dispatch.setLayerVisible(3, false);
    dispatch.setLayerFrozen(3, true);
    // With no entity in the document the two calls above leave the shared tables at their starting
    // values and request no repaint.
    EXPECT_TRUE(layerVisibleFlags.at(3));
    EXPECT_FALSE(layerFrozenFlags.at(3));
    EXPECT_EQ(updates.count(), 0);

    // This line makes the document non-empty, which is what lets the same setLayerFrozen call take
    // effect now. Its layer is the one being frozen, so the selectability check below depends on
    // it.
    const KEntityHandle e = addLine(0, 0, 1, 0, 3);
    e->setFlag(KEntity::Selected);
    dispatch.setLayerFrozen(3, true);
    EXPECT_TRUE(layerFrozenFlags.at(3));
    EXPECT_EQ(updates.count(), 1);
    EXPECT_EQ(frozenProperty.count(), 0);
    EXPECT_EQ(dispatch.layerFrozen().at(3), false) << "the user interface's list is separate";
    EXPECT_FALSE(isEntitySelectable(*e));

    // 19 is the last valid index: the entity tables have 20 entries, more than the 17 in the
    // dispatcher's property lists.
    dispatch.setLayerVisible(19, false);
    EXPECT_FALSE(layerVisibleFlags.at(19));
    EXPECT_EQ(updates.count(), 2);
    // The indices just outside 0..19 must be ignored: the table doesn't grow and no repaint is
    // requested, so the count stays at 2.
    for (int bad : {20, -1}) {
        dispatch.setLayerFrozen(bad, true);
        dispatch.setLayerVisible(bad, false);
    }
    EXPECT_EQ(layerFrozenFlags.size(), 20);
    EXPECT_EQ(updates.count(), 2);
}

TEST(KActionDispatch, CountByLayerIndex)
{
    KActionDispatch dispatch;
    QList<int> empty;
    for (int i = 0; i < 17; ++i)
        empty << (i == 1 ? 1 : 0);
    // An empty document still reports 1 for layer 1 and 0 for the other sixteen.
    EXPECT_EQ(dispatch.countByLayerIndex(), empty);

    addLine(0, 0, 1, 0, 0);
    addLine(0, 1, 1, 1, 0);
    QList<int> counts = dispatch.countByLayerIndex();
    ASSERT_EQ(counts.size(), 17);
    EXPECT_EQ(counts.at(0), 2);
    EXPECT_EQ(counts.at(1), 1) << "layer 1 shows when everything lies on layer 0";

    QList<KEntityHandle> members;
    for (int i = 0; i < 3; ++i) {
        members << KEntityHandle(new KEntityLine(i, 5, i, 6));
        members.last()->setLayer(5);
    }
    // The group counts through its members, so layer 5 gets 3 and not 1.
    manager()->addEntity(KEntityHandle(new KEntityGroup(members)));
    addLine(0, 9, 1, 9, 25);
    counts = dispatch.countByLayerIndex();
    EXPECT_EQ(counts.at(0), 2);
    // The extra 1 for layer 1 goes away once a leaf lies on a layer other than 0, as the three
    // members on layer 5 do.
    EXPECT_EQ(counts.at(1), 0);
    EXPECT_EQ(counts.at(5), 3);
    int total = 0;
    for (int c : counts)
        total += c;
    // Six leaves exist: 2 on layer 0, 3 on layer 5 and 1 on layer 25. The last has no place in the
    // 17 counts, which leaves 5.
    EXPECT_EQ(total, 5) << "the leaf on layer 25 is not counted";
}

TEST(KActionDispatch, SelectedBoxIgnoresCustomEntities)
{
    KActionDispatch dispatch;
    const KEntityHandle a = addLine(1, 2, 5, 3);
    EXPECT_EQ(dispatch.getSelectedBox(), QRectF(0, 0, 0, 0));
    const KEntityHandle custom(new KEntityCustom(100, 100));
    custom->setFlag(KEntity::Selected);
    manager()->addEntity(custom);
    // The custom entity is the sole selected one here, and the result is the same empty box as
    // with no selection.
    EXPECT_EQ(dispatch.getSelectedBox(), QRectF(0, 0, 0, 0));
    a->setFlag(KEntity::Selected);
    const QRectF box = dispatch.getSelectedBox();
    EXPECT_NEAR(box.left(), 1, 1e-9);
    // top() holds the smaller y, 2, and bottom() the larger, 3, as QRectF orders them, although y
    // grows upwards in the drawing.
    EXPECT_NEAR(box.top(), 2, 1e-9);
    EXPECT_NEAR(box.right(), 5, 1e-9);
    EXPECT_NEAR(box.bottom(), 3, 1e-9);
}

TEST(KActionDispatch, SoftLimitsReachTheCardInTheCLocale)
{
    // German number format writes a decimal comma. If the commands followed the process locale,
    // they would read "-1210000,000000" and the comparisons below would fail.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not generated (tools/install-deps makes it)";
    KDeviceConfig *config = KDeviceConfig::instance();
    config->countPerUnitSetAt(1, -1000);
    config->countPerUnitSetAt(2, 1000);
    config->setCutRangeLeft(10);
    config->setCutRangeRight(1210);
    config->setCutRangeTop(800);
    config->setCutRangeBottom(20);
    KActionDispatch dispatch;
    dispatch.setSoftLimit(true);
    // Each limit is a cut range edge times the counts per unit of its axis, the smaller product
    // first. X with -1000: right 1210 gives -1210000 and left 10 gives -10000, so right comes
    // first. Y with 1000: bottom 20 gives 20000 and top 800 gives 800000.
    EXPECT_EQ(cmdLines(), (QStringList{"I113=-1210000.000000", "I114=-10000.000000", "I213=20000.000000",
                                       "I214=800000.000000"}));
    dispatch.setSoftLimit(false);
    // Switching off appends four more lines after the first four, each setting its limit to a
    // plain 0.
    EXPECT_EQ(cmdLines().mid(4), (QStringList{"I113=0", "I114=0", "I213=0", "I214=0"}));

    // Positive X and negative Y counts: the edges of the other axis swap.
    config->countPerUnitSetAt(1, 500);
    config->countPerUnitSetAt(2, -2);
    dispatch.setSoftLimit(true);
    // X with 500: left 10 gives 5000, right 1210 gives 605000. Y with -2: top 800 gives -1600, the
    // smaller value, so it now comes before bottom 20 with -40.
    EXPECT_EQ(cmdLines().mid(8), (QStringList{"I113=5000.000000", "I114=605000.000000", "I213=-1600.000000",
                                              "I214=-40.000000"}));
    // The locale belongs to the whole process, so it must be put back for the tests that run
    // later. The checks above are EXPECTs, which let a failing test still get here.
    std::setlocale(LC_NUMERIC, "C");
}

TEST(KActionDispatch, EnsureToCloseAsksYesOrNo)
{
    VarnokTest::ScriptedDialogs dialogs;
    KActionDispatch dispatch;
    // The answer is scripted before the call, because ensureToClose() returns the user's choice
    // directly.
    dialogs.answerNextMessage(QMessageBox::Yes);
    EXPECT_TRUE(dispatch.ensureToClose());
    dialogs.answerNextMessage(QMessageBox::No);
    EXPECT_FALSE(dispatch.ensureToClose());
    EXPECT_FALSE(dispatch.ensureToClose()) << "unscripted: the default No";
    const QList<KInteraction::MessageRequest> asked = dialogs.messages();
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked.at(0).text, QStringLiteral("要关闭程序吗 "));
    EXPECT_TRUE(asked.at(0).title.isEmpty());
    EXPECT_EQ(asked.at(0).buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(asked.at(0).defaultButton, QMessageBox::No);
}

TEST(KActionDispatch, HeightControllerDisplayStartsOnce)
{
    const QString script = VarnokTest::rootDir() + QStringLiteral("/chc display/show");
    QDir().mkpath(QFileInfo(script).absolutePath());
    {
        // The file lives in its own block so that it is flushed and closed before the script runs;
        // Linux refuses to execute a file that is still open for writing.
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // exec replaces the shell with sleep, so the process id stays the same, and 30 seconds
        // outlast the checks below.
        file.write("#!/bin/sh\nexec sleep 30\n");
    }
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Checked before the setting is written: without one, the default program is used.
    EXPECT_EQ(KActionDispatch::heightControllerProgram(), KActionDispatch::heightControllerProgramDefault());
    EXPECT_TRUE(KActionDispatch::heightControllerProgramDefault().startsWith(qEnvironmentVariable("VARNOK_APP_DIR")));
    // The temporary QSettings is destroyed at the end of the statement, which writes the value out
    // before the dispatcher looks for it.
    QSettings(QStringLiteral("Brontix"), QStringLiteral("Varnok"))
        .setValue(KActionDispatch::heightControllerProgramKey(), script);

    KActionDispatch dispatch;
    dispatch.openCHCProcess();
    const QProcess &process = dispatch.heightControllerProcess();
    // waitForStarted() isn't const, while the accessor hands out a const reference.
    ASSERT_TRUE(const_cast<QProcess &>(process).waitForStarted(5000)) << process.errorString().toStdString();
    const qint64 pid = process.processId();
    EXPECT_EQ(process.program(), script) << "the path with its space is one program, no shell";
    EXPECT_TRUE(process.openMode() & QIODevice::ReadWrite);
    dispatch.openCHCProcess();
    EXPECT_EQ(process.state(), QProcess::Running);
    // The same process id shows that the second call neither restarted nor replaced the running
    // program.
    EXPECT_EQ(process.processId(), pid);
}

TEST(KActionDispatch, PrintDataLogsEachSelectedEntityAsJson)
{
    const KEntityHandle a = addLine(0, 0, 3, 4);
    addLine(10, 0, 11, 1);
    const KEntityHandle c = addLine(20, 0, 21, 1, 4);
    a->setFlag(KEntity::Selected);
    c->setFlag(KEntity::Selected);
    KActionDispatch dispatch;
    VarnokTest::MessageCapture capture;
    dispatch.printData();
    QList<QJsonObject> printed;
    for (const VarnokTest::LoggedMessage &m : capture.messages()) {
        const QJsonDocument json = QJsonDocument::fromJson(m.text.toUtf8());
        // Other log output may be captured too, so only info messages that parse as a JSON object
        // count as printed entities.
        if (m.type == QtInfoMsg && json.isObject())
            printed << json.object();
    }
    QList<QJsonObject> expected;
    // Built in the order of selectedEntities(), so the comparison checks the order of the log as
    // well as its content.
    for (const KEntityHandle &e : manager()->selectedEntities())
        expected << entityToJson(e);
    // Without this, two empty lists would compare equal and the test would pass with nothing
    // printed.
    ASSERT_EQ(expected.size(), 2);
    EXPECT_EQ(printed, expected);
}

TEST(KActionDispatch, EntitiesFromAWorkerThreadArriveOnTheGuiThreadWithoutUndoStep)
{
    KActionDispatch dispatch;
    dispatch.init();
    QUndoStack *stack = manager()->currentDocument()->undoStack();
    std::unique_ptr<QThread> worker(QThread::create([&dispatch] {
        emit dispatch.notifyAddEntity(new KEntityLine(0, 0, 7, 7));
    }));
    worker->start();
    // wait() blocks this thread without running its event loop, so a queued call can't have been
    // delivered before the next check.
    ASSERT_TRUE(worker->wait(kHangBoundMs));
    EXPECT_TRUE(manager()->allEntities().isEmpty()) << "queued, not run on the worker";
    // Delivers the queued call here, on the thread that owns the document.
    QCoreApplication::processEvents();
    const QList<KEntityHandle> entities = manager()->allEntities();
    ASSERT_EQ(entities.size(), 1);
    EXPECT_EQ(entities.at(0)->params(), (QList<double>{0, 0, 7, 7}));
    EXPECT_EQ(stack->count(), 0);
    // A second init connects nothing twice.
    dispatch.init();
    emit dispatch.notifyAddEntity(new KEntityLine(1, 1, 2, 2));
    QCoreApplication::processEvents();
    // One entity from the worker and one from this thread. If init() had connected a second time,
    // the last signal would have been handled twice.
    EXPECT_EQ(manager()->topLevelCount(), 2);
}

TEST(KActionDispatch, QmlBindsToTheDispatcher)
{
    addLine(0, 0, 1, 0);
    // Declared before the engine, so it is destroyed after the engine and the QML object whose
    // bindings read it.
    KActionDispatch dispatch;
    QQmlEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("actionDispatch"), &dispatch);
    QQmlComponent component(&engine);
    component.setData("import QtQuick 2.15\n"
                      "Text {\n"
                      "  text: actionDispatch.currentOperation\n"
                      "  property color layerOne: actionDispatch.layerColor[1]\n"
                      "  function selectEverything() { actionDispatch.selectAll() }\n"
                      "}\n",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    EXPECT_EQ(root->property("text").toString(), QStringLiteral("select"));
    EXPECT_EQ(root->property("layerOne").value<QColor>(), QColor(0, 0xff, 0));
    dispatch.setCurrentOperation(QStringLiteral("drawLine"));
    // No code sets the text: the binding is evaluated again because the setter emitted
    // currentOperationChanged.
    EXPECT_EQ(root->property("text").toString(), QStringLiteral("drawLine"));
    dispatch.reset();
    // Unlike "drawPolyline", "drawLine" goes back to "select" on a reset, and the binding follows
    // that too.
    EXPECT_EQ(root->property("text").toString(), QStringLiteral("select"));

    // The function exists only in the QML object, so it is called by name; it reaches the
    // dispatcher's selectAll(), which selects the line added at the start.
    QMetaObject::invokeMethod(root.get(), "selectEverything");
    EXPECT_EQ(manager()->selectedEntities().size(), 1);
}

// The "阵列加工" dialog with its grid, over the array process of the fixture.

#include "tests/process/ArrayProcessFixture.h"
#include "tests/app/ServicePassword.h"
#include "tests/machineparams/DialogTestSupport.h"

#include "app/KMessageBox.h"
#include "app/uiStyle.h"
#include "common/ProgramFolder.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// Drives the array dialog as a user would: loads its QML in a real window, clicks items found by
// name, then checks both the array process object and the colours and texts on screen. Each test
// starts from a 3 by 2 array with the window open and the password not yet entered; tests that
// edit the counts call unlock() first. The window and the tests share the same process objects
// through context properties, so a change made on either side can be checked on the other.
class ArrayDialog : public ArrayProcessFixture
{
protected:
    void SetUp() override
    {
        ArrayProcessFixture::SetUp();
        ASSERT_TRUE(VarnokTest::writeServicePassword());
        layOut(3, 2, 5, 3);

        // The backend has to be chosen before the first Quick window is created. The context
        // properties must also be in place before create(), because the QML bindings are evaluated
        // there.
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
        QQmlContext *context = engine.rootContext();
        context->setContextProperty(QStringLiteral("arrayProcess"), &array);
        context->setContextProperty(QStringLiteral("processAction"), process);
        context->setContextProperty(QStringLiteral("messageBox"), KMessageBox::instance());
        context->setContextProperty(QStringLiteral("uiStyle"), &style);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/ArrayProcess.qml")));
        // The cast gives null both when loading fails and when the root object is not a window;
        // the assertion then prints the component's errors.
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        QMetaObject::invokeMethod(window.get(), "openWindow");
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        // The window goes first, while the process objects its bindings refer to are still set up.
        window.reset();
        ArrayProcessFixture::TearDown();
    }

    QQuickItem *item(const QString &name) const
    {
        // A missing item fails the test but does not stop it, so null reaches the caller; click()
        // checks for that itself.
        QQuickItem *found = ParamTest::DialogView::find(window->contentItem(), name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    void click(const QString &name)
    {
        QQuickItem *target = item(name);
        ASSERT_NE(target, nullptr);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    // Writes the property directly without key events, so text gets in even while a field is
    // read-only.
    void setText(const QString &field, const QString &text) { item(field)->setProperty("text", text); }
    QColor cellColor(int index) const
    {
        return item(QStringLiteral("cell_%1").arg(index))->property("color").value<QColor>();
    }
    void unlock()
    {
        click(QStringLiteral("passwordButton"));
        // Uses find() rather than item(), since a field that has not appeared yet would otherwise
        // record a failure on every poll.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QQuickItem *field = ParamTest::DialogView::find(window->contentItem(), "passwordField");
                return field && field->isVisible();
            },
            2000));
        setText(QStringLiteral("passwordField"), QStringLiteral("kom482"));
        click(QStringLiteral("passwordOkButton"));
    }

    // Members are destroyed in reverse order: the window before its engine, and the engine before
    // the style its context points to.
    uiStyle style;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    const QColor magenta{255, 0, 255};
    const QColor green{0, 192, 0};
    const QColor blue{0, 0, 255};
};

TEST_F(ArrayDialog, OpeningAndHidingSwitchArrayModeAndTheMainButtons)
{
    EXPECT_TRUE(process->arrayProcessMode());
    EXPECT_FALSE(array.enableMainBtnCtrl());
    // Labels read (column,row) with row 1 at the bottom, so 3 by 2 puts (3,2) at the top right.
    EXPECT_EQ(item("cornerBottomLeft")->property("text").toString(), QStringLiteral("(1,1)"));
    EXPECT_EQ(item("cornerBottomRight")->property("text").toString(), QStringLiteral("(3,1)"));
    EXPECT_EQ(item("cornerTopLeft")->property("text").toString(), QStringLiteral("(1,2)"));
    EXPECT_EQ(item("cornerTopRight")->property("text").toString(), QStringLiteral("(3,2)"));

    unlock();
    EXPECT_TRUE(array.enableBtnCtrl());
    // Hiding turns processed cells back to "array" (here indexes 0 and 5) but keeps the "notArray"
    // choice at index 1.
    array.setArrayState({QStringLiteral("processArray"), QStringLiteral("notArray"), QStringLiteral("array"),
                         QStringLiteral("array"), QStringLiteral("array"), QStringLiteral("processArray")});
    window->hide();
    EXPECT_FALSE(process->arrayProcessMode());
    EXPECT_FALSE(array.enableBtnCtrl());
    EXPECT_TRUE(array.enableMainBtnCtrl());
    EXPECT_EQ(array.arrayState(), (QStringList{"array", "notArray", "array", "array", "array", "array"}));
}

TEST_F(ArrayDialog, CountsAreEditableAfterThePasswordAndApplyTakesWholeCountsOnly)
{
    for (const char *field : {"numberXField", "numberYField", "offsetXField", "offsetYField"})
        EXPECT_TRUE(item(field)->property("readOnly").toBool()) << field;
    unlock();
    for (const char *field : {"numberXField", "numberYField", "offsetXField", "offsetYField"})
        EXPECT_FALSE(item(field)->property("readOnly").toBool()) << field;

    QSignalSpy stateSignal(&array, &CArrayProcess::arrayStateChanged);
    // 41 and 0 lie just outside 1 to 40, 2.5 is not whole, and the last two are not numbers. Each
    // must give exactly one message and leave the count at 3.
    for (const char *bad : {"41", "2.5", "0", "", "x"}) {
        SCOPED_TRACE(bad);
        const int before = dialogs.messages().size();
        setText("numberXField", QLatin1String(bad));
        setText("numberYField", "2");
        click("applyButton");
        ASSERT_EQ(dialogs.messages().size(), before + 1);
        EXPECT_EQ(dialogs.messages().last().text, QStringLiteral("请输入一个1~40之间的整数"));
        EXPECT_EQ(array.numberX(), 3);
    }
    setText("numberXField", "4");
    setText("numberYField", "2");
    setText("offsetXField", "-7.5");
    setText("offsetYField", "2");
    // A single odd entry makes the reset visible: applying 4 by 2 must replace it with eight
    // "array" cells.
    array.setArrayState({QStringLiteral("notArray")});
    // Drops whatever setArrayState() emitted, so the count below covers the apply click alone.
    stateSignal.clear();
    click("applyButton");
    EXPECT_EQ(array.numberX(), 4);
    EXPECT_EQ(array.numberY(), 2);
    EXPECT_EQ(array.offsetX(), -7.5);
    EXPECT_EQ(array.offsetY(), 2.0);
    EXPECT_EQ(array.arrayState(), QStringList({"array", "array", "array", "array", "array", "array", "array", "array"}));
    // Apply resets the cells without this signal, so the colour check that follows shows that the
    // grid refreshes regardless.
    EXPECT_EQ(stateSignal.count(), 0);
    EXPECT_EQ(cellColor(0), magenta) << "the grid shows the reset cells";
    EXPECT_EQ(item("cornerTopRight")->property("text").toString(), QStringLiteral("(4,2)"));
}

TEST_F(ArrayDialog, CellsToggleAndProcessedCellsTurnBlue)
{
    // No unlock() here: cells toggle while the count fields are still locked.
    click("cell_2");
    EXPECT_EQ(array.arrayState().at(2), QStringLiteral("notArray"));
    EXPECT_EQ(cellColor(2), green);
    click("cell_2");
    EXPECT_EQ(array.arrayState().at(2), QStringLiteral("array"));
    EXPECT_EQ(cellColor(2), magenta);

    // Emitted by hand, so the repaint is tested without a run; cell 3 shows that only the reported
    // cell changes.
    emit array.processFinish(4);
    EXPECT_EQ(cellColor(4), blue);
    EXPECT_EQ(cellColor(3), magenta);
}

TEST_F(ArrayDialog, StartRedoesProcessedCellsAndClosingWaitsForTheRun)
{
    // Five processed cells and one excluded: start must run the five again and skip index 1, hence
    // five run calls below.
    array.setArrayState({QStringLiteral("processArray"), QStringLiteral("notArray"), QStringLiteral("processArray"),
                         QStringLiteral("processArray"), QStringLiteral("processArray"), QStringLiteral("processArray")});
    script = {Cell{400}};
    click("startButton");
    EXPECT_FALSE(array.startBtn());
    EXPECT_TRUE(item("stopButton")->isEnabled());
    EXPECT_FALSE(item("startButton")->isEnabled());

    // The run must still be going at this point, or the close would be accepted.
    window->close();
    EXPECT_TRUE(window->isVisible()) << "closing is refused during a run";
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_EQ(dialogs.messages().last().text, QStringLiteral("正在加工，不能退出！"));

    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(runCalls(), 5);
    // Lets pending events reach the grid before its colours are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(cellColor(0), blue);
    EXPECT_EQ(cellColor(1), green);
    window->close();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(ArrayDialog, SaveOnlyShowsItsMessage)
{
    click("saveButton");
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().first().text, QStringLiteral("保存成功"));
    EXPECT_EQ(dialogs.messages().first().timeoutMs, 800);
    EXPECT_EQ(item("processTimesField")->property("text").toString(), QStringLiteral("00:00:00"));
}

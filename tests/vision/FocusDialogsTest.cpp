// The three focus dialogs offscreen with their back-ends: each loads without
// a warning, is of a fixed size and names every control; hiding the laser
// focus stops its run and showing it clears the list; hiding the camera
// focus sets its bar back; each "相机" asks for the vision dialog.

#include "FocusTestKit.h"

#include "machineparams/CameraSettingParameter.h"
#include "tests/machineparams/DialogTestSupport.h"
#include "vision/CAutoFocus.h"
#include "vision/CSharpnessAutoFocus.h"
#include "vision/CutHeadFocusDebug.h"

#include <QQmlEngine>
#include <QSignalSpy>
#include <QStringListModel>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Controls without an objectName, by their class; the parts of a control
// are not looked into.
QStringList unnamedControls(QQuickItem *item)
{
    bool control = false;
    for (const char *type : {"QQuickAbstractButton", "QQuickTextField", "QQuickComboBox", "QQuickProgressBar"})
        control = control || item->inherits(type);
    if (control)
        return item->objectName().isEmpty() ? QStringList{QString::fromLatin1(item->metaObject()->className())}
                                            : QStringList();
    QStringList out;
    for (QQuickItem *child : item->childItems())
        out << unnamedControls(child);
    return out;
}

QQuickItem *named(QQuickWindow *window, const QString &name)
{
    return ParamTest::DialogView::find(window->contentItem(), name);
}

void click(QQuickWindow *window, const QString &name)
{
    QQuickItem *target = named(window, name);
    ASSERT_TRUE(target) << name.toStdString();
    ASSERT_TRUE(QMetaObject::invokeMethod(target, "clicked"));
}

} // namespace

class FocusDialogs : public FocusScene
{
protected:
    void TearDown() override
    {
        CAutoFocus::instance()->stopAutoFocus();
        CAutoFocus::instance()->wait(20000);
        FocusScene::TearDown();
    }
    std::unique_ptr<QQuickWindow> open(const QString &file)
    {
        return ParamTest::openWindowDialog(engine, file,
                                           {{"autoFocus", CAutoFocus::instance()},
                                            {"autoFocusListModel", &messages},
                                            {"cutHeadFocusDebug", CutHeadFocusDebug::instance()},
                                            {"sharpnessAutoFocus", CSharpnessAutoFocus::instance()}});
    }

    QQmlEngine engine;
    QStringListModel messages;
};

TEST_F(FocusDialogs, EachLoadsFixedAndNamesItsControls)
{
    struct Case
    {
        const char *file, *title;
    };
    const Case cases[] = {{"AutoFocus.qml", "自动对焦"},
                          {"CutHeadHeightDialog.qml", "切割头焦点调试"},
                          {"SharpnessAutoFocus.qml", "自动寻找焦点"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        VarnokTest::MessageCapture log;
        std::unique_ptr<QQuickWindow> window = open(QString::fromLatin1(c.file));
        ASSERT_TRUE(window);
        EXPECT_EQ(window->title(), QString::fromUtf8(c.title));
        EXPECT_EQ(window->minimumSize(), window->maximumSize());
        EXPECT_EQ(window->size(), window->minimumSize());
        EXPECT_LE(window->width(), 1366);
        EXPECT_LE(window->height() + 30, 728);
        EXPECT_EQ(unnamedControls(window->contentItem()), QStringList());
        QSignalSpy asked(window.get(), SIGNAL(openDialog(QString)));
        click(window.get(), QStringLiteral("button_camera"));
        ASSERT_EQ(asked.count(), 1);
        EXPECT_EQ(asked.at(0).at(0).toString(), QStringLiteral("VisionDialog.qml"));
        for (const QString &text : log.texts()) {
            EXPECT_FALSE(text.contains(QLatin1String("qrc:/"))) << text.toStdString();
        }
    }
}

// Shown, the laser focus clears its list; hidden, it stops a run. Its buttons
// reach the back-end.
TEST_F(FocusDialogs, TheLaserFocusStopsItsRunWhenHidden)
{
    CAutoFocus *focus = CAutoFocus::instance();
    QSignalSpy cleared(focus, &CAutoFocus::clearInfo);
    std::unique_ptr<QQuickWindow> window = open(QStringLiteral("AutoFocus.qml"));
    ASSERT_TRUE(window);
    EXPECT_EQ(cleared.count(), 1);
    // The direction and the shape are separate choices; the list has room.
    EXPECT_TRUE(named(window.get(), QStringLiteral("radio_directionX"))->property("checked").toBool());
    EXPECT_TRUE(named(window.get(), QStringLiteral("radio_shapeSquare"))->property("checked").toBool());
    click(window.get(), QStringLiteral("radio_shapeCross"));
    EXPECT_EQ(focus->testShape(), 1);
    EXPECT_EQ(focus->testLineExtentDirection(), 0);
    EXPECT_TRUE(named(window.get(), QStringLiteral("radio_directionX"))->property("checked").toBool());
    EXPECT_GE(named(window.get(), QStringLiteral("frame_autoFocusMessages"))->width(), 300);
    focus->setTestShape(0);

    focus->setStartZ(0);
    focus->setEndZ(4);
    focus->setStepZ(0.5);
    click(window.get(), QStringLiteral("button_calcTestLineCount"));
    EXPECT_EQ(focus->testLineCount(), 8);
    EXPECT_EQ(named(window.get(), QStringLiteral("combo_focusChoice"))->property("count").toInt(), 8);

    std::atomic<bool> hold{true};
    scanner.onCall = [&hold](const QString &name) {
        if (name == QLatin1String("QueryBuffer"))
            while (hold)
                QThread::msleep(1);
    };
    scanner.busyPolls = 1 << 30;
    click(window.get(), QStringLiteral("button_execAutoFocus"));
    ASSERT_TRUE(waitFor([this] { return scanner.count(QStringLiteral("QueryBuffer")) > 0; }));
    window->close();
    hold = false;
    ASSERT_TRUE(finished(*focus));
    EXPECT_EQ(scanner.count(QStringLiteral("BeginBuffer")), 1);
}

// Hidden, the camera focus sets its bar back to 0; the bar shows the percent.
TEST_F(FocusDialogs, TheCameraFocusSetsItsBarBackWhenHidden)
{
    CSharpnessAutoFocus *focus = CSharpnessAutoFocus::instance();
    std::unique_ptr<QQuickWindow> window = open(QStringLiteral("SharpnessAutoFocus.qml"));
    ASSERT_TRUE(window);
    focus->setProgressBarPercent(40);
    EXPECT_EQ(named(window.get(), QStringLiteral("label_progress"))->property("text").toString(),
              QStringLiteral("40%"));
    window->close();
    EXPECT_EQ(focus->ProgressBarPercent(), 0);
}

// The camera dialog (QML "CameraParameter") on the real back-end: the
// password, edits into the manager and the vision view, and the save
// button's chain.

#include "app/uiStyle.h"
#include "machineparams/CCameraParaManager.h"
#include "machineparams/CameraSettingParameter.h"
#include "tests/machineparams/DialogTestSupport.h"
#include "tests/machineparams/ParamTestSupport.h"
#include "vision/KVisionView.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(CameraDialog, LockedUntilThePasswordEditsReachManagerAndViewAndSaveMapsTheCameraType)
{
    ParamTest::createStore();
    VarnokTest::ScriptedDialogs dialogs;
    VarnokTest::MessageCapture log;
    QFile defaults(uiStyle::defaultsFile());
    ASSERT_TRUE(defaults.open(QIODevice::WriteOnly));
    defaults.write("[passwords]\nservice=kom482\n");
    defaults.close();
    uiStyle style;
    CameraSettingParameter *camera = CameraSettingParameter::instance();
    CCameraParaManager *manager = CCameraParaManager::instance();
    KVisionView *vision = KVisionView::instance();
    camera->setCtrlEnable(false);
    ParamTest::DialogView view(QStringLiteral("CameraParameter.qml"),
                               {{"cameraParameter", camera},
                                {"cameraParaManager", manager},
                                {"visionView", vision},
                                {"uiStyle", &style}});
    ASSERT_TRUE(view.ready()) << view.errors().toStdString();

    for (const char *name : {"field_kcr", "field_OBSC_X", "button_getObscXY", "button_startTest"})
        EXPECT_FALSE(view.item(QString::fromLatin1(name))->isEnabled()) << name;
    view.enterPassword(QStringLiteral("wrong"));
    EXPECT_FALSE(camera->ctrlEnable());
    view.enterPassword(QStringLiteral("kom482"));
    EXPECT_TRUE(camera->ctrlEnable());
    EXPECT_TRUE(view.item(QStringLiteral("field_kcr"))->isEnabled());

    // An offset goes to the manager and the vision view, not the back-end.
    view.type(QStringLiteral("field_OBSC_X"), QStringLiteral("1.5"));
    EXPECT_DOUBLE_EQ(manager->OBSC_X(), 1.5);
    EXPECT_DOUBLE_EQ(vision->offsetX(), 1.5);
    // A test-figure setting goes to both.
    view.type(QStringLiteral("field_depictSize"), QStringLiteral("7"));
    EXPECT_DOUBLE_EQ(manager->depictSize(), 7.0);
    EXPECT_DOUBLE_EQ(camera->depictSize(), 7.0);

    QSignalSpy saved(camera, &CameraSettingParameter::save);
    manager->setImageWidth(1024);
    manager->setImageHeight(768);
    const QList<QPair<int, int>> types = {{4, 1}, {3, 2}, {6, 2}, {1, 0}};
    for (const auto &type : types) {
        manager->setCcdType(type.first);
        view.click(QStringLiteral("saveButton"));
        EXPECT_EQ(vision->cameraTypeIndex(), type.second) << type.first;
    }
    EXPECT_EQ(saved.count(), 4);
    EXPECT_EQ(vision->imgWidth(), 1024);
    EXPECT_EQ(vision->imgHeight(), 768);
    EXPECT_DOUBLE_EQ(camera->OBSC_X(), 1.5) << "the save copies from the manager";
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_EQ(dialogs.messages().last().text, QStringLiteral("保存成功"));
    camera->setCtrlEnable(false);
    // The layouts settled every time: the password window's width does not feed back into itself.
    EXPECT_FALSE(log.contains(QStringLiteral("Polish loop detected")));
}

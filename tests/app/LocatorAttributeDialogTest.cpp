// The locator parameter dialog offscreen over the program's published
// objects: its fields follow the two switches, "默认参数" and "应用参数"
// apply the locator settings, "保存" checks the fields before it saves, and
// the vision dialog's "识别参数" opens it in the main window.

#include "MainWindowSupport.h"
#include "VarnokTest.h"

#include "app/QmlPublication.h"
#include "common/KInteraction.h"
#include "editor/KImageView.h"
#include "machineparams/CameraSettingParameter.h"
#include "machineparams/GalvoSettingParameter.h"
#include "machineparams/VarnokFile.h"
#include "tests/machineparams/DialogTestSupport.h"
#include "tests/vision/PropertyKeeper.h"
#include "vision/KVisionView.h"

#include <QCoreApplication>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// Outside any namespace, as the resource's initialiser must be.
static void initLocatorTranslations()
{
    // Registers the compiled-in translations, so that the ":/varnok_en_us.qm" path can be found
    // even when the resource is linked from a static library.
    Q_INIT_RESOURCE(varnok_translations);
}

namespace {

// Handed to the keeper before each test. The view is one instance for the whole process, so a
// value set by one test could otherwise reach the next; a property that a new test changes belongs
// in this list.
const char *const kLocatorProperties[] = {"enableScaleFactor", "userScaleFactor", "hsMinscaleRatio",
                                          "hsMaxscaleRatio", "locatorLevel", "recognizeLevel", "polarityIndex",
                                          "userAngle", "enableFixAngle", "hsMinAngle", "hsMaxAngle", "typeIndex"};

// A test first calls open(), which builds the dialog in the wanted language, and then works from
// both sides: it sets values on the shared view and looks at the fields, or drives the controls
// and looks at the view. Message boxes end up in dialogs and QML warnings in warnings, which the
// tests expect to be empty at their end.
class LocatorDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The store the camera settings' save writes to, made once in a process.
        static const bool stored = [] {
            VarnokFile::instance()->openDatabase();
            bool created = true;
            // createTable() stands left of the &&, so the remaining tables are still tried after
            // one has failed, while a single failure keeps created false.
            for (int i = 0; i < VarnokFile::TableCount; ++i)
                created = VarnokFile::instance()->createTable(QStringLiteral("{}"), i) && created;
            return created;
        }();
        // The static result is computed once, so a failed store fails each later test of this
        // fixture here as well.
        ASSERT_TRUE(stored);
        for (const char *name : kLocatorProperties)
            keeper.keep(view, {name});
        // Done after the loop, so that the keeper is given typeIndex before it is changed.
        view->setTypeIndex(0);
        // The save test takes the existence of this file as proof of a save, so one left by an
        // earlier run has to go.
        QFile::remove(QStringLiteral("VarnokVision.json"));
    }
    void TearDown() override
    {
        // The window goes first, so that it is no longer there when the translator is removed and
        // the application announces the language change.
        window.reset();
        // The translator exists only after open(true). Left installed, it would turn the texts of
        // a following Chinese test into English.
        if (english)
            QCoreApplication::removeTranslator(english.get());
    }

    void open(bool inEnglish = false)
    {
        // The translator is installed before the component is created, so that the texts are
        // already English when their bindings are first evaluated.
        if (inEnglish) {
            initLocatorTranslations();
            english = std::make_unique<QTranslator>();
            ASSERT_TRUE(english->load(QStringLiteral(":/varnok_en_us.qm")));
            QCoreApplication::installTranslator(english.get());
        }
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
        // The objects must be published before the dialog is created, as its bindings use them.
        // cameraView is still empty when it is passed.
        QmlPublication::publish(engine, cameraView);
        // Connected before the component is created, so that warnings from loading the dialog are
        // collected along with those from later use.
        QObject::connect(&engine, &QQmlEngine::warnings, [this](const QList<QQmlError> &list) {
            for (const QQmlError &e : list)
                warnings << e.toString();
        });
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/LocatorAttributeDialog.qml")));
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        // The dialog is shown through its own openWindow function, as the program would do it, and
        // the test goes on only once the window is exposed.
        ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "openWindow"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    QQuickItem *item(const QString &name) const
    {
        return ParamTest::DialogView::expectItem(window->contentItem(), name);
    }
    // Emits the button's clicked signal directly, without a mouse event. The handler therefore
    // runs even if the button is disabled or covered, so this says nothing about whether a user
    // could press it.
    void click(const QString &name)
    {
        QQuickItem *target = item(name);
        ASSERT_TRUE(target);
        ASSERT_TRUE(QMetaObject::invokeMethod(target, "clicked"));
    }
    // An item that is not found counts as disabled. isEnabled() is also false when a parent item
    // is disabled, so switching off a whole group is seen too.
    bool enabled(const QString &name) const { return item(name) && item(name)->isEnabled(); }
    void checkLayout(bool inEnglish);

    KVisionView *view = KVisionView::instance();
    PropertyKeeper keeper;
    VarnokTest::ScriptedDialogs dialogs;
    QQmlApplicationEngine engine;
    std::optional<KImageView> cameraView;
    // Declared after the engine, so that even without the reset in TearDown the window would be
    // destroyed before the engine that made it.
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QTranslator> english;
    QStringList warnings;
};

// Controls without an objectName; the parts of a control are not looked into.
QStringList unnamed(QQuickItem *item)
{
    // The control classes are private to Qt Quick, so they are matched by class name. inherits()
    // also accepts types derived from them: a check box counts as an abstract button. The return
    // ends the search at the control, so its inner items need no name.
    for (const char *type : {"QQuickAbstractButton", "QQuickTextField", "QQuickComboBox"})
        if (item->inherits(type))
            return item->objectName().isEmpty() ? QStringList{QLatin1String(item->metaObject()->className())}
                                                : QStringList();
    // An item that is not one of these controls is not reported itself, named or not; its children
    // are still searched. Hidden controls are included.
    QStringList out;
    for (QQuickItem *child : item->childItems())
        out << unnamed(child);
    return out;
}

} // namespace

// Fixed, within a 1366 x 728 screen, every control named, the content whole.
void LocatorDialog::checkLayout(bool inEnglish)
{
    open(inEnglish);
    EXPECT_EQ(window->title(), inEnglish ? QStringLiteral("Locator parameters") : QStringLiteral("识别参数"));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_EQ(window->size(), window->minimumSize());
    EXPECT_LE(window->width(), 1366);
    EXPECT_LE(window->height() + 30, 728);
    // The laid-out content needs no more than the window gives it.
    QQuickItem *layout = window->contentItem()->childItems().value(0);
    ASSERT_TRUE(layout);
    // The implicit size is what the layout asks for by itself. With the 20 added, an implicit
    // width of 620 needs a window at least 640 wide; a longer translation that no longer fits
    // shows up here.
    EXPECT_LE(layout->implicitWidth() + 20, window->width());
    EXPECT_LE(layout->implicitHeight() + 20, window->height());
    EXPECT_EQ(unnamed(window->contentItem()), QStringList());
    // The order matters, as the view stores the position in this list: polarityIndex 2 is
    // "Either", or "兼容" in Chinese.
    const QStringList polarity = item("combo_polarityIndex")->property("model").toStringList();
    EXPECT_EQ(polarity, inEnglish ? QStringList({"Normal", "Reversed", "Either", "Ignore"})
                                  : QStringList({"正常", "反向", "兼容", "忽略"}));
    EXPECT_EQ(item("button_defaults")->property("text").toString(), inEnglish ? "Defaults" : "默认参数");
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(LocatorDialog, FixedAndWholeInChinese)
{
    checkLayout(false);
}

TEST_F(LocatorDialog, FixedAndWholeInEnglish)
{
    checkLayout(true);
}

TEST_F(LocatorDialog, FieldsFollowTheirSwitches)
{
    open();
    // Set on the view and not in the dialog, to show that the fields follow the view by
    // themselves. With a switch off, the minimum and maximum can be edited and the single fixed
    // value cannot; switched on, it is the other way round.
    view->setEnableScaleFactor(false);
    view->setEnableFixAngle(false);
    EXPECT_TRUE(enabled("field_hsMinscaleRatio"));
    EXPECT_TRUE(enabled("field_hsMaxscaleRatio"));
    EXPECT_FALSE(enabled("field_userScaleFactor"));
    EXPECT_TRUE(enabled("field_hsMinAngle"));
    EXPECT_TRUE(enabled("field_hsMaxAngle"));
    EXPECT_FALSE(enabled("field_userAngle"));

    QQuickItem *scale = item("check_enableScaleFactor");
    // Setting checked from code does not emit toggled, which Qt keeps for user actions, so the
    // signal is sent by hand to run the dialog's handler.
    scale->setProperty("checked", true);
    ASSERT_TRUE(QMetaObject::invokeMethod(scale, "toggled"));
    EXPECT_TRUE(view->enableScaleFactor());
    // This switch is turned on through the view, so that the check box itself has to follow, as
    // checked a few lines below.
    view->setEnableFixAngle(true);
    EXPECT_FALSE(enabled("field_hsMinscaleRatio"));
    EXPECT_FALSE(enabled("field_hsMaxscaleRatio"));
    EXPECT_TRUE(enabled("field_userScaleFactor"));
    EXPECT_FALSE(enabled("field_hsMinAngle"));
    EXPECT_FALSE(enabled("field_hsMaxAngle"));
    EXPECT_TRUE(enabled("field_userAngle"));
    EXPECT_TRUE(item("check_enableFixAngle")->property("checked").toBool());

    // A number is written; other text puts the value back; levels are whole.
    QQuickItem *angle = item("field_userAngle");
    // Setting the text does not end the editing. Sending editingFinished by hand also gets past
    // any validator on the field, so "abc" below really reaches the handler.
    angle->setProperty("text", "12.5");
    ASSERT_TRUE(QMetaObject::invokeMethod(angle, "editingFinished"));
    EXPECT_DOUBLE_EQ(view->userAngle(), 12.5);
    angle->setProperty("text", "abc");
    ASSERT_TRUE(QMetaObject::invokeMethod(angle, "editingFinished"));
    EXPECT_DOUBLE_EQ(view->userAngle(), 12.5);
    EXPECT_EQ(angle->property("text").toString(), "12.5");
    view->setLocatorLevel(5);
    QQuickItem *level = item("field_locatorLevel");
    // The level stays 5 and becomes neither 3 nor 4: a fraction is refused, not cut off or
    // rounded.
    level->setProperty("text", "3.5");
    ASSERT_TRUE(QMetaObject::invokeMethod(level, "editingFinished"));
    EXPECT_EQ(view->locatorLevel(), 5);

    QQuickItem *polarity = item("combo_polarityIndex");
    // The signal is sent without changing the box's current entry, so the 2 reaches the view as
    // the signal's argument.
    ASSERT_TRUE(QMetaObject::invokeMethod(polarity, "activated", Q_ARG(int, 2)));
    EXPECT_EQ(view->polarityIndex(), 2);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(LocatorDialog, DefaultsAndApplyReportTheLocatorsAnswer)
{
    open();
    // Each of the eleven values set here differs from the default expected below, so a setting
    // that the button fails to reset is noticed.
    view->setEnableScaleFactor(true);
    view->setUserScaleFactor(2.5);
    view->setHsMinscaleRatio(0.5);
    view->setHsMaxscaleRatio(3);
    view->setLocatorLevel(2);
    view->setRecognizeLevel(8);
    view->setPolarityIndex(3);
    view->setUserAngle(45);
    view->setEnableFixAngle(true);
    view->setHsMinAngle(-90);
    view->setHsMaxAngle(90);
    click("button_defaults");
    EXPECT_FALSE(view->enableScaleFactor());
    EXPECT_DOUBLE_EQ(view->userScaleFactor(), 1.0);
    EXPECT_DOUBLE_EQ(view->hsMinscaleRatio(), 0.8);
    EXPECT_DOUBLE_EQ(view->hsMaxscaleRatio(), 1.2);
    EXPECT_EQ(view->locatorLevel(), 5);
    EXPECT_EQ(view->recognizeLevel(), 5);
    EXPECT_EQ(view->polarityIndex(), 0);
    EXPECT_DOUBLE_EQ(view->userAngle(), 0);
    EXPECT_FALSE(view->enableFixAngle());
    EXPECT_DOUBLE_EQ(view->hsMinAngle(), -10);
    EXPECT_DOUBLE_EQ(view->hsMaxAngle(), 10);
    // Exactly one message: the defaults are applied by the same click, with no further one on the
    // apply button.
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0].icon, QMessageBox::Information);
    EXPECT_EQ(dialogs.messages()[0].text, QStringLiteral("应用成功!"));
    EXPECT_EQ(item("field_hsMaxAngle")->property("text").toString(), "10");

    // A minimum ratio of 1.5 lies above the maximum of 1.2 that the defaults left, so the settings
    // are refused. Back at 0.8 the range is valid again and the same button succeeds.
    view->setHsMinscaleRatio(1.5);
    click("button_apply");
    ASSERT_EQ(dialogs.messages().size(), 2);
    EXPECT_EQ(dialogs.messages()[1].icon, QMessageBox::Warning);
    EXPECT_EQ(dialogs.messages()[1].text, QStringLiteral("参数不合法!"));
    view->setHsMinscaleRatio(0.8);
    click("button_apply");
    EXPECT_EQ(dialogs.messages().last().text, QStringLiteral("应用成功!"));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(LocatorDialog, SaveChecksTheFieldsFirst)
{
    open();
    // Set beforehand so that both outcomes can be told apart: the refused save must leave the flag
    // true, the accepted one must clear it.
    GalvoSettingParameter::instance()->setIsSave(true);
    // 200 lies outside -180 to 180. The refusal shows one message, puts the maximum back to 10 in
    // both the view and the field, and writes no file.
    view->setHsMaxAngle(200);
    click("button_save");
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0].text, QStringLiteral("最大角度输入错误，请输入一个-180到180的数！"));
    EXPECT_DOUBLE_EQ(view->hsMaxAngle(), 10);
    EXPECT_EQ(item("field_hsMaxAngle")->property("text").toString(), "10");
    EXPECT_FALSE(QFile::exists(QStringLiteral("VarnokVision.json")));
    EXPECT_TRUE(GalvoSettingParameter::instance()->isSave());

    // -20 is in range and below the maximum of 10, so this save goes through. The value differs
    // from the default of -10, which lets the file's text show that the current setting was
    // written.
    view->setHsMinAngle(-20);
    click("button_save");
    ASSERT_TRUE(QFile::exists(QStringLiteral("VarnokVision.json")));
    QFile file(QStringLiteral("VarnokVision.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("-20")) << "the set-up as it stands";
    EXPECT_FALSE(GalvoSettingParameter::instance()->isSave());
    // The camera settings' save tells its outcome.
    EXPECT_EQ(dialogs.messages().last().text, QStringLiteral("保存成功"));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST(LocatorDialogInMainWindow, TheVisionDialogOpensIt)
{
    VarnokTest::ScriptedDialogs dialogs;
    MainWindowTest::Window w(false);
    ASSERT_TRUE(w.window);
    QObject *locator = w.dialog(QStringLiteral("LocatorAttributeDialog.qml"));
    ASSERT_TRUE(locator);
    // The locator dialog already exists, hidden, once the main window is loaded; the button only
    // has to show it.
    EXPECT_FALSE(locator->property("visible").toBool());
    QObject *vision = w.dialog(QStringLiteral("VisionDialog.qml"));
    ASSERT_TRUE(vision);
    // The load's warnings are the absent documents'; the main window's test has them.
    w.warnings.clear();
    ASSERT_TRUE(QMetaObject::invokeMethod(vision, "openWindow"));
    auto *visionWindow = qobject_cast<QQuickWindow *>(vision);
    ASSERT_TRUE(visionWindow);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(visionWindow));
    QQuickItem *button = ParamTest::DialogView::expectItem(visionWindow->contentItem(),
                                                           QStringLiteral("button_locatorAttribute"));
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->isVisible());
    ASSERT_TRUE(QMetaObject::invokeMethod(button, "clicked"));
    // Waits for the dialog to become visible, since it need not be so when the signal call
    // returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return locator->property("visible").toBool(); }));
    // Both dialogs are closed before the last check, so that warnings from closing them count too.
    ASSERT_TRUE(QMetaObject::invokeMethod(vision, "closeWindow"));
    ASSERT_TRUE(QMetaObject::invokeMethod(locator, "closeWindow"));
    EXPECT_TRUE(w.warnings.isEmpty()) << w.warnings.join('\n').toStdString();
}

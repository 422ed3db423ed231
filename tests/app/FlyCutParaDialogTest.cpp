// The "飞行参数" window offscreen on the real back-ends and a real parameter
// store: the tab of the stored type, the password, edits that only "保存"
// keeps, the shared row and the two-axis page's mode and path rules.

#include "app/uiStyle.h"
#include "ServicePassword.h"
#include "flycut/Fly2DCutPara.h"
#include "flycut/FlyCutPara.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CFly2DCutParaManager.h"
#include "machineparams/CFlyCutParaManager.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/Preferences.h"
#include "process/CProcessAction.h"
#include "vision/CGalvoCalib.h"

#include "tests/machineparams/DialogTestSupport.h"
#include "tests/machineparams/ParamTestSupport.h"
#include "VarnokTest.h"

#include <QDir>
#include <QFile>
#include <QPointer>

#include <gtest/gtest.h>
#include <memory>

namespace {

using ParamTest::DialogView;

// The objects behind the window are single instances shared by all tests, so SetUp sets each value
// the tests count on instead of relying on defaults.
class FlyWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tests unlock the one-axis page with this password, so there is no point in going on
        // without it.
        ASSERT_TRUE(VarnokTest::writeServicePassword());

        ParamTest::createStore();
        // Mixed cutting on, or flying cut not supported, switches platform flying off. Both are
        // put into the permitting state before platform flying is turned on below.
        CGlobalParameter::instance()->setMixCut(false);
        CHardwareConfig::instance()->setSupportFlyCut(true);
        // Enables the shared row, which is otherwise locked.
        CProcessAction::instance()->setEnableProcessBtnCtrl(true);
        CUserParaConfig::instance()->setLanguage(1);
        // The one-axis page starts locked and the two-axis page open, so only tests that edit the
        // one-axis page have to enter the password.
        FlyCutPara::instance()->setEnableBtnCtrl(false);
        Fly2DCutPara::instance()->setEnableBtnCtrl(true);
        // A stored group with the two-axis type and a flying distance of 10.
        CFly2DCutParaManager::instance()->setFlyCutType(1);
        CFly2DCutParaManager::instance()->setUsePlatFly(true);
        CFlyCutParaManager::instance()->setFlyDist(10.0);
        // Saved before the window opens, because the window picks its tab from the stored type.
        saveSilently();

        window = ParamTest::openWindowDialog(
            engine, QStringLiteral("FlyCutParaDialog.qml"),
            {{"fly2DCutPara", Fly2DCutPara::instance()},
             {"fly2DCutParaManager", CFly2DCutParaManager::instance()},
             {"flyCutPara", FlyCutPara::instance()},
             {"flyCutParaManager", CFlyCutParaManager::instance()},
             {"preferences", Preferences::instance()},
             {"processAction", CProcessAction::instance()},
             {"globalParameter", CGlobalParameter::instance()},
             {"hardwareConfig", CHardwareConfig::instance()},
             {"userParaConfig", CUserParaConfig::instance()},
             {"uiStyle", &style}});
        ASSERT_TRUE(window);
    }
    // Also runs when SetUp has stopped at a failed assertion, in which case there may be no window
    // yet.
    void TearDown() override
    {
        if (window)
            window->close();
    }

    static void saveSilently()
    {
        // Stands in for the message boxes while this save runs, so that nothing waits for an
        // operator. The save covers both groups: the one-axis distance set in SetUp is stored by
        // it as well.
        VarnokTest::ScriptedDialogs dialogs;
        Fly2DCutPara::instance()->setIsSave(false);
        Fly2DCutPara::instance()->save();
    }

    // For items that must be there. Where an item may be absent for a while, the tests call
    // DialogView::find, whose null they handle themselves.
    QQuickItem *item(const char *name) const
    {
        return DialogView::expectItem(window->contentItem(), QString::fromLatin1(name));
    }
    void click(const char *name) { DialogView::clickItem(window.get(), item(name), QString::fromLatin1(name)); }
    // textEdited is sent for a user's edits only, so it is invoked by hand after setting the text.
    // This goes round the field's enabled state, which the tests therefore check on its own.
    void type(const char *field, const QString &text)
    {
        QQuickItem *target = item(field);
        ASSERT_NE(target, nullptr);
        target->setProperty("text", text);
        ASSERT_TRUE(QMetaObject::invokeMethod(target, "textEdited"));
    }
    // As with typed text, setting the index from code does not count as a choice of the user; the
    // activated signal is what runs the page's handler.
    void choose(const char *combo, int index)
    {
        QQuickItem *target = item(combo);
        ASSERT_NE(target, nullptr);
        target->setProperty("currentIndex", index);
        ASSERT_TRUE(QMetaObject::invokeMethod(target, "activated", Q_ARG(int, index)));
    }
    void enterPassword(const QString &text)
    {
        // The popup opens after the click, not necessarily within it, hence the wait until its
        // field is visible.
        click("flyPasswordButton");
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QQuickItem *field = DialogView::find(window->contentItem(), QStringLiteral("passwordField"));
                return field && field->isVisible();
            },
            3000));
        // The popup stays open after a wrong password, so callers that expect a refusal must go on
        // in the open popup and not call this again.
        item("passwordField")->setProperty("text", text);
        click("passwordOkButton");
    }
    // 0 is the one-axis page, 1 the two-axis page, the same numbers as the stored flying type.
    int tab() const { return item("flyTabs")->property("currentIndex").toInt(); }
    double storedFlyDist() const
    {
        // Goes past the objects to the stored table. A missing entry would read as 0, which
        // differs from both values the tests use, 10 and 12.5.
        return ParamTest::storedTable(QStringLiteral("VarnokFlyCutParaData"))
            .value(QStringLiteral("flyCutParameter")).toObject().value(QStringLiteral("flyDist")).toDouble();
    }
    void reopen()
    {
        // Closing only hides the window, and openWindow shows the same object again. Item pointers
        // fetched earlier, such as the field in the next test, therefore stay usable.
        window->close();
        QMetaObject::invokeMethod(window.get(), "openWindow");
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    uiStyle style;
    QQmlEngine engine;
    // Declared last, so that it is destroyed before the style and the engine it uses.
    std::unique_ptr<QQuickWindow> window;
};

} // namespace

TEST_F(FlyWindow, OneAxisEditsNeedThePasswordAndLastOnlyWhenSaved)
{
    EXPECT_EQ(window->title(), QStringLiteral("飞行参数"));
    EXPECT_EQ(window->height(), 485);
    EXPECT_EQ(window->width(), 730);
    // Switched while the window is open: the width must follow at once, without reopening.
    CUserParaConfig::instance()->setLanguage(0);
    EXPECT_EQ(window->width(), 860) << "wide enough for the English captions";
    EXPECT_EQ(tab(), 1) << "opened on the stored two-axis type";

    VarnokTest::ScriptedDialogs dialogs;
    click("tab_oneAxis");
    QQuickItem *field = item("field_flyDist");
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(field->isEnabled());
    // The right letters in the wrong case: the check must tell upper from lower case.
    enterPassword(QStringLiteral("KOM482"));
    EXPECT_FALSE(FlyCutPara::instance()->enableBtnCtrl());
    EXPECT_FALSE(field->isEnabled());
    EXPECT_TRUE(item("passwordField")->property("text").toString().isEmpty()) << "cleared after a refusal";
    EXPECT_TRUE(item("passwordField")->isVisible());
    // A guarded pointer, because the field is looked at again after the popup has closed and would
    // turn null if it had been destroyed with it.
    QPointer<QQuickItem> passwordField = item("passwordField");
    // The refused popup is still open, so the second try is made directly in it instead of through
    // enterPassword.
    passwordField->setProperty("text", QStringLiteral("kom482"));
    click("passwordOkButton");
    EXPECT_TRUE(FlyCutPara::instance()->enableBtnCtrl());
    EXPECT_TRUE(field->isEnabled());
    // Closed: the popup leaves the window's overlay.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return DialogView::find(window->contentItem(), QStringLiteral("passwordField")) == nullptr; }, 3000));
    // The field outlives the closing, and must not keep the password for the next opening.
    ASSERT_TRUE(passwordField);
    EXPECT_TRUE(passwordField->property("text").toString().isEmpty());

    // Typed: the manager only; not a number: nothing; a tab click drops it.
    type("field_flyDist", QStringLiteral("12.5"));
    // A value lives in three places: the manager takes edits, FlyCutPara holds what is in use, and
    // the store holds what was saved. Typing reaches the first of them only.
    EXPECT_EQ(CFlyCutParaManager::instance()->flyDist(), 12.5);
    EXPECT_EQ(FlyCutPara::instance()->flyDist(), 10.0);
    type("field_flyDist", QStringLiteral("abc"));
    EXPECT_EQ(CFlyCutParaManager::instance()->flyDist(), 12.5);
    click("tab_twoAxis");
    // The manager is back at the saved distance, so the 12.5 is gone even though the window stayed
    // open.
    EXPECT_EQ(CFlyCutParaManager::instance()->flyDist(), 10.0);
    click("tab_oneAxis");
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("10"));

    // Closing drops it too, and locks the fields again.
    type("field_flyDist", QStringLiteral("12.5"));
    window->close();
    EXPECT_EQ(CFlyCutParaManager::instance()->flyDist(), 10.0);
    // Closing takes back the unlocking, so the next opening needs the password again.
    EXPECT_FALSE(FlyCutPara::instance()->enableBtnCtrl());
    EXPECT_EQ(FlyCutPara::instance()->flyDist(), 10.0);
    EXPECT_EQ(storedFlyDist(), 10.0);

    // Unlocked, typed and saved: used and stored, and shown after reopening.
    reopen();
    EXPECT_FALSE(field->isEnabled());
    // The stored type is still the two-axis one, so the window has reopened on the other tab.
    click("tab_oneAxis");
    enterPassword(QStringLiteral("kom482"));
    type("field_flyDist", QStringLiteral("12.5"));
    click("flySaveButton");
    // Saving copies the distance from the manager to the object in use and writes it to the store.
    EXPECT_EQ(FlyCutPara::instance()->flyDist(), 12.5);
    EXPECT_EQ(storedFlyDist(), 12.5);
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_EQ(dialogs.messages().last().text, QStringLiteral("保存成功"));
    reopen();
    // Read from the field itself, which can be done although the window has opened on the other
    // tab.
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("12.5"));
}

// The one-axis manager's eight further values are shown from the manager on
// the one-axis page below the others, edited once the password unlocked
// them, dropped by a tab click and kept by "保存".
TEST_F(FlyWindow, TheFurtherOneAxisValuesAreShownEditedAndKeptOnlyWhenSaved)
{
    VarnokTest::ScriptedDialogs dialogs;
    CFlyCutParaManager *manager = CFlyCutParaManager::instance();
    click("tab_oneAxis");
    // The expected texts are the values these entries have without any edit, written as the field
    // shows them: 3 and not 3.0.
    const struct
    {
        const char *field;
        const char *shown;
    } fields[] = {
        {"field_mainBowBandLen", "3"},     {"field_minorBowBandLen", "3"},    {"field_flyVelCompThreshold", "0"},
        {"field_flyVelCompFactor", "1"},   {"field_flyAccVelAreaDistX", "2"}, {"field_flyDecVelAreaDistX", "0"},
        {"field_flyAccVelAreaDistY", "2"}, {"field_flyDecVelAreaDistY", "0"},
    };
    QQuickItem *page = item("flyCutDialog");
    ASSERT_NE(page, nullptr);
    for (const auto &f : fields) {
        SCOPED_TRACE(f.field);
        QQuickItem *field = item(f.field);
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(field->isVisible());
        // A visible item can still have no height, for instance when the layout has run out of
        // room for it.
        EXPECT_GT(field->height(), 0);
        EXPECT_FALSE(field->isEnabled());
        EXPECT_EQ(field->property("text").toString(), QString::fromLatin1(f.shown));
    }
    // The last row lies on the page, above the password button.
    QQuickItem *last = item("field_flyDecVelAreaDistY");
    QQuickItem *password = item("flyPasswordButton");
    // The two items may have different parents, so both positions are mapped to the page before
    // they are compared: the lower edge of the field against the upper edge of the button.
    EXPECT_LE(last->mapToItem(page, QPointF(0, last->height())).y(), password->mapToItem(page, QPointF()).y());

    enterPassword(QStringLiteral("kom482"));
    EXPECT_TRUE(item("field_flyVelCompFactor")->isEnabled());
    type("field_flyVelCompFactor", QStringLiteral("0.75"));
    EXPECT_EQ(manager->flyVelCompFactor(), 0.75);
    type("field_flyVelCompFactor", QStringLiteral("x"));
    EXPECT_EQ(manager->flyVelCompFactor(), 0.75) << "not a number: nothing";
    click("tab_twoAxis");
    // The tab click has put back the saved 1, dropping the 0.75.
    EXPECT_EQ(manager->flyVelCompFactor(), 1.0);
    click("tab_oneAxis");
    EXPECT_EQ(item("field_flyVelCompFactor")->property("text").toString(), QStringLiteral("1"));

    enterPassword(QStringLiteral("kom482"));
    type("field_flyAccVelAreaDistY", QStringLiteral("2.5"));
    click("flySaveButton");
    // Read from the stored table, so this covers the writing; the field after reopening covers the
    // way back.
    EXPECT_EQ(ParamTest::storedTable(QStringLiteral("VarnokFlyCutParaData"))
                  .value(QStringLiteral("flyCutParameter")).toObject().value(QStringLiteral("flyAccVelAreaDistY"))
                  .toDouble(),
              2.5);
    reopen();
    click("tab_oneAxis");
    EXPECT_EQ(item("field_flyAccVelAreaDistY")->property("text").toString(), QStringLiteral("2.5"));
    // Unlike flyDist, this value is not carried over to FlyCutPara on saving: the manager and the
    // store have 2.5 while this member keeps 2.
    EXPECT_EQ(FlyCutPara::instance()->flyAccVelAreaDistY, 2.0) << "copied nowhere";
}

TEST_F(FlyWindow, SharedRowWritesBothObjectsAndSwitchesPlatformFlyingOff)
{
    VarnokTest::ScriptedDialogs dialogs;
    Fly2DCutPara *fly2D = Fly2DCutPara::instance();
    CFly2DCutParaManager *manager = CFly2DCutParaManager::instance();
    // Reads the stored table and not the objects, which could agree with each other without
    // anything having been saved.
    auto storedPlatFly = [] {
        return ParamTest::storedTable(QStringLiteral("VarnokFlyCutParaData"))
            .value(QStringLiteral("fly2DCutParameter")).toObject().value(QStringLiteral("usePlatFly")).toBool();
    };
    EXPECT_TRUE(item("check_usePlatFly")->property("checked").toBool());
    EXPECT_TRUE(item("radio_twoAxis")->property("checked").toBool());

    click("radio_oneAxis");
    // The shared row writes the object in use and the manager together and at once, whereas a
    // page's field waits for the save.
    EXPECT_EQ(fly2D->flyCutType(), 0);
    EXPECT_EQ(manager->flyCutType(), 0);
    click("radio_twoAxis");
    EXPECT_EQ(fly2D->flyCutType(), 1);
    EXPECT_EQ(manager->flyCutType(), 1);
    click("check_usePlatFly");
    EXPECT_FALSE(fly2D->usePlatFly());
    EXPECT_FALSE(manager->usePlatFly());
    click("check_usePlatFly");
    EXPECT_TRUE(fly2D->usePlatFly());
    EXPECT_TRUE(manager->usePlatFly());
    EXPECT_TRUE(storedPlatFly());

    // Either switch stores platform flying off.
    const struct
    {
        // The two settings work in opposite directions: mixed cutting ends platform flying when
        // on, the support for flying cut when off. turn hides that, so the loop can treat them
        // alike.
        const char *what;
        std::function<void(bool)> turn; // true: the switch that ends platform flying
    } switches[] = {
        {"mixCut", [](bool off) { CGlobalParameter::instance()->setMixCut(off); }},
        {"supportFlyCut", [](bool off) { CHardwareConfig::instance()->setSupportFlyCut(!off); }},
    };
    for (const auto &s : switches) {
        // The permitting state comes first, as platform flying could not be relied on to stay on
        // otherwise. It is then saved as on, so that the later "off" in the store must come from
        // the switch.
        s.turn(false);
        manager->setUsePlatFly(true);
        fly2D->setUsePlatFly(true);
        saveSilently();
        ASSERT_TRUE(storedPlatFly()) << s.what;
        s.turn(true);
        EXPECT_FALSE(fly2D->usePlatFly()) << s.what;
        EXPECT_FALSE(manager->usePlatFly()) << s.what;
        EXPECT_FALSE(storedPlatFly()) << s.what;
        EXPECT_FALSE(item("check_usePlatFly")->property("checked").toBool()) << s.what;
        // Put back, so that the next switch is tested alone and the row is usable afterwards.
        s.turn(false);
    }

    CProcessAction::instance()->setEnableProcessBtnCtrl(false);
    EXPECT_FALSE(item("flyCommonRow")->isEnabled());
    EXPECT_FALSE(item("check_usePlatFly")->isEnabled());
    // A click on the locked row must do nothing: the type stays at the 1 chosen earlier.
    click("radio_oneAxis");
    EXPECT_EQ(fly2D->flyCutType(), 1);
    CProcessAction::instance()->setEnableProcessBtnCtrl(true);
    EXPECT_TRUE(item("flyCommonRow")->isEnabled());
}

TEST_F(FlyWindow, TwoAxisPageModesOfferTheirPathTypes)
{
    Fly2DCutPara *fly2D = Fly2DCutPara::instance();
    CFly2DCutParaManager *manager = CFly2DCutParaManager::instance();
    ASSERT_EQ(tab(), 1);
    // Mode 0 offers four path types, 0 to 3, so 3 is the highest valid choice there.
    choose("combo_flyScanWorkMode", 0);
    choose("combo_flyPathType", 3);
    EXPECT_EQ(manager->flyPathType(), 3);
    // Choosing in the page wrote the manager only. The object in use is set to 3 as well, so that
    // the reset to 0 below can be seen in both.
    fly2D->setFlyPathType(3);
    EXPECT_EQ(item("combo_flyPathType")->property("count").toInt(), 4);
    EXPECT_FALSE(item("field2D_flyProcDesVel")->isEnabled()) << "fixed in mode 0";

    // Mode 1 offers two path types, so the 3 chosen before no longer exists and falls back to 0.
    // The path type is reset in both objects, while the mode itself waits for the save.
    choose("combo_flyScanWorkMode", 1);
    EXPECT_EQ(manager->flyScanWorkMode(), 1);
    EXPECT_EQ(fly2D->flyScanWorkMode(), 0) << "not before saving";
    EXPECT_EQ(manager->flyPathType(), 0);
    EXPECT_EQ(fly2D->flyPathType(), 0);
    EXPECT_EQ(item("combo_flyPathType")->property("count").toInt(), 2);
    EXPECT_EQ(item("combo_flyPathType")->property("currentIndex").toInt(), 0);
    EXPECT_TRUE(item("combo_flyPathType")->isVisible());
    EXPECT_TRUE(item("field2D_flyProcDesVel")->isEnabled());

    choose("combo_flyScanWorkMode", 0);
    EXPECT_EQ(item("combo_flyPathType")->property("count").toInt(), 4);
    // These modes have no path types to choose from, so the label goes together with the box.
    for (int mode : {2, 3, 4}) {
        choose("combo_flyScanWorkMode", mode);
        EXPECT_FALSE(item("combo_flyPathType")->isVisible()) << mode;
        EXPECT_FALSE(item("label_flyPathType")->isVisible()) << mode;
    }

    // Fields write the manager when they parse.
    const double fillDist = fly2D->fillDist();
    type("field2D_fillDist", QStringLiteral("0.35"));
    EXPECT_EQ(manager->fillDist(), 0.35);
    type("field2D_fillDist", QStringLiteral("x"));
    EXPECT_EQ(manager->fillDist(), 0.35);
    EXPECT_EQ(fly2D->fillDist(), fillDist);

    VarnokTest::ScriptedDialogs dialogs;
    // The answer has to be queued before the click, since the question is asked and answered while
    // the click is handled.
    dialogs.answerNextMessage(QMessageBox::No);
    click("fly2DDefaultButton");
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("是否使用默认参数？"));
    EXPECT_EQ(manager->fillDist(), 0.35) << "answered 否";
}

// A new user picks "二维飞行" in the shared row and opens its page: the first
// click takes, and the page change keeps the row's choices while it drops the
// pages' unsaved edits.
TEST_F(FlyWindow, TheSharedRowsChoicesSurviveAPageChange)
{
    VarnokTest::ScriptedDialogs dialogs;
    Fly2DCutPara *fly2D = Fly2DCutPara::instance();
    CFly2DCutParaManager *manager = CFly2DCutParaManager::instance();
    // SetUp has stored the two-axis type and opened the window on it. For a new user's start the
    // one-axis type is stored and the window opened again, which now gives tab 0.
    manager->setFlyCutType(0);
    manager->setUsePlatFly(false);
    saveSilently();
    reopen();
    ASSERT_EQ(tab(), 0);
    ASSERT_TRUE(item("radio_oneAxis")->property("checked").toBool());

    click("radio_twoAxis");
    click("check_usePlatFly");
    enterPassword(QStringLiteral("kom482"));
    // An unsaved edit on the page, made next to the choices in the shared row, so that one tab
    // click shows both outcomes: the edit is dropped and the choices stay.
    type("field_flyDist", QStringLiteral("12.5"));
    click("tab_twoAxis");
    EXPECT_EQ(tab(), 1);
    EXPECT_TRUE(item("radio_twoAxis")->property("checked").toBool());
    EXPECT_FALSE(item("radio_oneAxis")->property("checked").toBool());
    // Both objects are checked, because the tab change puts saved values back into the managers
    // and could have undone the choice in one of them only.
    EXPECT_EQ(fly2D->flyCutType(), 1);
    EXPECT_EQ(manager->flyCutType(), 1);
    EXPECT_TRUE(fly2D->usePlatFly());
    EXPECT_TRUE(manager->usePlatFly());
    EXPECT_EQ(CFlyCutParaManager::instance()->flyDist(), 10.0) << "a page's edit is still dropped";

    // Back and forth, and saved: stored.
    click("tab_oneAxis");
    EXPECT_TRUE(item("radio_twoAxis")->property("checked").toBool());
    // Saved from the one-axis page, yet the two-axis group in the store must receive the type
    // chosen in the shared row.
    click("flySaveButton");
    EXPECT_EQ(ParamTest::storedTable(QStringLiteral("VarnokFlyCutParaData"))
                  .value(QStringLiteral("fly2DCutParameter")).toObject().value(QStringLiteral("flyCutType"))
                  .toInt(),
              1);
}

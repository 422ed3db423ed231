/*
 * Loads LaserParameter.qml on the laser parameter, manager and galvo singletons and checks what
 * its controls do to them. A test calls show() with a laser type, which leaves old progress values
 * in place and builds a new view, and then clicks and types through that view. Edits go to the
 * manager, while the parameter object keeps its own values until an apply or save. The singletons
 * live on after the fixture, so state set by one step stays until something resets it.
 */
#include "app/KMessageBox.h"
#include "lasers/CLaserHolder.h"
#include "machineparams/CLaserParaManager.h"
#include "machineparams/GalvoSettingParameter.h"
#include "machineparams/LaserSettingParameter.h"
#include "motion/HIScanner.h"

#include "tests/machineparams/DialogTestSupport.h"
#include "tests/machineparams/ParamTestSupport.h"
#include "VarnokTest.h"

#include <QObject>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The settings password check as the dialogs reach it.
class PasswordCheck : public QObject
{
    Q_OBJECT
public:
    // Q_INVOKABLE lets QML call this by name on the object it receives as "uiStyle". The
    // comparison is exact, so case and spaces count.
    Q_INVOKABLE bool passwordChecked(const QString &text) const { return text == QLatin1String("open sesame"); }
};

class LaserDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ParamTest::createStore();
        parameter = LaserSettingParameter::instance();
        manager = CLaserParaManager::instance();
        parameter->initFiberLaserTexts();
    }
    void TearDown() override
    {
        // The view goes first, while the objects it was given are still in place.
        dialog.reset();
        // A save creates lasers in this shared holder. SaveAnnouncesStoresAndRebuilds expects
        // laser1 to be null before its click, so none may be left behind.
        CLaserHolder::instance()->releaseLasers();
    }
    void show(int type)
    {
        manager->setLaserType(type);
        parameter->syncFromParaManager();
        // Text and percent are deliberately not blank, so that a test can tell that opening the
        // dialog cleared them.
        parameter->setProgressBarText(QStringLiteral("from before"));
        parameter->setProgressBarPercent(40);
        // On a repeated call the new view is built before the assignment destroys the old one, so
        // both exist for a moment.
        dialog = std::make_unique<ParamTest::DialogView>(
            QStringLiteral("LaserParameter.qml"),
            std::vector<std::pair<const char *, QObject *>>{{"laserParameter", parameter},
                                                           {"laserParaManager", manager},
                                                           {"galvoParameter", GalvoSettingParameter::instance()},
                                                           {"messageBox", KMessageBox::instance()},
                                                           {"uiStyle", &password}});
        // A failed ASSERT here returns from show() only; the calling test carries on.
        ASSERT_TRUE(dialog->ready()) << dialog->errors().toStdString();
    }
    // Reads the item that the dialog's loader currently holds. The result is null when the loader
    // is not found or has nothing loaded, so callers assert it before use.
    QQuickItem *shown() const
    {
        QQuickItem *loader = dialog->item(QStringLiteral("dialogLoader"));
        return loader ? qvariant_cast<QQuickItem *>(loader->property("item")) : nullptr;
    }

    // Items of the password window live in the window's overlay, outside the dialog.
    QQuickItem *anywhere(const QString &name) const
    {
        return ParamTest::DialogView::find(dialog->view()->contentItem(), name);
    }
    // Opens the password window with a real click, then sets the text property and emits the OK
    // button's clicked signal directly. No key or mouse events reach the window itself.
    void enterPassword(const QString &text)
    {
        dialog->click(QStringLiteral("button_password"));
        QQuickItem *field = anywhere(QStringLiteral("field_password"));
        QQuickItem *ok = anywhere(QStringLiteral("button_passwordOk"));
        ASSERT_TRUE(field && ok);
        field->setProperty("text", text);
        ASSERT_TRUE(QMetaObject::invokeMethod(ok, "clicked"));
    }

    LaserSettingParameter *parameter = nullptr;
    CLaserParaManager *manager = nullptr;
    PasswordCheck password;
    // Declared after password and so destroyed before it, because the view is handed a plain
    // pointer to that member.
    std::unique_ptr<ParamTest::DialogView> dialog;
};

} // namespace

TEST_F(LaserDialog, EachTypeShowsItsDialogWithAClearProgress)
{
    // Several types can share a dialog: 9 opens the same one as 2, and 25 the same one as 14.
    const struct
    {
        int type;
        const char *dialog;
    } rows[] = {
        {0, "LaserCO2Dialog"},     {1, "LaserNotSerialPortCtrlDialog"}, {2, "LaserStandardDialog"},
        {5, "LaserFiberDialog"},   {10, "LaserPIDialog"},               {11, "LaserJPTDialog"},
        {14, "LaserOthersDialog"}, {9, "LaserStandardDialog"},          {25, "LaserOthersDialog"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.type);
        show(row.type);
        QQuickItem *item = shown();
        ASSERT_TRUE(item);
        EXPECT_EQ(item->objectName(), QString::fromLatin1(row.dialog));
        // show() left "from before" and 40 here, so empty and zero can only come from opening the
        // dialog.
        EXPECT_EQ(parameter->progressBarText(), QString());
        EXPECT_EQ(parameter->progressBarPercent(), 0.0);
    }
}

TEST_F(LaserDialog, SelectorListsTheTwentySixModels)
{
    show(0);
    QQuickItem *combo = dialog->item(QStringLiteral("combo_laserType"));
    ASSERT_TRUE(combo);
    const QStringList names = combo->property("model").toStringList();
    ASSERT_EQ(names.size(), 26);
    EXPECT_EQ(names.first(), QStringLiteral("01-CO2激光器"));
    EXPECT_EQ(names[5], QStringLiteral("06-MOPA光纤激光器"));
    EXPECT_EQ(names[24], QStringLiteral("25-贝林Telent控制激光器"));
    EXPECT_EQ(names.last(), QStringLiteral("26-凯普林激光器"));
    // Each label starts with its index plus one, padded to two digits: index 0 gives "01-" and
    // index 25 gives "26-".
    for (int i = 0; i < names.size(); ++i)
        EXPECT_TRUE(names[i].startsWith(QStringLiteral("%1-").arg(i + 1, 2, 10, QLatin1Char('0')))) << i;
}

TEST_F(LaserDialog, EditsReachTheManagerAndThePasswordUnlocks)
{
    // Locked before the view is built, so the dialog opens with its protected fields disabled.
    parameter->setCtrlEnable(false);
    show(2);
    dialog->type(QStringLiteral("field_laserFreq"), QStringLiteral("35"));
    // The field works in thousands of the manager's unit: 35 typed becomes 35000 stored.
    EXPECT_EQ(manager->laserFreq(), 35000.0) << "shown in kHz";
    dialog->type(QStringLiteral("field_powerPercent"), QStringLiteral("61.5"));
    EXPECT_EQ(manager->powerPercent(), 61.5);
    EXPECT_EQ(parameter->powerPercent(), 50.0) << "the back-end takes edits when applied or saved";
    dialog->click(QStringLiteral("check_powerTurnOver"));
    EXPECT_TRUE(manager->powerTurnOver());

    EXPECT_FALSE(dialog->item(QStringLiteral("field_laserIS"))->isEnabled());
    EXPECT_FALSE(dialog->item(QStringLiteral("combo_laserType"))->isEnabled());
    enterPassword(QStringLiteral("wrong"));
    EXPECT_FALSE(parameter->ctrlEnable());
    enterPassword(QStringLiteral("open sesame"));
    EXPECT_TRUE(parameter->ctrlEnable());
    EXPECT_TRUE(dialog->item(QStringLiteral("field_laserIS"))->isEnabled());
    dialog->type(QStringLiteral("field_laserIS"), QStringLiteral("28"));
    EXPECT_EQ(manager->laserIS(), 28.0);

    show(11);
    dialog->type(QStringLiteral("field_pulse"), QStringLiteral("9"));
    EXPECT_EQ(manager->laserPulse(), 9.0);
    dialog->click(QStringLiteral("check_pulseCtrl"));
    // Compares the two sides instead of a fixed value, so the check works whichever state the box
    // started in, as long as both sides agreed before the click.
    EXPECT_NE(manager->pulseCtrl(), parameter->pulseCtrl());
}

TEST_F(LaserDialog, SaveAnnouncesStoresAndRebuilds)
{
    show(0);
    // Both recorders must exist before the click, since the save writes its log line and opens its
    // message box during it.
    VarnokTest::MessageCapture log;
    VarnokTest::ScriptedDialogs boxes;
    manager->setPowerPercent(12);
    // Null beforehand is what makes the later laser1 check prove that this save built the laser.
    EXPECT_EQ(CLaserHolder::instance()->laser1, nullptr);
    dialog->click(QStringLiteral("button_save"));
    EXPECT_TRUE(log.contains(QStringLiteral("设备参数保存成功"))) << "isSave was set before the save";
    EXPECT_FALSE(GalvoSettingParameter::instance()->isSave());
    ASSERT_FALSE(boxes.messages().isEmpty());
    EXPECT_EQ(boxes.messages().first().text, QStringLiteral("保存成功"));
    EXPECT_TRUE(CLaserHolder::instance()->laser1) << "laserInit ran";
    const QJsonObject stored =
        ParamTest::storedTable(VarnokFile::tableName(1)).value(QStringLiteral("laserParameter")).toObject();
    EXPECT_EQ(stored.size(), 22);
    EXPECT_EQ(stored.value(QStringLiteral("powerPercent")).toDouble(), 12.0);
    // The stored key is "pulse" although the manager's accessor is called laserPulse; the
    // accessor's name must not end up in the table.
    EXPECT_TRUE(stored.contains(QStringLiteral("pulse")));
    EXPECT_FALSE(stored.contains(QStringLiteral("laserPulse")));
    EXPECT_EQ(parameter->toJson().size(), 22);
}

TEST_F(LaserDialog, FiberSaveAppliesTheFiberSettingsOnceMore)
{
    show(5);
    manager->setPowerPercent(120); // warned by each fiber apply
    VarnokTest::ScriptedDialogs boxes;
    dialog->click(QStringLiteral("button_save"));
    // Counts only boxes with the warning text, as a save can show other messages too. Each
    // comparison adds 0 or 1.
    int warnings = 0;
    for (const KInteraction::MessageRequest &box : boxes.messages())
        warnings += box.text == QStringLiteral("功率超过最大值，请重使用最大值！");
    EXPECT_EQ(warnings, 2) << "laserInit's apply, then the dialog's own";
    EXPECT_EQ(dialog->item(QStringLiteral("button_clickedPACtrl"))->property("text").toString(),
              QStringLiteral("开激光"));
}

#include "LaserParameterDialogTest.moc"

// While a command of the page runs, a second press must not start another
// inside it: every button is off but "中止" and "关激光".
TEST_F(LaserDialog, ButtonsAreOffWhileACommandRuns)
{
    // Walks the item tree with a list used as a stack and gathers visible items whose name starts
    // with "button_". Children of items that do not match are still visited, so nested buttons are
    // found.
    const auto buttons = [](QQuickItem *root) {
        QList<QQuickItem *> found;
        QList<QQuickItem *> todo{root};
        while (!todo.isEmpty()) {
            QQuickItem *item = todo.takeLast();
            if (item->objectName().startsWith(QLatin1String("button_")) && item->isVisible())
                found << item;
            todo << item->childItems();
        }
        return found;
    };
    const QStringList keep{QStringLiteral("button_stop"), QStringLiteral("button_laserOff")};
    for (int type : {2, 5, 10, 11, 14}) {
        SCOPED_TRACE(type);
        show(type);
        QQuickItem *item = shown();
        ASSERT_TRUE(item);
        const QList<QQuickItem *> all = buttons(item);
        // Counted so that a page on which no command button was found fails instead of passing
        // with nothing checked.
        int commands = 0;
        for (QQuickItem *b : all) {
            if (keep.contains(b->objectName()) || b->objectName() == QLatin1String("button_password"))
                continue;
            ++commands;
            EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        }
        EXPECT_GT(commands, 0);
        parameter->setCommandRunning(true);
        // Goes over the list gathered before the command started. The password button is left out
        // of both checks.
        for (QQuickItem *b : all) {
            if (b->objectName() == QLatin1String("button_password"))
                continue;
            // Tests both directions at once: the two kept buttons must be enabled and the other
            // ones disabled.
            EXPECT_EQ(b->isEnabled(), keep.contains(b->objectName())) << b->objectName().toStdString();
        }
        // The flag sits in the shared parameter object, so it is cleared before the next type
        // expects enabled buttons.
        parameter->setCommandRunning(false);
    }
}

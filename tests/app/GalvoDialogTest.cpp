// The galvo dialog (QML "GalvoParameter") on the real back-end and the
// simulated card: the column of the head shown, the password, edits into the
// manager and the save button's chain.

#include "app/uiStyle.h"
#include "ServicePassword.h"
#include "motion/CGalvoCorTable.h"
#include "tests/machineparams/DialogTestSupport.h"
#include "tests/motion/GalvoCardFixture.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Puts the dialog on top of the card fixture. SetUp() readies the password, the correction table
// and a locked back-end but does not load the dialog, so a test can set back-end values first and
// see them in the freshly loaded fields.
class GalvoDialog : public GalvoCard
{
protected:
    void SetUp() override
    {
        GalvoCard::SetUp();
        // A failed ASSERT in SetUp() makes gtest skip the test body, so no test runs without the
        // password or the correction table.
        ASSERT_TRUE(VarnokTest::writeServicePassword());
        ASSERT_TRUE(CGalvoCorTable::initStdCorFile(50, 810));
        // The lock is set explicitly so that the password test starts locked, whatever state the
        // back-end was left in.
        galvo()->setCtrlEnable(false);
    }
    void TearDown() override
    {
        // The view goes before the base class tears down, because its QML context holds raw
        // pointers to galvo(), manager() and style.
        view.reset();
        GalvoCard::TearDown();
    }
    void load()
    {
        view = std::make_unique<ParamTest::DialogView>(
            QStringLiteral("GalvoParameter.qml"),
            std::vector<std::pair<const char *, QObject *>>{
                {"galvoParameter", galvo()}, {"galvoParaManager", manager()}, {"uiStyle", &style}});
        ASSERT_TRUE(view->ready()) << view->errors().toStdString();
    }
    // An item that isn't found counts as not visible, the same as one that is hidden.
    bool visible(const char *name) const
    {
        QQuickItem *item = ParamTest::DialogView::find(view->root(), QString::fromLatin1(name));
        return item && item->isVisible();
    }

    // Declared before view, so it is destroyed after it; the QML context keeps a pointer to this
    // object.
    uiStyle style;
    std::unique_ptr<ParamTest::DialogView> view;
};

} // namespace

TEST_F(GalvoDialog, ShowsTheColumnOfTheHeadAndUnlocksWithThePassword)
{
    galvo()->setScannerNo(1);
    load();
    EXPECT_TRUE(visible("head1Column"));
    EXPECT_FALSE(visible("head2Column"));
    EXPECT_TRUE(visible("field_laserFocus"));
    // The head is changed while the dialog is open: the columns must swap through their bindings,
    // without a reload.
    galvo()->setScannerNo(2);
    EXPECT_FALSE(visible("head1Column"));
    EXPECT_TRUE(visible("head2Column"));
    EXPECT_TRUE(visible("field_calibFactor2"));
    EXPECT_TRUE(visible("field_galvoCaliTpy2"));
    galvo()->setScannerNo(1);

    // The first group is open, the others wait for the password.
    EXPECT_TRUE(view->item(QStringLiteral("field_markSpeed"))->isEnabled());
    EXPECT_TRUE(view->item(QStringLiteral("defaultButton"))->isEnabled());
    // One name from several of the locked groups, checked here as disabled and, with the same
    // list, as enabled after the password.
    for (const char *name : {"field_maxBlockWidth", "field_calibFactor", "field_galvoCaliDnx", "check_galvoCaliRvx",
                             "testDirectionButton", "resetButton"})
        EXPECT_FALSE(view->item(QString::fromLatin1(name))->isEnabled()) << name;
    // The right letters in upper case are refused, so the comparison minds the case and the fields
    // stay disabled.
    view->enterPassword(QStringLiteral("KOM482"));
    EXPECT_FALSE(galvo()->ctrlEnable());
    EXPECT_FALSE(view->item(QStringLiteral("field_maxBlockWidth"))->isEnabled());
    view->enterPassword(QStringLiteral("kom482"));
    EXPECT_TRUE(galvo()->ctrlEnable());
    for (const char *name : {"field_maxBlockWidth", "field_calibFactor", "field_galvoCaliDnx", "check_galvoCaliRvx",
                             "testDirectionButton", "resetButton"})
        EXPECT_TRUE(view->item(QString::fromLatin1(name))->isEnabled()) << name;
}

TEST_F(GalvoDialog, EditsGoToTheManagerAndComputedValuesFollow)
{
    // A value unlike the default, so that the 260 after the default button proves a change. It is
    // set before load(), and the dialog starts with it.
    galvo()->setJumpDelay(999);
    // Opens the locked groups directly; this test doesn't go through the password.
    galvo()->setCtrlEnable(true);
    load();

    view->type(QStringLiteral("field_markSpeed"), QStringLiteral("321"));
    view->type(QStringLiteral("field_maxBlockWidth"), QStringLiteral("60.5"));
    view->type(QStringLiteral("field_galvoCaliDpx"), QStringLiteral("-1.25"));
    view->type(QStringLiteral("field_galvoCaliKny"), QStringLiteral("abc"));
    EXPECT_EQ(manager()->markSpeed(), 321);
    EXPECT_EQ(manager()->maxBlockWidth(), 60.5);
    EXPECT_EQ(manager()->galvoCaliDpx(), -1.25);
    // The text "abc" is not a number, so the manager keeps the 1.0 it had.
    EXPECT_EQ(manager()->galvoCaliKny(), 1.0);
    // The manager has 321 by now while the back-end still has 150; the two differ until a save
    // copies the values over.
    EXPECT_EQ(galvo()->markSpeed(), 150) << "the back-end takes edits when saved";
    EXPECT_EQ(galvo()->maxBlockWidth(), 50.0);

    // The measured line: lengths only here, the computed factor to both.
    view->type(QStringLiteral("field_caliTheroy"), QStringLiteral("50"));
    view->type(QStringLiteral("field_caliActual"), QStringLiteral("49.5"));
    // Unlike the fields above, a typed length goes straight into the back-end, where the
    // calculation reads it.
    EXPECT_EQ(galvo()->caliTheroy(), 50.0);
    view->click(QStringLiteral("calculateButton"));
    EXPECT_EQ(galvo()->calibFactor(), 819.0);
    EXPECT_EQ(manager()->calibFactor(), 819.0);
    // The calculation also clears the measured length: 49.5 was typed, 0 is left.
    EXPECT_EQ(galvo()->caliActual(), 0.0);

    // Defaults reach the manager through the fields.
    view->click(QStringLiteral("defaultButton"));
    EXPECT_EQ(galvo()->jumpDelay(), 260);
    EXPECT_EQ(manager()->jumpDelay(), 260);

    // Direction boxes write this object.
    view->click(QStringLiteral("check_galvoCaliSwtXY"));
    EXPECT_TRUE(galvo()->galvoCaliSwtXY());
    EXPECT_FALSE(galvo()->galvoCaliRvx());
}

TEST_F(GalvoDialog, SaveButtonFlagsChecksBothHeadsThenSaves)
{
    load();
    // Both factors differ from the 1 that the manager copies in. They are set before the
    // connections below, so these two changes are not recorded.
    galvo()->setGalvoCaliKnx(2);
    galvo()->setGalvoCaliKnx2(3);
    QStringList recorded;
    // The signals write one shared list, which gives their order across the whole chain. With the
    // root item as context, the connections end together with the view.
    QObject::connect(galvo(), &GalvoSettingParameter::isSaveChanged, view->root(),
                     [&] { recorded << QStringLiteral("isSave=%1").arg(galvo()->isSave()); });
    QObject::connect(galvo(), &GalvoSettingParameter::galvoCaliKnxChanged, view->root(),
                     [&] { recorded << QStringLiteral("Knx=%1").arg(galvo()->galvoCaliKnx()); });
    QObject::connect(galvo(), &GalvoSettingParameter::galvoCaliKnx2Changed, view->root(),
                     [&] { recorded << QStringLiteral("Knx2=%1").arg(galvo()->galvoCaliKnx2()); });
    // Only the save's copy from the manager signals an unchanged offset.
    QObject::connect(galvo(), &GalvoSettingParameter::linearTransXOChanged, view->root(),
                     [&] { recorded << QStringLiteral("sync"); });

    view->click(QStringLiteral("saveButton"));

    // The flag goes up first, then the check of each head brings 2 and 3 back to 1. After that the
    // copy from the manager signals "sync" and both factors again, though they are 1 already, and
    // the flag drops last.
    EXPECT_EQ(recorded, (QStringList{"isSave=1", "Knx=1", "Knx2=1", "sync", "Knx=1", "Knx2=1", "isSave=0"}));
    EXPECT_EQ(log.count(QStringLiteral("设备参数保存成功")), 1);
    // Stops the test here if no box was recorded, since last() must not be called on an empty
    // list.
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_EQ(dialogs.messages().last().text, QStringLiteral("保存成功"));
}

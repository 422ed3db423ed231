// The lead dialog reached from the ribbon's "引线" over the real editor:
// leads applied to the selected closed outlines land on their cut paths, on
// the chosen side, in two undo steps; "清除" takes them off; "检查" runs the
// lead check under the window's progress dialog, whose "取消" stops it.

#include "MainWindowSupport.h"

#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "entities/EntityFlatten.h"
#include "entities/KEntityCircle.h"
#include "machineparams/AdminLogin.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "process/CProcessAction.h"
#include "settings/KUserSetting.h"
#include "tests/editor/CutAttributeDrawing.h"

#include <QLineF>
#include <QTest>
#include <cmath>

using MainWindowTest::Window;
using namespace CutAttributeDrawing;

namespace {

// An administrator at an idle machine that cuts contours (axis mode 3, where
// the ribbon shows "引线").
void contourMachine()
{
    CHardwareConfig::instance()->setAxisCtrlMode(3);
    CProcessAction::instance()->setEnableProcessBtnCtrl(true);
    CProcessAction::instance()->setEmergencyStopCtrl(true);
    AdminLogin::instance()->setUser({true, false, false});
    AdminLogin::instance()->setButtonEnable({true, true, true, true, true, true, true, true});
}

QQuickWindow *openLeadDialog(Window &w)
{
    w.object(QStringLiteral("mainTop"))->setProperty("currentTab", 1);
    QCoreApplication::processEvents();
    auto *dialog = qobject_cast<QQuickWindow *>(w.dialog(QStringLiteral("CraftLeadDialog.qml")));
    EXPECT_TRUE(dialog);
    if (!dialog)
        return nullptr;
    EXPECT_TRUE(w.click(QStringLiteral("button_craftLead")));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
    return dialog;
}

void set(Window &w, const char *name, const char *property, const QVariant &value)
{
    QObject *item = w.object(QLatin1String(name));
    ASSERT_TRUE(item) << name;
    item->setProperty(property, value);
    QCoreApplication::processEvents();
}

QList<int> leadNumbers(const KEntityHandle &e)
{
    QList<int> numbers;
    for (const KLeadLine &lead : e->cutPath().leadSegments())
        numbers << lead.number;
    return numbers;
}

// How far the lead-in starts from the circle's centre.
double leadInReach(const KEntityHandle &circle, QPointF centre)
{
    for (const KLeadLine &lead : circle->cutPath().leadSegments())
        if (lead.number == -1)
            return QLineF(centre, lead.segment.startPoint()).length();
    return -1;
}

QStringList texts(const VarnokTest::ScriptedDialogs &dialogs)
{
    QStringList out;
    for (const KInteraction::MessageRequest &r : dialogs.messages())
        out << r.text;
    return out;
}

} // namespace

TEST(LeadDialogWindow, ApplyLeadsTheSelectedOutlinesOnTheChosenSideInTwoStepsAndClearTakesThemOff)
{
    contourMachine();
    KUserSetting *settings = KUserSetting::instance();
    settings->setStartPointType(1);
    const QPointF centre(50, 50);
    const KEntityHandle ring = add(new KEntityCircle(centre.x(), centre.y(), 5, 0, false));
    const KEntityHandle plate = add(square(0, 0, 20));
    const KEntityHandle other = add(square(100, 0, 20));
    VarnokTest::ScriptedDialogs dialogs;
    Window w(false);
    ASSERT_TRUE(w.window);
    QQuickWindow *dialog = openLeadDialog(w);
    ASSERT_TRUE(dialog);
    // Picked on the canvas of the shown window.
    ring->setFlag(KEntity::Selected, true);
    plate->setFlag(KEntity::Selected, true);

    // A straight lead-in of 3 at right angles and an arc lead-out of radius 2.
    set(w, "leadInType", "currentIndex", 1);
    set(w, "leadInAngle", "text", "90");
    set(w, "leadInLength", "text", "3");
    set(w, "leadOutType", "currentIndex", 2);
    set(w, "leadOutAngle", "text", "90");
    set(w, "leadOutRadius", "text", "2");
    set(w, "leadOutNoLaser", "checked", true);
    // Fields a type does not use are off; a text that is no number keeps "应用" off.
    EXPECT_FALSE(w.item("leadInRadius")->isEnabled());
    EXPECT_FALSE(w.item("leadOutLength")->isEnabled());
    for (const char *bad : {"abc", "-1", "1e3", ""}) {
        set(w, "leadInLength", "text", bad);
        EXPECT_FALSE(w.item("leadApply")->isEnabled()) << bad;
    }
    set(w, "leadInLength", "text", "3");
    ASSERT_TRUE(w.item("leadApply")->isEnabled());

    const int before = stack()->index();
    ASSERT_TRUE(w.click("leadApply"));
    EXPECT_EQ(settings->leadInType(), 1);
    EXPECT_EQ(settings->leadInLength(), 3);
    EXPECT_EQ(settings->leadInAngle(), 90);
    EXPECT_EQ(settings->leadOutType(), 2);
    EXPECT_EQ(settings->leadOutRadius(), 2);
    EXPECT_TRUE(settings->leadOutNoLaser());
    EXPECT_EQ(settings->startPointType(), 3);
    EXPECT_EQ(stack()->index(), before + 2);

    const QList<KEntityHandle> led = manager()->selectedEntities();
    ASSERT_EQ(led.size(), 2);
    for (const KEntityHandle &e : led) {
        EXPECT_FALSE(e->flags() & KEntity::Negative);
        const QVariantMap li = e->userValue("li").toMap();
        EXPECT_EQ(li.value("t").toInt(), 1);
        EXPECT_DOUBLE_EQ(li.value("l").toDouble(), 3);
        EXPECT_DOUBLE_EQ(li.value("a").toDouble(), M_PI / 2);
        EXPECT_EQ(e->userValue("lo").toMap().value("t").toInt(), 2);
        EXPECT_EQ(leadNumbers(e), (QList<int>{-1, -2}));
    }
    const KEntityHandle ledRing = led.at(0)->type() == ring->type() ? led.at(0) : led.at(1);
    // Outside the circle: from 5 + 3 onto it.
    EXPECT_NEAR(leadInReach(ledRing, centre), 8, 1e-9);
    EXPECT_FALSE(other->hasUserValue("li"));
    EXPECT_TRUE(leadNumbers(other).isEmpty());

    // The ribbon's undo takes the leads back, then the side.
    w.object("mainTop")->setProperty("currentTab", 1);
    ASSERT_TRUE(w.click("button_undo"));
    for (const KEntityHandle &e : manager()->selectedEntities())
        EXPECT_FALSE(e->hasUserValue("li"));
    EXPECT_FALSE(manager()->allEntities().contains(ring));
    ASSERT_TRUE(w.click("button_undo"));
    EXPECT_TRUE(manager()->allEntities().contains(ring));
    EXPECT_TRUE(manager()->allEntities().contains(plate));
    EXPECT_EQ(stack()->index(), before);

    // Inside this time: the outlines become inner contours and the lead-in
    // starts 5 - 3 from the centre.
    set(w, "leadInnerSide", "checked", true);
    ASSERT_TRUE(w.click("leadApply"));
    const QList<KEntityHandle> inner = manager()->selectedEntities();
    ASSERT_EQ(inner.size(), 2);
    for (const KEntityHandle &e : inner) {
        EXPECT_TRUE(e->flags() & KEntity::Negative);
        EXPECT_EQ(leadNumbers(e), (QList<int>{-1, -2}));
    }
    const KEntityHandle innerRing = inner.at(0)->type() == ring->type() ? inner.at(0) : inner.at(1);
    EXPECT_NEAR(leadInReach(innerRing, centre), 2, 1e-9);

    // "清除": one more step, no leads on the path, the side kept.
    const int applied = stack()->index();
    ASSERT_TRUE(w.click("leadClear"));
    EXPECT_EQ(stack()->index(), applied + 1);
    for (const KEntityHandle &e : manager()->selectedEntities()) {
        EXPECT_FALSE(e->hasUserValue("li"));
        EXPECT_FALSE(e->hasUserValue("lo"));
        EXPECT_TRUE(leadNumbers(e).isEmpty());
        EXPECT_TRUE(e->flags() & KEntity::Negative);
    }

    // A job split into blocks is not edited: both buttons say so and push nothing.
    add(square(0, 100, 40), false)->setLayer(CGlobalParameter::instance()->blockLayer);
    const int steps = stack()->index();
    ASSERT_TRUE(w.click("leadApply"));
    ASSERT_TRUE(w.click("leadClear"));
    EXPECT_EQ(stack()->index(), steps);
    EXPECT_EQ(texts(dialogs).count(QStringLiteral("块模式下不可编辑！")), 2) << texts(dialogs).join('|').toStdString();
}

TEST(LeadDialogWindow, CheckShowsTheProgressDialogWhoseCancelStopsIt)
{
    contourMachine();
    // Many outlines without leads, each marked from an earlier check: a
    // leaf the check reaches loses its mark.
    for (int i = 0; i < 300; ++i)
        add(square(i % 20 * 30, i / 20 * 30, 20))->setUserValue("invLead", QVariantList{-1});
    manager()->sortedEntities();
    const QList<KEntityHandle> leaves = flattenEntities(manager()->allEntities());
    VarnokTest::ScriptedDialogs dialogs;
    Window w(false);
    ASSERT_TRUE(w.window);
    ASSERT_TRUE(openLeadDialog(w));
    auto *progress = qobject_cast<QQuickWindow *>(w.object("processProgressDialog"));
    ASSERT_TRUE(progress);
    EXPECT_FALSE(progress->isVisible());

    // Once the bar has moved, the operator presses "取消" on the dialog.
    KActionDispatch *dispatch = KActionDispatch::instance();
    bool cancelled = false, shown = false;
    QString title;
    double bar = -1;
    const QMetaObject::Connection operatorHand =
        QObject::connect(dispatch, &KActionDispatch::progressDialogRatioChanged, [&] {
            if (cancelled || dispatch->progressDialogRatio() <= 0)
                return;
            cancelled = true;
            shown = progress->isVisible() && QTest::qWaitForWindowExposed(progress);
            title = w.object("progressTitle")->property("text").toString();
            bar = w.object("progressBar")->property("value").toDouble();
            EXPECT_TRUE(w.click("progressCancel"));
        });
    ASSERT_TRUE(w.click("leadCheck"));
    QObject::disconnect(operatorHand);
    ASSERT_TRUE(cancelled);
    EXPECT_TRUE(shown);
    EXPECT_EQ(title, QStringLiteral("引线检查中，请稍等 "));
    EXPECT_GT(bar, 0);
    EXPECT_LT(bar, 1);
    EXPECT_EQ(texts(dialogs), QStringList{QStringLiteral("引线检查已取消 ")});
    EXPECT_FALSE(dispatch->isProcessDialogShow());
    EXPECT_FALSE(progress->isVisible());
    EXPECT_FALSE(leaves.first()->hasUserValue("invLead"));
    EXPECT_TRUE(leaves.last()->hasUserValue("invLead")) << "the check went on after the cancel";

    // Left alone, the check passes over every outline.
    ASSERT_TRUE(w.click("leadCheck"));
    EXPECT_EQ(texts(dialogs).last(), QStringLiteral("引线检查通过！ "));
    for (const KEntityHandle &e : leaves)
        EXPECT_FALSE(e->hasUserValue("invLead"));
    EXPECT_FALSE(progress->isVisible());
}

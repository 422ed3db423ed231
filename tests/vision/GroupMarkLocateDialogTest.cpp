// The group-locating dialog offscreen over the real mark locator: the field
// is the locator's module number and the buttons edit the current document.

#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "process/CProcessAction.h"
#include "tests/jobedit/BlockTestSupport.h"
#include "tests/machineparams/DialogTestSupport.h"
#include "tests/support/VarnokTest.h"
#include "vision/CMarkLocatorAction.h"

#include <QQmlEngine>
#include <QQuickWindow>
#include <QUndoStack>

#include <memory>

namespace {

using ParamTest::DialogView;

// The dialog works on process-wide singletons, so SetUp puts back the state that an earlier test
// may have left: entities, undo steps and the two enable flags that the last check of a test can
// leave off.
class GroupMarkLocateDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KDocumentManager::instance()->clearEntities();
        stack()->clear();
        CProcessAction::instance()->setEnableProcessBtnCtrl(true);
        CProcessAction::instance()->setEnableMarkLocateBtnCtrl(true);
        // Connected before the dialog is loaded, so that warnings raised while loading are
        // collected too.
        QObject::connect(&engine, &QQmlEngine::warnings, [this](const QList<QQmlError> &list) {
            for (const QQmlError &e : list)
                warnings << e.toString();
        });
        window = ParamTest::openWindowDialog(engine, QStringLiteral("GroupMarkLocate.qml"),
                                             {{"markLocatorAction", locator()},
                                              {"processAction", CProcessAction::instance()}});
        ASSERT_TRUE(window);
    }

    static CMarkLocatorAction *locator() { return CMarkLocatorAction::instance(); }
    static QUndoStack *stack() { return KDocumentManager::instance()->currentDocument()->undoStack(); }
    QQuickItem *item(const QString &name) { return DialogView::expectItem(window->contentItem(), name); }
    void click(const QString &name) { DialogView::clickItem(window.get(), item(name), name); }
    // Setting the text from code does not emit textEdited, which Qt Quick keeps for user input, so
    // the signal is invoked by hand to make the dialog take over the value.
    void type(const QString &text)
    {
        QQuickItem *field = item(QStringLiteral("groupModuleNo"));
        ASSERT_NE(field, nullptr);
        field->setProperty("text", text);
        ASSERT_TRUE(QMetaObject::invokeMethod(field, "textEdited"));
    }
    // The hole is added straight to the document without an undo step; the counts in the test
    // therefore cover the buttons alone.
    static KEntityHandle selectedHole(double x, int moduleNo = 0)
    {
        KEntityHandle e = BlockTest::circle(x, 0, 0.5, 0);
        e->setModule(moduleNo);
        e->setFlag(KEntity::Selected, true);
        KDocumentManager::instance()->addEntity(e);
        return e;
    }
    static QList<int> modulesInDocument()
    {
        QList<int> numbers;
        for (const KEntityHandle &e : KDocumentManager::instance()->allEntities())
            numbers << e->module();
        return numbers;
    }

    QQmlEngine engine;
    // Declared after the engine, so it is destroyed before the engine that its QML objects depend
    // on.
    std::unique_ptr<QQuickWindow> window;
    QStringList warnings;
};

} // namespace

TEST_F(GroupMarkLocateDialog, TheFieldIsTheModuleNumberAndTheButtonsEditTheJob)
{
    EXPECT_EQ(window->title(), QStringLiteral("分组定位"));
    EXPECT_EQ(item("groupModuleNoLabel")->property("text").toString(), QStringLiteral("模块编号:"));
    EXPECT_EQ(item("groupModuleNo")->property("text").toString(), QStringLiteral("1"));
    for (const char *name : {"groupAddModule", "groupDeleteModule", "groupDeleteAllModules", "groupAddAllModules"})
        EXPECT_TRUE(item(name)->property("enabled").toBool()) << name;

    selectedHole(0);
    selectedHole(10);
    // Adding gives both selected holes number 2 and moves the locator on to 3, ready for the next
    // group.
    type(QStringLiteral("2"));
    EXPECT_EQ(locator()->moduleNo(), 2);
    click(QStringLiteral("groupAddModule"));
    EXPECT_EQ(modulesInDocument(), (QList<int>{2, 2}));
    EXPECT_EQ(locator()->moduleNo(), 3);
    EXPECT_EQ(item("groupModuleNo")->property("text").toString(), QStringLiteral("3")) << "the field follows";
    EXPECT_EQ(stack()->count(), 1);

    // The add left the field at 3, so 2 is typed again to name the group that the holes carry;
    // deleting it sets them back to 0.
    type(QStringLiteral("2"));
    click(QStringLiteral("groupDeleteModule"));
    EXPECT_EQ(modulesInDocument(), (QList<int>{0, 0}));
    click(QStringLiteral("groupAddAllModules"));
    EXPECT_EQ(modulesInDocument(), (QList<int>{1, 1}));
    // The holes carry 1, not 7, so clearing them shows that the typed number does not limit this
    // button. Starting from 7 also makes the field's return to 1 visible.
    type(QStringLiteral("7"));
    click(QStringLiteral("groupDeleteAllModules"));
    EXPECT_EQ(modulesInDocument(), (QList<int>{0, 0}));
    EXPECT_EQ(item("groupModuleNo")->property("text").toString(), QStringLiteral("1"));
    // One undo step for each of the four clicks; typing a number adds none.
    EXPECT_EQ(stack()->count(), 4);

    // Text that is no number leaves the module number as it is.
    type(QStringLiteral("x"));
    // A plain conversion of "x" would give 0, so the unchanged 1 shows that the text was rejected
    // and not converted.
    EXPECT_EQ(locator()->moduleNo(), 1);

    // Off while a job runs.
    CProcessAction::instance()->setEnableProcessBtnCtrl(false);
    // The button follows the flag while the dialog stays open, without a reload.
    EXPECT_FALSE(item("groupAddModule")->property("enabled").toBool());
    // Checked last, to cover loading and every step above.
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// The two-platform array grid in its window: the cells' pictures as painted,
// the clicks, the cut blocks and the hand-over at a platform's end.

#include "automation/DualPlatAutoProcess.h"
#include "process/CProcessAction.h"

#include "tests/machineparams/DialogTestSupport.h"

#include <QImage>
#include <QSignalSpy>

namespace {

enum class Pic { Magenta, Green, Blue, Other };

// A colour counts only when its channels lie clearly at the ends, above 200 or below 60. A
// half-painted or blended pixel such as (128, 0, 128) therefore becomes Other and cannot satisfy a
// wait for one of the three states.
Pic classify(QRgb c)
{
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    if (r > 200 && g < 60 && b > 200)
        return Pic::Magenta;
    if (r < 60 && g > 200 && b < 60)
        return Pic::Green;
    if (r < 60 && g < 60 && b > 200)
        return Pic::Blue;
    return Pic::Other;
}

QList<Pic> same(int n, Pic pic)
{
    QList<Pic> pics;
    for (int k = 0; k < n; ++k)
        pics << pic;
    return pics;
}

} // namespace

// Each test gets its own dual, while process is the shared instance, so its enabled flag is set
// before the view exists and put back after the view is gone. A test that disables the controls
// would otherwise leave them disabled for the next one.
class ArrayGrid : public ::testing::Test
{
protected:
    void SetUp() override
    {
        process->setEnableProcessBtnCtrl(true);
        dual.setNumberX(3);
        dual.setNumberY(2);
        dual.setOffsetX(10);
        dual.setOffsetY(10);
        view = std::make_unique<ParamTest::DialogView>(
            QStringLiteral("DualPlatArraySelect.qml"),
            std::vector<std::pair<const char *, QObject *>>{{"dualPlatAutoProcess", &dual}, {"processAction", process}});
        ASSERT_TRUE(view->ready()) << view->errors().toStdString();
    }
    void TearDown() override
    {
        view.reset();
        process->setEnableProcessBtnCtrl(true);
    }
    QQuickItem *cell(int k) const { return ParamTest::DialogView::find(view->root(), QStringLiteral("cell_%1").arg(k)); }
    // The painted colour in the middle of cell k, off its grid lines.
    Pic shown(int k) const
    {
        // A cell that does not exist reads as Other instead of crashing. This lets the waits poll
        // while the grid is being rebuilt and its items come and go.
        QQuickItem *item = cell(k);
        if (!item)
            return Pic::Other;
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        const QImage image = view->view()->grabWindow();
        return classify(image.pixel(centre.toPoint()));
    }
    QList<Pic> allShown() const
    {
        QList<Pic> pics;
        const int n = dual.numberX() * dual.numberY();
        for (int k = 0; k < n; ++k)
            pics << shown(k);
        return pics;
    }
    bool waitShown(int k, Pic pic) const
    {
        return QTest::qWaitFor([&] { return shown(k) == pic; }, 5000);
    }
    void click(int k) { ParamTest::DialogView::clickItem(view->view(), cell(k), QStringLiteral("cell")); }
    QString label(const char *name) const { return view->item(QLatin1String(name))->property("text").toString(); }

    CProcessAction *process = CProcessAction::instance();
    DualPlatAutoProcess dual;
    std::unique_ptr<ParamTest::DialogView> view;
};

TEST_F(ArrayGrid, ShowsTheGridMagentaWithItsCornersAndRebuildsOnANewSize)
{
    EXPECT_EQ(view->root()->width(), 300);
    EXPECT_EQ(view->root()->height(), 300);
    EXPECT_EQ(allShown(), same(6, Pic::Magenta));
    EXPECT_EQ(label("cornerTopLeft"), "(1,2)");
    EXPECT_EQ(label("cornerTopRight"), "(3,2)");
    EXPECT_EQ(label("cornerBottomLeft"), "(1,1)");
    EXPECT_EQ(label("cornerBottomRight"), "(3,1)");
    EXPECT_EQ(dual.arrayState(), QStringList({"array", "array", "array", "array", "array", "array"}));

    click(2);
    ASSERT_TRUE(waitShown(2, Pic::Green));
    // A new size: every block "array" again, every cell magenta.
    dual.setNumberX(2);
    // A 2 x 2 grid has cells 0 to 3, so cell 4 must vanish and cell 3 must exist. Checking the
    // missing cell alone would also succeed while the grid is momentarily empty.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cell(4) == nullptr && cell(3) != nullptr; }, 5000));
    QTest::qWait(50);
    EXPECT_EQ(allShown(), same(4, Pic::Magenta));
    EXPECT_EQ(dual.arrayState(), QStringList({"array", "array", "array", "array"}));
    EXPECT_EQ(label("cornerTopRight"), "(2,2)");
    // What "保存" does with 3 x 2.
    dual.setNumberX(3);
    // Cell 0 is turned green first. Otherwise the magenta expected after the rebuild would prove
    // nothing, since an untouched cell is magenta anyway.
    click(0);
    ASSERT_TRUE(waitShown(0, Pic::Green));
    ASSERT_TRUE(QMetaObject::invokeMethod(view->root(), "rebuild"));
    ASSERT_TRUE(waitShown(0, Pic::Magenta));
    EXPECT_EQ(allShown(), same(6, Pic::Magenta));
    EXPECT_EQ(dual.arrayState().size(), 6);
    EXPECT_EQ(dual.cutArryBlockIndex().size(), 6);
}

TEST_F(ArrayGrid, AClickTogglesACellOnlyWhileTheProcessControlsAreEnabled)
{
    click(4);
    ASSERT_TRUE(waitShown(4, Pic::Green));
    EXPECT_EQ(dual.arrayState()[4], "notArray");
    click(4);
    ASSERT_TRUE(waitShown(4, Pic::Magenta));
    EXPECT_EQ(dual.arrayState()[4], "array");

    process->setEnableProcessBtnCtrl(false);
    click(1);
    // Nothing is expected to change, so there is no condition to wait for. The fixed pause handles
    // events long enough for a wrongly accepted click to show.
    QTest::qWait(100);
    EXPECT_EQ(shown(1), Pic::Magenta);
    EXPECT_EQ(dual.arrayState()[1], "array");
}

TEST_F(ArrayGrid, CutBlocksTurnBlueAndTheHandOverResetsThemBeforeItsToken)
{
    // A run on the grid: state in visit order, blocks 0 and 1 cut (cells 3 and 4).
    dual.prepareArrayOrder();
    // From here the state list is indexed by visit order, not by cell. Entries 0 and 1 stand for
    // cells order[0] = 3 and order[1] = 4, whereas processFinish is given the cell number itself.
    const QList<int> order = dual.arryListIndex();
    ASSERT_EQ(order, QList<int>({3, 4, 5, 2, 1, 0}));
    dual.setArrayState({"processArray", "processArray", "array", "array", "array", "array"});
    emit dual.processFinish(3);
    emit dual.processFinish(4);
    ASSERT_TRUE(waitShown(4, Pic::Blue));
    EXPECT_EQ(shown(3), Pic::Blue);
    EXPECT_EQ(shown(0), Pic::Magenta);

    QStringList stateAtToken;
    // The slot runs inside the token's change signal and records the state at that moment. Reading
    // the state after the wait could not tell whether the reset came before the token or after it.
    QObject::connect(&dual, &DualPlatAutoProcess::resetCutBlockStateChanged, &dual,
                     [&] { stateAtToken = dual.arrayState(); });
    // The token is lowered first, so the wait below can end only when the hand-over raises it
    // again.
    dual.setResetCutBlockState(false);
    emit dual.resetCutBlockContent();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dual.resetCutBlockState(); }, 5000));
    EXPECT_EQ(stateAtToken, QStringList({"array", "array", "array", "array", "array", "array"}));
    ASSERT_TRUE(waitShown(4, Pic::Magenta));
    EXPECT_EQ(shown(3), Pic::Magenta);

    // A click after a stopped pass: the cut entries of the pass go back too.
    dual.arrayStateToDisplayOrder();
    // After the return to display order an entry's index is the cell number again, so entry 1
    // belongs to cell 1 and matches processFinish(1).
    dual.setArrayState({"array", "processArray", "array", "array", "array", "array"});
    emit dual.processFinish(1);
    ASSERT_TRUE(waitShown(1, Pic::Blue));
    click(5);
    ASSERT_TRUE(waitShown(5, Pic::Green));
    ASSERT_TRUE(waitShown(1, Pic::Magenta));
    EXPECT_EQ(dual.arrayState(), QStringList({"array", "array", "array", "array", "array", "notArray"}));

    // The start of a process resets the cut entries as well.
    dual.setArrayState({"processArray", "array", "array", "array", "array", "notArray"});
    emit dual.processFinish(0);
    ASSERT_TRUE(waitShown(0, Pic::Blue));
    emit dual.startProcess();
    ASSERT_TRUE(waitShown(0, Pic::Magenta));
    EXPECT_EQ(dual.arrayState()[0], "array");
    EXPECT_EQ(shown(5), Pic::Green);
}

// The platform calibration and power check dialogs offscreen over their real
// back-ends and list models, the card simulated: the pause button's caption,
// a double click on a point row, and the buttons that read the stage or the
// meter, or save.

#include "tests/machineparams/DialogTestSupport.h"
#include "tests/machineparams/ParamTestSupport.h"
#include "tests/motion/CardFixture.h"
#include "tests/support/VarnokTest.h"

#include "app/PlatCaliListModel.h"
#include "app/PlatformCaliModel.h"
#include "machineparams/CCameraParaManager.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/VarnokFile.h"
#include "motion/CMotionControlManager.h"
#include "process/CProcessAction.h"
#include "vision/CPowerCheckNew.h"
#include "vision/PlatformCalibration.h"

#include <QFile>
#include <QQmlEngine>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

using ParamTest::DialogView;

class CalibrationDialogs : public CardFixture
{
protected:
    void SetUp() override
    {
        VarnokFile::instance()->closeDatabase();
        QFile::remove(QStringLiteral("VarnokCut.db"));
        CardFixture::SetUp();
        ParamTest::createStore();
        ASSERT_TRUE(open(record(0)));
        for (int motor = 1; motor <= 8; ++motor)
            sim->setIVariable(motor * 100 + 24, 1e7);
        manager->setCard(&card);
        manager->setCurPlatNo(1);
        manager->setRelZeroByCoord(0, 0);
        CHardwareConfig::instance()->setHaveCCDAxis(false);
        CCameraParaManager::instance()->setOBSC_X(0);
        CCameraParaManager::instance()->setOBSC_Y(0);
        PlatformCaliModel::instance()->connectSignals();
        PlatCaliListModel::instance()->connectSignals();
    }
    void TearDown() override
    {
        view.reset();
        manager->setCard(nullptr);
        CardFixture::TearDown();
    }
    void openDialog(const char *file)
    {
        view = std::make_unique<DialogView>(
            QString::fromLatin1(file),
            std::vector<std::pair<const char *, QObject *>>{{"platformCalibration", cali},
                                                            {"platformCaliModel", PlatformCaliModel::instance()},
                                                            {"platCaliListModel", PlatCaliListModel::instance()},
                                                            {"powerCheckNew", check},
                                                            {"processAction", CProcessAction::instance()}});
        QObject::connect(view->view()->engine(), &QQmlEngine::warnings, [this](const QList<QQmlError> &list) {
            for (const QQmlError &e : list)
                warnings << e.toString();
        });
        ASSERT_TRUE(view->ready()) << view->errors().toStdString();
    }
    QString text(const char *name) { return view->item(QString::fromLatin1(name))->property("text").toString(); }
    // Stands the platform at (x, y) mm through the card.
    bool standAt(double x, double y)
    {
        manager->moveTo(x, y);
        return QTest::qWaitFor(
            [&] {
                double px = 0, py = 0;
                return manager->getPosition(&px, &py) && std::fabs(px - x) < 1e-6 && std::fabs(py - y) < 1e-6;
            },
            int(kHangBoundMs));
    }

    CMotionControlManager *manager = CMotionControlManager::instance();
    PlatformCalibration *cali = PlatformCalibration::instance();
    CPowerCheckNew *check = CPowerCheckNew::instance();
    std::unique_ptr<DialogView> view;
    QStringList warnings;
    VarnokTest::ScriptedDialogs dialogs;
};

} // namespace

// "2D校正": its size and title; the pause button reads "暂停" or "继续" by
// paused and toggles it; a double click on a point row moves the camera over
// it; "获取" takes the base position from the stage.
TEST_F(CalibrationDialogs, PlatformCalibrationPauseRowsAndBasePosition)
{
    openDialog("PlatformCaliDialog.qml");
    QQuickItem *root = view->root();
    EXPECT_EQ(root->width(), 679);
    EXPECT_EQ(root->height(), 698);
    EXPECT_EQ(root->property("title").toString(), QStringLiteral("2D校正"));

    cali->setPausedEnable(true);
    cali->setPaused(false);
    EXPECT_EQ(text("button_pause"), QStringLiteral("暂停"));
    cali->setPaused(true);
    EXPECT_EQ(text("button_pause"), QStringLiteral("继续"));
    view->click(QStringLiteral("button_pause"));
    EXPECT_FALSE(cali->paused());
    EXPECT_TRUE(cali->isExecute());
    EXPECT_EQ(text("button_pause"), QStringLiteral("暂停"));
    view->click(QStringLiteral("button_pause"));
    EXPECT_TRUE(cali->paused());
    EXPECT_FALSE(cali->isExecute());
    cali->setPaused(false);
    cali->setPausedEnable(false);

    // The table's rows are the model's placeholders; row 1's point is (0, 0).
    ASSERT_TRUE(standAt(7, 3));
    cali->setSelectIndex(-1);
    sim->clearLog();
    QQuickItem *row = view->item(QStringLiteral("row_platformCali1"));
    ASSERT_NE(row, nullptr);
    const QPoint centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
    QTest::mouseDClick(view->view(), Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_EQ(cali->selectIndex(), 1);
    EXPECT_TRUE(standAt(0, 0)) << "moveToSel moved the camera over the point";
    EXPECT_TRUE(dialogs.messages().isEmpty());

    ASSERT_TRUE(standAt(12.345, -3.2));
    view->click(QStringLiteral("button_getPos"));
    EXPECT_DOUBLE_EQ(cali->basePosX(), 12.345);
    EXPECT_DOUBLE_EQ(cali->basePosY(), -3.2);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();

    // "生成校正文件" writes the measured grid, here none yet; nothing applies
    // a platform correction, so its two neighbours are off.
    view->click(QStringLiteral("button_makeCaliFile"));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().last().text, QStringLiteral("数据不存在,不能生成数据"));
    EXPECT_FALSE(view->item(QStringLiteral("button_applyCaliFile"))->isEnabled());
    EXPECT_FALSE(view->item(QStringLiteral("check_use2DCali"))->isEnabled());
}

// "功率检测" of both kinds: "当前位置" takes the detector from the stage,
// "计算" the factor from the meter, "获取" the reference power, "保存" stores
// the settings and says so; the one-click button shows the caption.
TEST_F(CalibrationDialogs, PowerCheckButtonsCallTheirSlots)
{
    for (const char *file : {"PowerCheckDialog.qml", "PowerCheckDialog2.qml"}) {
        SCOPED_TRACE(file);
        openDialog(file);
        EXPECT_EQ(view->root()->property("title").toString(), QStringLiteral("功率检测"));
        check->initBtnGetText();
        EXPECT_EQ(text("button_oneClickedGet"), QStringLiteral("一键获取"));

        ASSERT_TRUE(standAt(21.5, 8.25));
        check->setPlatform1DetectorX(0);
        check->setPlatform1DetectorY(0);
        view->click(QStringLiteral("button_currentPos1"));
        EXPECT_DOUBLE_EQ(check->platform1DetectorX(), 21.5);
        EXPECT_DOUBLE_EQ(check->platform1DetectorY(), 8.25);

        sim->setAnalogIn(1, 2);
        check->setCurPower(5);
        check->setCaliFactor(1);
        view->click(QStringLiteral("button_getPower2"));
        EXPECT_DOUBLE_EQ(check->caliFactor(), 2.5);
        view->click(QStringLiteral("button_getPower"));
        EXPECT_DOUBLE_EQ(check->refPower(), 5.0);

        const int before = dialogs.messages().size();
        view->click(QStringLiteral("button_savePowerCheck"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.messages().size() > before; }, int(kHangBoundMs)));
        EXPECT_EQ(dialogs.messages().last().text, QStringLiteral("保存成功"));
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
        view.reset();
    }
}

#include "layers/CUserParaConfig.h"

#include "editor/KDrawingView.h"
#include "machineparams/CUserParaManager.h"
#include "machineparams/JQFile.h"
#include "settings/KUserSetting.h"

#include "VarnokTest.h"
#include "tests/settings/SettingsTestSupport.h"

#include <QMetaProperty>
#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(CUserParaConfig, PropertiesInDeclaredOrder)
{
    const char *names[] = {
        "dataZero", "startFinisReturnHome", "autoSplitBlock", "machinedHoleNumb", "machinedLen", "dataProcessing",
        "checkProcessFinishHome", "eraseRepeatLine", "joinDrill", "dataCompare", "optimizeVerts",
        "splineToPolyline", "optimIgnoreLayer", "pointEqualTol", "splineToPolylineTol", "dataJoinOffset",
        "inPlaceTol", "useDebugLog", "isSave", "blockWidth", "blockHeight", "blockOverlap", "cutOrder",
        "layerSortType", "topMargin", "bottomMargin", "leftMargin", "rightMargin", "adjustData",
        "leftAndRightOffset", "topAndBottomOffset", "focusOffset", "recentFileCount", "layerRelation",
        "useAutoProcess", "language", "visibleStartPoint", "visibleArrow", "visiblePropertyList", "cutCount",
        "offsetX", "offsetY", "offsetX2", "offsetY2", "useOffset", "useOffset2", "reduceExpandX", "reduceExpandY",
        "useReduceExpand", "offsetX3", "offsetY3", "offsetX4", "offsetY4", "useOffset3", "useOffset4",
        "reduceExpandX2", "reduceExpandY2", "useReduceExpand2", "rotateAngle", "rotateAngle2", "rotateAngle3",
        "rotateAngle4", "useRotate", "useRotate2", "useRotate3", "useRotate4"};
    CUserParaConfig config;
    const QMetaObject *mo = config.metaObject();
    ASSERT_EQ(mo->propertyCount() - mo->propertyOffset(), 66);
    for (int i = 0; i < 66; ++i) {
        const QMetaProperty p = mo->property(mo->propertyOffset() + i);
        EXPECT_STREQ(p.name(), names[i]);
        EXPECT_EQ(p.notifySignal().methodSignature(), QByteArray(names[i]) + "Changed()");
    }
    EXPECT_EQ(config.leftAndRightOffset(), 4.99);
    EXPECT_EQ(config.topAndBottomOffset(), 4.99);
    EXPECT_EQ(config.dataZero(), 3);
    EXPECT_EQ(config.useDebugLog(), 2);
    EXPECT_EQ(config.language(), 1);
    EXPECT_TRUE(config.startFinisReturnHome());
    EXPECT_FALSE(config.isSave());
}

namespace {

// Records the names of the notify signals in the order they arrive.
class SignalOrder : public QObject
{
    Q_OBJECT
public:
    explicit SignalOrder(QObject *source)
    {
        const QMetaObject *mo = source->metaObject();
        const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("record()"));
        for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i)
            connect(source, mo->property(i).notifySignal(), this, slot);
    }
    QStringList names;
public slots:
    void record()
    {
        QString name = QString::fromLatin1(sender()->metaObject()->method(senderSignalIndex()).name());
        name.chop(int(qstrlen("Changed")));
        names << name;
    }
};

} // namespace

TEST(CUserParaConfig, CopyMirrorsIntoTheEditorAndRefreshesInOrder)
{
    CUserParaManager *manager = CUserParaManager::instance();
    CUserParaConfig *config = CUserParaConfig::instance();
    manager->setEraseRepeatLine(false);
    manager->setDataJoinOffset(0.05);
    manager->setSplineToPolylineTol(0.002);
    manager->setVisibleArrow(true);
    KUserSetting::instance()->setAutoDropTiny(true);

    SettingsTest::NotifyCounter counter(config);
    config->syncFromParaManager();
    EXPECT_FALSE(config->eraseRepeatLine());
    EXPECT_FALSE(KUserSetting::instance()->autoDropOverlap());
    EXPECT_EQ(KUserSetting::instance()->joinTol(), 0.05);
    EXPECT_EQ(KUserSetting::instance()->splineToPolylineTol(), 0.002);
    EXPECT_FALSE(KUserSetting::instance()->autoDropTiny());
    EXPECT_TRUE(KDrawingView::instance()->arrowVisible());
    EXPECT_FALSE(KDrawingView::instance()->startPointVisible());
    EXPECT_EQ(counter.count("eraseRepeatLine"), 2);
    EXPECT_EQ(counter.count("dataZero"), 1);
    EXPECT_EQ(counter.count("isSave"), 0);

    // An identical copy still emits the 64 once each, in the refresh order.
    SignalOrder order(config);
    config->syncFromParaManager();
    const QStringList expected = QStringLiteral(
        "dataZero startFinisReturnHome autoSplitBlock machinedHoleNumb machinedLen dataProcessing "
        "checkProcessFinishHome eraseRepeatLine joinDrill dataCompare optimizeVerts splineToPolyline "
        "optimIgnoreLayer useDebugLog dataJoinOffset pointEqualTol splineToPolylineTol blockWidth blockHeight "
        "blockOverlap topMargin bottomMargin leftMargin rightMargin focusOffset layerRelation cutOrder "
        "useAutoProcess layerSortType topAndBottomOffset leftAndRightOffset adjustData language inPlaceTol "
        "visibleStartPoint visibleArrow visiblePropertyList cutCount offsetX offsetY offsetX2 offsetY2 useOffset "
        "useOffset2 reduceExpandX reduceExpandY useReduceExpand offsetX3 offsetY3 offsetX4 offsetY4 useOffset3 "
        "useOffset4 reduceExpandX2 reduceExpandY2 useReduceExpand2 rotateAngle rotateAngle2 rotateAngle3 "
        "rotateAngle4 useRotate useRotate2 useRotate3 useRotate4").split(' ');
    EXPECT_EQ(order.names, expected);
}

TEST(CUserParaConfig, RoundingAndTheTwoJsonObjects)
{
    CUserParaConfig *config = CUserParaConfig::instance();
    QSignalSpy offsetX(config, &CUserParaConfig::offsetXChanged);
    config->setOffsetX(0.123456789);
    config->setBlockWidth(40.0004);
    config->setPointEqualTol(0.0075049);
    config->setLanguage(0); // the manager says 1
    offsetX.clear();

    const QJsonObject group = config->toJson();
    EXPECT_EQ(group.size(), 62);
    EXPECT_EQ(group.value("offsetX").toDouble(), 0.12346);
    EXPECT_EQ(config->offsetX(), 0.12346);
    EXPECT_EQ(offsetX.count(), 1);
    EXPECT_EQ(group.value("blockWidth").toDouble(), 40.0);
    EXPECT_EQ(group.value("pointEqualTol").toDouble(), 0.0075);
    EXPECT_EQ(group.value("language").toInt(), 1);
    EXPECT_EQ(config->language(), 1);
    for (const char *key : {"isSave", "recentFileCount", "leftAndRightOffset", "topAndBottomOffset"})
        EXPECT_FALSE(group.contains(key)) << key;

    const QJsonObject offsets = config->offsetsToJson();
    EXPECT_EQ(offsets.size(), 26);
    EXPECT_TRUE(offsets.contains("offsetX") && offsets.contains("useRotate4") && offsets.contains("reduceExpandY2"));
    EXPECT_FALSE(offsets.contains("dataZero"));
}

TEST(CUserParaConfig, SaveSetupAnnouncesOnlyWhatWasStored)
{
    JQFile::instance()->openDatabase();
    ASSERT_TRUE(JQFile::instance()->createTable(QStringLiteral("{}"), 2));
    CUserParaConfig *config = CUserParaConfig::instance();
    CUserParaManager::instance()->setCutCount(7);

    VarnokTest::ScriptedDialogs quiet;
    config->saveSetup();
    EXPECT_TRUE(quiet.messages().isEmpty());
    EXPECT_EQ(config->cutCount(), 7);

    VarnokTest::ScriptedDialogs dialogs;
    VarnokTest::MessageCapture log;
    config->setIsSave(true);
    config->saveSetup();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("保存成功"));
    EXPECT_EQ(dialogs.messages().at(0).timeoutMs, 1200);
    EXPECT_EQ(log.count(QStringLiteral("用户配置参数保存成功")), 1);
    EXPECT_FALSE(config->isSave());

    JQFile::instance()->closeDatabase(); // every later save is lost
    VarnokTest::ScriptedDialogs failed;
    config->setIsSave(true);
    config->saveSetup();
    ASSERT_EQ(failed.messages().size(), 1);
    EXPECT_EQ(failed.messages().at(0).text, QStringLiteral("参数保存失败！"));
    EXPECT_TRUE(config->isSave());
}

TEST(CUserParaConfig, RecentFileCountFollowsTheList)
{
    CUserParaConfig *config = CUserParaConfig::instance();
    EXPECT_EQ(config->recentFileCount(), 0);
    KUserSetting::instance()->setRecentFile({QStringLiteral("/jobs/a.jqc"), QStringLiteral("/jobs/b.dxf")});
    EXPECT_EQ(config->recentFileCount(), 2);
    KUserSetting::instance()->setRecentFile({});
    EXPECT_EQ(config->recentFileCount(), 0);
}

#include "CUserParaConfigTest.moc"

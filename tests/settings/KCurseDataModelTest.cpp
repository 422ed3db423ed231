/*
 * Checks a list model of curve points against the record it is loaded from, covering editing,
 * limits, hit tests, unit texts and warnings. The usual path is to write points into the manager's
 * record, call download() to bring them into the model, run an operation, then compare the model's
 * points with the record again, because edits are expected to be written back. Warnings do not
 * come back as return values but arrive as a signal on a shared channel, where a spy collects
 * them. Points are fractions of the axis limits, and the limits and units matter only when values
 * are turned into text.
 */
#include "settings/KCurseDataModel.h"
#include "settings/KCurseManager.h"
#include "settings/KDeviceConfig.h"
#include "settings/KProcessParameter.h"

#include "common/KNotifyChannel.h"

#include "SettingsTestSupport.h"
#include "VarnokTest.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The trailing space belongs to the text, since the warnings are compared whole.
const QString tooMany = QStringLiteral("点数过多，最多256个点 ");
const QString tooNarrow = QStringLiteral("间距太小，无法插入 ");

} // namespace

class CurvePointModel : public ::testing::Test
{
protected:
    KCurseDataModel model;
    // Must be declared after the model it watches, because members are built in declaration order.
    // Fatal mode aborts the run on a breach of the item model contract, even in tests that never
    // look at signals.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    QSignalSpy warnings{KNotifyChannel::instance(), &KNotifyChannel::notifyWarning};
    KCurseManager *manager = KCurseManager::instance();

    // Writes through a reference into the record for the manager's current layer and quantity, so
    // the data reaches the model only through the final download().
    void load(const QList<QPointF> &points, int showType = 2, int currentIndex = 1)
    {
        CurseData &record = manager->curseData(manager->layerIndex(), manager->freqOrPower());
        record.points = points;
        record.showType = showType;
        record.currentIndex = currentIndex;
        model.download();
    }
    // Returns everything since the spy was last cleared, so a test that loops has to clear it
    // between rounds. It also checks that the second signal argument is 0 for each warning.
    QStringList warningTexts() const
    {
        QStringList texts;
        for (const QList<QVariant> &w : warnings) {
            texts << w.at(0).toString();
            EXPECT_EQ(w.at(1).toInt(), 0);
        }
        return texts;
    }
    const CurseData &record() { return manager->currentCurseData(); }
};

TEST_F(CurvePointModel, NewModel)
{
    EXPECT_EQ(model.currentIndex(), 1);
    EXPECT_EQ(model.maxXValue(), 20.0);
    EXPECT_EQ(model.maxYValue(), 20.0);
    EXPECT_TRUE(model.isAbsShow());
    EXPECT_EQ(model.showType(), 2);
    EXPECT_EQ(model.xUnitString(), QStringLiteral("Speed(mm/s)"));
    EXPECT_EQ(model.yUnitString(), QStringLiteral("Power(W)"));
    EXPECT_EQ(model.maxPointCount(), 256);
    EXPECT_EQ(model.curseType(), 0);
    EXPECT_EQ(model.currentCount(), 0);
    EXPECT_EQ(model.rowCount(), 0);
    // Qt::UserRole is 256, so the two roles are the first ones free for custom use.
    EXPECT_EQ(model.roleNames(), (QHash<int, QByteArray>{{257, "x"}, {258, "y"}}));

    const QMetaObject *mo = model.metaObject();
    ASSERT_EQ(mo->propertyCount() - mo->propertyOffset(), 10);
    // moc numbers signals before other methods. Offsets 0 to 9 are therefore the ten signals, and
    // offset 10 is the first callable method; adding or reordering declarations shifts these
    // indexes.
    const int m = mo->methodOffset();
    EXPECT_EQ(mo->method(m).methodSignature(), QByteArray("currentIndexChanged()"));
    EXPECT_EQ(mo->method(m + 9).methodSignature(), QByteArray("currentCountChanged()"));
    EXPECT_EQ(mo->method(m + 10).methodSignature(), QByteArray("append(double,double)"));
    EXPECT_EQ(mo->method(mo->methodCount() - 1).methodSignature(), QByteArray("isPtInControlPts(QPointF,double,int&)"));
}

TEST_F(CurvePointModel, RolesAndPlainOperations)
{
    load({QPointF(0.2, 0.3), QPointF(0.8, 0.9)});
    EXPECT_EQ(model.data(model.index(1), 257).toDouble(), 0.8);
    EXPECT_EQ(model.data(model.index(1), 258).toDouble(), 0.9);
    EXPECT_FALSE(model.data(model.index(1), Qt::DisplayRole).isValid());
    EXPECT_FALSE(model.data(model.index(2), 257).isValid());

    model.append(0.9, 0.95);
    model.insert(1, 0.5, 0.6);
    model.insert(4, 1, 1); // index = count is refused
    model.insert(-1, 1, 1);
    EXPECT_EQ(model.points(), QList<QPointF>({{0.2, 0.3}, {0.5, 0.6}, {0.8, 0.9}, {0.9, 0.95}}));
    EXPECT_EQ(model.currentCount(), 4);
    EXPECT_EQ(record().points, model.points());

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Row 4 is one past the end and is refused silently, so just one dataChanged is expected from
    // the two calls. It spans rows 0 to 3 although only row 2 changed.
    model.setAt(2, 0.7, 0.8);
    model.setAt(4, 0.7, 0.8);
    ASSERT_EQ(changed.count(), 1);
    // Over the real rows with both roles, so that bound views refresh.
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 0);
    EXPECT_EQ(changed.at(0).at(1).toModelIndex().row(), 3);
    EXPECT_EQ(changed.at(0).at(2).value<QVector<int>>(), QVector<int>({257, 258}));

    model.remove(0);
    model.remove(0);
    model.remove(0); // never below two points
    EXPECT_EQ(model.points(), QList<QPointF>({{0.7, 0.8}, {0.9, 0.95}}));
    // Clearing does not empty the list but puts back two default points, which keeps the minimum
    // of two.
    model.clear();
    EXPECT_EQ(model.points(), QList<QPointF>({{0.2, 0.2}, {0.8, 0.8}}));
    EXPECT_EQ(record().points, model.points());
}

TEST_F(CurvePointModel, ClearAndButtonAdd)
{
    load({QPointF(0.1, 0.1), QPointF(0.3, 0.5), QPointF(0.9, 0.9)});
    model.actClear();
    EXPECT_EQ(model.points(), QList<QPointF>({{0.2, 0.2}, {0.8, 0.8}}));
    EXPECT_EQ(model.currentIndex(), 0);
    EXPECT_EQ(model.currentCount(), 2);
    EXPECT_EQ(record().points, model.points());

    // With show type 1 the new point lies on the straight line between its neighbours: the gap
    // from 0.2 to 0.8 gives (0.5, 0.5), which then becomes the current point.
    model.setShowType(1);
    model.actBtnAdd();
    EXPECT_EQ(model.points(), QList<QPointF>({{0.2, 0.2}, {0.5, 0.5}, {0.8, 0.8}}));
    EXPECT_EQ(model.currentIndex(), 1);
    EXPECT_EQ(record().points, model.points());

    load({QPointF(0.2, 0.2), QPointF(0.8, 0.8)}, 1, 1); // current on the last row: same gap
    model.actBtnAdd();
    EXPECT_EQ(model.points().at(1), QPointF(0.5, 0.5));

    // Gaps of 0.004 and 0.005 are refused with a warning, while 0.006 is wide enough and is split
    // at its middle, 0.203.
    const struct { double x0, x1; bool inserted; } gaps[] = {{0.25, 0.254, false}, {0.2, 0.205, false}, {0.2, 0.206, true}};
    for (const auto &g : gaps) {
        load({QPointF(g.x0, 0.3), QPointF(g.x1, 0.4)}, 1, 0);
        warnings.clear();
        model.actBtnAdd();
        EXPECT_EQ(model.points().size(), g.inserted ? 3 : 2) << g.x1;
        EXPECT_EQ(warningTexts(), g.inserted ? QStringList() : QStringList({tooNarrow})) << g.x1;
        if (g.inserted)
            EXPECT_DOUBLE_EQ(model.points().at(1).x(), 0.203);
    }
    // A single point has no gap to split, so nothing is added and no warning is raised.
    load({QPointF(0.2, 0.2)}, 1, 0);
    warnings.clear();
    model.actBtnAdd();
    EXPECT_EQ(model.points().size(), 1);
    EXPECT_TRUE(warnings.isEmpty());
}

TEST_F(CurvePointModel, PointLimit)
{
    // The loop and the extra point make 255, so one button press reaches the limit of 256 and the
    // next two attempts each warn.
    QList<QPointF> many;
    for (int i = 0; i < 254; ++i)
        many.append(QPointF(i * 0.001, i * 0.001));
    many.append(QPointF(0.9, 0.9));
    load(many, 1, 253); // the selected gap runs from 0.253 to 0.9
    model.actBtnAdd();
    EXPECT_EQ(model.rowCount(), 256);
    EXPECT_TRUE(warnings.isEmpty());
    model.actBtnAdd();
    model.actTouchAdd(0.5);
    EXPECT_EQ(model.rowCount(), 256);
    EXPECT_EQ(warningTexts(), QStringList({tooMany, tooMany}));
    // The plain operations check neither the limit nor the range or order of x: 1.5 and an
    // out-of-order 0.0001 both go in, giving 258 rows.
    model.append(1.5, 1);
    model.insert(3, 0.0001, 0);
    EXPECT_EQ(model.rowCount(), 258);
}

TEST_F(CurvePointModel, TouchAdd)
{
    load({QPointF(0.2, 0.2), QPointF(0.8, 0.8)}, 0, 0);
    // Positions on an end point or outside the curve are ignored without a warning.
    for (double x : {0.2, 0.1, -0.1, 1.2, 0.8})
        model.actTouchAdd(x);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_TRUE(warnings.isEmpty());
    model.actTouchAdd(0.5);
    // With show type 0 the new point takes the height of its left neighbour, 0.2, rather than a
    // value in between.
    EXPECT_EQ(model.points(), QList<QPointF>({{0.2, 0.2}, {0.5, 0.2}, {0.8, 0.8}}));
    EXPECT_EQ(model.currentIndex(), 1);
    EXPECT_EQ(record().points, model.points());

    load({QPointF(0.5, 0.2), QPointF(0.503, 0.8)}, 1, 0);
    // The touched x lies between the points, but the gap is only 0.003 wide, so it is refused as
    // too narrow.
    model.actTouchAdd(0.501);
    EXPECT_EQ(warningTexts(), QStringList({tooNarrow}));
}

TEST_F(CurvePointModel, SplinePointsAreNeverAddedAtMinusOne)
{
    // The record is loaded without handing the points over (download with a layer does not).
    CurseData &r = manager->curseData(1, false);
    r.points = {QPointF(0.2, 0.2), QPointF(0.8, 0.8)};
    r.showType = 2;
    r.currentIndex = 0;
    model.download(1, false);
    model.actBtnAdd();
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_NEAR(model.points().at(1).y(), 0.4999925, 1e-7);
    model.actTouchAdd(0.35);
    EXPECT_NEAR(model.points().at(1).y(), 0.2937434, 1e-7);
    for (const QPointF &p : model.points())
        EXPECT_GE(p.y(), 0.0);
}

TEST_F(CurvePointModel, Delete)
{
    const QList<QPointF> three = {QPointF(0.2, 0.2), QPointF(0.5, 0.5), QPointF(0.8, 0.8)};
    // The first and last points cannot be deleted, even when there are more than two.
    for (int current : {0, 2}) {
        load(three, 2, current);
        model.actDelete();
        EXPECT_EQ(model.rowCount(), 3) << current;
    }
    load({QPointF(0.2, 0.2), QPointF(0.8, 0.8)}, 2, 1);
    model.actDelete();
    EXPECT_EQ(model.rowCount(), 2);
    load(three, 2, 1);
    model.actDelete();
    EXPECT_EQ(model.points(), QList<QPointF>({{0.2, 0.2}, {0.8, 0.8}}));
    // The index stays at 1, which now refers to the former last point.
    EXPECT_EQ(model.currentIndex(), 1);
    EXPECT_EQ(record().points, model.points());
}

TEST_F(CurvePointModel, MovingPoints)
{
    // Each axis is judged separately, and the result is true if at least one was accepted. Moving
    // the middle point to x 0.2005 comes too close to the neighbour at 0.2, so x stays 0.4 while y
    // becomes 0.5. With (0.9, 0.1) both values pass a neighbour, so nothing moves and the result
    // is false. A NaN x is dropped while its y is still used.
    const struct { int index; double x, y; bool result; QPointF after; } cases[] = {
        {0, 0, 0, true, {0, 0}},
        {1, 0.5, 0.5, true, {0.5, 0.5}},
        {1, 0.2005, 0.5, true, {0.4, 0.5}},
        {1, 0.9, 0.1, false, {0.4, 0.4}},
        {1, 0.5, 0.9, true, {0.5, 0.4}},
        {2, 1, 1, true, {1, 1}},
        {3, 0.5, 0.5, false, {-1, -1}},
        {1, std::nan(""), 0.3, true, {0.4, 0.3}},
    };
    for (const auto &c : cases) {
        load({QPointF(0.2, 0.2), QPointF(0.4, 0.4), QPointF(0.8, 0.8)});
        const QList<QPointF> before = model.points();
        EXPECT_EQ(model.actSetAt(c.index, c.x, c.y), c.result) << c.index << " " << c.x << " " << c.y;
        // Index 3 has no row to read, so that case compares the whole list instead.
        if (c.index < 3) {
            EXPECT_EQ(model.points().at(c.index), c.after) << c.index << " " << c.x << " " << c.y;
            EXPECT_EQ(record().points, model.points());
        } else {
            EXPECT_EQ(model.points(), before);
        }
    }
}

TEST_F(CurvePointModel, ValuesAndHitTests)
{
    load({QPointF(0.25, 0.5), QPointF(0.75, 0.75)}, 1);
    // -1 marks an x outside the span of the points.
    EXPECT_EQ(model.getCurseY(0.1), -1.0);
    EXPECT_EQ(model.getCurseY(0.9), -1.0);
    EXPECT_DOUBLE_EQ(model.getCurseY(0.5), 0.625);
    int index = 42;
    // The probe is exactly 0.25 from the first point, and the radius is exclusive, so this misses
    // and leaves index untouched.
    EXPECT_FALSE(model.isPtInControlPts(QPointF(0.25, 0.75), 0.25, index));
    EXPECT_EQ(index, 42);
    EXPECT_TRUE(model.isPtInControlPts(QPointF(0.25, 0.75), 0.3, index));
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(model.isPtInControlPts(QPointF(0.7, 0.75), 0.1, index));
    EXPECT_EQ(index, 1);
    load({QPointF(0.25, 0.5)});
    // With fewer than two points nothing is hit, even directly on the point.
    EXPECT_FALSE(model.isPtInControlPts(QPointF(0.25, 0.5), 1, index));
}

TEST_F(CurvePointModel, UnitTexts)
{
    model.setMaxXValue(20);
    model.setMaxYValue(40);
    // Absolute texts multiply the fraction by the limit: 0.5 of 20 is 10.00.
    EXPECT_EQ(model.getXValueString(0.5), QStringLiteral("10.00mm/s"));
    EXPECT_EQ(model.getXValueString(0.5, false), QStringLiteral("10.00"));
    EXPECT_EQ(model.getYValueString(0.25), QStringLiteral("10.00W"));
    manager->setFreqOrPower(true);
    EXPECT_EQ(model.getYValueString(0.25), QStringLiteral("10.00Hz"));
    // Despite its name this returns the parsed fraction, 10 / 20 = 0.5; text that is not a number
    // gives 0.
    EXPECT_DOUBLE_EQ(model.setXValueString(QStringLiteral("10")), 0.5);
    EXPECT_DOUBLE_EQ(model.setYValueString(QStringLiteral("abc")), 0.0);
    model.setIsAbsShow(false);
    // In percent mode the limits play no part and the factor is 100 in both directions.
    EXPECT_EQ(model.getXValueString(0.5), QStringLiteral("50.00%"));
    EXPECT_EQ(model.getYValueString(0.125, false), QStringLiteral("12.50"));
    EXPECT_DOUBLE_EQ(model.setYValueString(QStringLiteral("25")), 0.25);
}

TEST_F(CurvePointModel, LimitsAndTitlesFollowTheLayer)
{
    KProcessParameter *p = KProcessParameter::instance();
    KDeviceConfig *config = KDeviceConfig::instance();
    p->laserPowerSetAt(1, 50);
    p->laserDutySetAt(1, 80);
    config->setMaxPower(100);
    model.init();
    // The downloaded record shows percent.
    EXPECT_EQ(model.yUnitString(), QStringLiteral("Power(%)"));
    model.setIsAbsShow(true);
    EXPECT_EQ(model.maxXValue(), 200.0);
    // The power limit is the configured maximum scaled by the layer's power and duty percentages:
    // 100 * 0.5 * 0.8 = 40. Doubling the maximum later gives 80 without another init() or
    // download().
    EXPECT_EQ(model.maxYValue(), 40.0);
    p->lineSpeedSetAt(1, 350);
    EXPECT_EQ(model.maxXValue(), 350.0);
    config->setMaxPower(200);
    EXPECT_EQ(model.maxYValue(), 80.0);
    manager->setFreqOrPower(true);
    EXPECT_EQ(model.maxYValue(), 30000.0);
    EXPECT_EQ(model.yUnitString(), QStringLiteral("Frequency(Hz)"));
    model.setIsAbsShow(false);
    EXPECT_EQ(model.xUnitString(), QStringLiteral("Speed(%)"));
    EXPECT_EQ(model.yUnitString(), QStringLiteral("Frequency(%)"));
    manager->setFreqOrPower(false);
    EXPECT_EQ(model.yUnitString(), QStringLiteral("Power(%)"));
    // A layer without curves or parameters leaves the limits alone.
    manager->setLayerIndex(-3);
    EXPECT_EQ(model.maxXValue(), 350.0);
}

TEST_F(CurvePointModel, DownloadOfAnEmptyRecord)
{
    VarnokTest::ScriptedDialogs dialogs;
    load({QPointF(0.2, 0.2), QPointF(0.5, 0.7), QPointF(0.8, 0.8)});
    manager->curseData(3, true).points.clear();
    // The rows follow the emptied record, while the curve function still passes through the middle
    // point loaded before, (0.5, 0.7).
    model.download(3, true);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.currentCount(), 0);
    // The function keeps the points last handed to it.
    EXPECT_NEAR(model.curveFunction()->valueAt(0.5), 0.7, 1e-12);
}

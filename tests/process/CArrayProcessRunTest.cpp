// An array run through the real process control, repeat worker and cutter.

#include "ArrayProcessFixture.h"

#include "layers/CUserParaConfig.h"

#include <QSignalSpy>

using ArrayProcessRun = ArrayProcessFixture;

TEST_F(ArrayProcessRun, TwoCellsCutTheJobAtBothRelativeZeros)
{
    array.setRunHook({});
    // The start asks for homed axes: the card says X, Y and Z are.
    CUserParaConfig::instance()->setCheckProcessFinishHome(true);
    for (const char *homed : {"M103=1", "M203=1", "M303=1"})
        reply(QLatin1String(homed));
    layOut(2, 1, 20, 0);
    QSignalSpy finished(&array, &CArrayProcess::processFinish);

    ASSERT_TRUE(runArray());
    ASSERT_TRUE(process->repeatWorker->waitHandlingEvents(kHangBoundMs));

    EXPECT_EQ(finished.count(), 2) << boxTexts().join('\n').toStdString();
    EXPECT_EQ(process->repeatWorker->lastResult(), CAutoRepeatThreadCallback::RunFinished);
    // The block was cut twice, 20 mm apart on the X axis (1000 counts a mm).
    const QList<double> at = litAxisPositions();
    ASSERT_EQ(at.size(), 2) << log.texts().join('\n').toStdString();
    EXPECT_NEAR(at.at(1) - at.at(0), 20000.0, 1e-6);
    EXPECT_EQ(manager->getRelZero(), QPointF(0, 0));
    EXPECT_EQ(lamps(), QStringLiteral("-Y-F"));
    EXPECT_EQ(array.arrayState(), (QStringList{QStringLiteral("processArray"), QStringLiteral("processArray")}));
}

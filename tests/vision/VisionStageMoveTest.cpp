// The vision view's stage moves to the job's marks and its light commands, as
// they reach the card's command log "cmd.txt" of the working folder.

#include "MarkerCommands.h"
#include "NumericLocale.h"
#include "documents/KDocumentManager.h"
#include "entities/KEntityLine.h"
#include "motion/KMotionManager.h"
#include "settings/KDeviceConfig.h"
#include "vision/KVisionView.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

using MarkerCommands::CommandLog;
using MarkerCommands::marker;

namespace {

// The order of the points counts, and an equal length is checked first so that the index stays
// valid in both lists.
bool near(const QList<QPointF> &a, const QList<QPointF> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (std::abs(a.at(i).x() - b.at(i).x()) > 1e-9 || std::abs(a.at(i).y() - b.at(i).y()) > 1e-9)
            return false;
    }
    return true;
}

} // namespace

TEST(VisionStageMove, MoveToATheoryPointCentresCameraOne)
{
    // Each of the 13 entries is 1000 counts per unit, which turns a position of 29 into 29000 in
    // the log.
    KDeviceConfig::instance()->setCountPerUnit(QList<double>(QVector<double>(13, 1000.0).toList()));
    KDocumentManager *documents = KDocumentManager::instance();
    // Processing order, not the order of adding; a plain entity is no mark.
    documents->addEntity(marker(28, 38, 32, 42, 2));
    documents->addEntity(KEntityHandle(new KEntityLine(0, 0, 100, 100)));
    documents->addEntity(marker(5, 15, 15, 25, 1));
    KVisionView *view = KVisionView::instance();
    view->setOffsetX(1);
    view->setOffsetY(2);
    // The marker added last comes first: its box from (5, 15) to (15, 25) has the centre (10, 20).
    const QList<QPointF> centres = {QPointF(10, 20), QPointF(30, 40)};
    EXPECT_TRUE(near(view->markerCentres(), centres));

    QSignalSpy theory(view, &KVisionView::theoryChanged);
    QSignalSpy markIndex(view, &KVisionView::markIndexChanged);
    CommandLog log;
    log.clear();
    view->moveTo(1);
    EXPECT_TRUE(near(view->theory(), centres));
    EXPECT_EQ(theory.count(), 1);
    EXPECT_EQ(view->markIndex(), 1);
    EXPECT_EQ(markIndex.count(), 1);
    // The target is the centre less the camera offset, in counts: (30 - 1) x 1000 and (40 - 2) x
    // 1000.
    EXPECT_EQ(log.added(), (QStringList{"#1j=29000", "#2j=38000"}));

    log.clear();
    // With two marks only 0 and 1 are valid. Any other index keeps the mark index and sends
    // nothing to the card.
    for (int outside : {2, -1}) {
        view->moveTo(outside);
        EXPECT_EQ(view->markIndex(), 1) << outside;
    }
    EXPECT_EQ(theory.count(), 1) << "the same centres again";
    EXPECT_TRUE(log.added().isEmpty()) << log.added().join(' ').toStdString();

    log.clear();
    view->moveTo(0);
    EXPECT_EQ(view->markIndex(), 0);
    EXPECT_EQ(log.added(), (QStringList{"#1j=9000", "#2j=18000"}));
}

TEST(VisionStageMove, LightLevelsAreSentWithSixDecimals)
{
    KVisionView *view = KVisionView::instance();
    view->setVisionRightValue(35.5);
    view->setVisionRightValue2(7.25);
    CommandLog log;
    // German number format writes a decimal comma, which would also clash with the comma between
    // the two values of the command.
    for (const char *locale : {"C", "de_DE.UTF-8"}) {
        NumericLocale numeric(locale);
        // Without the locale installed the second pass would prove nothing, so it fails here.
        ASSERT_TRUE(numeric.active()) << locale;
        log.clear();
        view->regulateRight();
        view->lightControlFunc();
        EXPECT_EQ(log.added(), (QStringList{"EPWM 5000,35.500000", "EPWM2 5000,7.250000"})) << locale;
    }
}

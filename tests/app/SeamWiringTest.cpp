// The program's start-up connects the seams of the subsystems below to its
// services before any service starts: each seam answers with the service.

#include "app/AutoLocationModel.h"
#include "jobedit/CutPreView.h"
#include "jobedit/KCoilProduction.h"
#include "jobedit/KFlyingCut.h"
#include "jobedit/KJobMarks.h"
#include "jobedit/KShapeFactory.h"
#include "layers/KArrayProcessControl.h"
#include "process/KMarkAction.h"
#include "process/KMarkLocating.h"
#include "process/KTwoPlatformProduction.h"
#include "vision/CMarkLocatorAction.h"
#include "vision/KLocatingTable.h"
#include "vision/KVisionView.h"

#include <gtest/gtest.h>

TEST(ProgramSeams, TheSubsystemsBelowReachTheProgramsServices)
{
    CMarkLocatorAction *locator = CMarkLocatorAction::instance();
    EXPECT_EQ(KJobMarks::current(), static_cast<KJobMarks *>(locator));
    EXPECT_EQ(KMarkLocating::current(), static_cast<KMarkLocating *>(locator));
    EXPECT_EQ(KShapeFactory::current(), static_cast<KShapeFactory *>(KMarkAction::instance()));
    EXPECT_NE(KFlyingCut::current(), &KFlyingCut::safeAnswer());
    EXPECT_NE(KCoilProduction::current(), &KCoilProduction::safeAnswer());
    EXPECT_NE(KTwoPlatformProduction::current(), &KTwoPlatformProduction::safeAnswer());
    EXPECT_NE(KArrayProcessControl::current(), &KArrayProcessControl::safeAnswer());
    EXPECT_EQ(KLocatingTable::current(), static_cast<KLocatingTable *>(AutoLocationModel::instance()));

    // The cut preview's paths reach the vision view.
    KVisionView::instance()->drawPath({QPolygonF(QVector<QPointF>{QPointF(0, 0), QPointF(3, 4)})});
    CutPreView::instance()->deletePreView();
    EXPECT_TRUE(KVisionView::instance()->overlayPaths().isEmpty());
}

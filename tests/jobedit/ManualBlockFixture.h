#pragma once

// The split fixture with a fresh manual-split object and the shapes the
// manual block tests select and click.

#include "SplitFixture.h"

#include "jobedit/CManualSplitBlock.h"
#include "jobedit/KSplitStepCommand.h"

#include <memory>

class ManualBlockFixture : public SplitFixture
{
protected:
    void SetUp() override
    {
        SplitFixture::SetUp();
        manual = std::make_unique<CManualSplitBlock>();
    }

    void TearDown() override
    {
        manual.reset();
        SplitFixture::TearDown();
    }

    // A closed rectangle from (x0, y0) to (x1, y1).
    static KEntityHandle rect(double x0, double y0, double x1, double y1, int layer = 1)
    {
        return BlockTest::polyline({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}, layer);
    }

    static KEntityHandle add(const KEntityHandle &entity)
    {
        documents()->addEntity(entity);
        return entity;
    }

    static void select(const QList<KEntityHandle> &entities)
    {
        for (const KEntityHandle &e : documents()->allEntities())
            e->setFlag(KEntity::Selected, false);
        for (const KEntityHandle &e : entities)
            e->setFlag(KEntity::Selected, true);
    }

    // The one-key base without a selection: a base block 10 x 8 centred at
    // (5, 4), the given pitch, rows and columns.
    void setBase(double pitchX, double pitchY, int rows, int cols)
    {
        manual->baseWidth = 10;
        manual->baseHeight = 8;
        manual->setBaseX(5);
        manual->setBaseY(4);
        manual->setOffsetX(pitchX);
        manual->setOffsetY(pitchY);
        manual->setRow(rows);
        manual->setCol(cols);
    }

    static QRectF box(const KEntityHandle &e) { return e->boundingRect(); }

    std::unique_ptr<CManualSplitBlock> manual;
};

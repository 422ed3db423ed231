#pragma once

// A manual-order run of the dispatcher over five circles.

#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "entities/KEntityCircle.h"
#include "tests/editor/EditorCommandFixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

// Five circles of radius 5 along x, numbered 1 to 5 from the left; a run is started.
class ManualOrder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 5; ++i) {
            circles.append(EditorFixture::add(new KEntityCircle(30 * i, 0, 5, 0, false), i % 2 == 0));
            circles.last()->setOrder(i + 1);
        }
        dispatch.setAllEntityUnManualSort(true);
    }

    // Clicks the circle that carried the number before the run.
    void click(int original) { dispatch.manualSetEntityOrder(QPointF(30 * (original - 1) + 5, 0)); }

    QList<int> orders() const
    {
        QList<int> out;
        for (const KEntityHandle &c : circles)
            out << c->order();
        return out;
    }

    QString lastInfo() const { return info.isEmpty() ? QString() : info.last().at(0).toString(); }

    QSignalSpy info{KDrawingView::instance(), &KDrawingView::notifyDrawInfo};
    KActionDispatch dispatch;
    QList<KEntityHandle> circles;
};

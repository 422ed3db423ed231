#pragma once

// The run preparation of process control on its own object: the block
// lists, the data check and the two-axis flying lists over a job of holes.

#include "ProcessRangeFixture.h"

#include "documents/KDocumentManager.h"
#include "entities/KBarcodeParams.h"
#include "entities/KEntityBarcode.h"
#include "jobedit/CDataModelManger.h"
#include "layers/CUserParaConfig.h"
#include "layers/LayerParameter.h"
#include "process/CProcessAction.h"
#include "settings/KLayerDefaults.h"
#include "tests/jobedit/BlockTestSupport.h"
#include "tests/support/VarnokTest.h"

#include <gtest/gtest.h>

// Process modes of layers 0..5: layer 3 is a contour layer (buffered run),
// layer 4 a one-axis flying layer; layer 5 is not cut.
class RunPreparation : public ProcessRangeFixture
{
protected:
    void SetUp() override
    {
        ProcessRangeFixture::SetUp();
        KDocumentManager::instance()->clearEntities();
        model->clearBlockLists();
        for (KBlockGrid &grid : model->blockGrids)
            grid.clear();
        LayerParameter::instance()->setProcessMode({0, 0, 0, 3, 1, 0});
        LayerParameter::instance()->setNoCutTheLayerDirll({false, false, false, false, false, true});
        resetSwitches();
    }
    void TearDown() override
    {
        resetSwitches();
        KDocumentManager::instance()->clearEntities();
        model->clearBlockLists();
        for (KBlockGrid &grid : model->blockGrids)
            grid.clear();
        for (QList<KEntityHandle> &list : model->fly2DLayerLists)
            list.clear();
        LayerParameter::instance()->setProcessMode({});
        LayerParameter::instance()->setNoCutTheLayerDirll({});
        ProcessRangeFixture::TearDown();
    }
    static void resetSwitches()
    {
        CGlobalParameter *global = CGlobalParameter::instance();
        global->setMixCut(false);
        global->setNoAllProcess(false);
        global->setCheckMarkLocBeforeCut(false);
        CUserParaConfig::instance()->setUseAutoProcess(false);
        for (bool &frozen : layerFrozenFlags)
            frozen = false;
    }

    // A document entity, selected unless said otherwise.
    static KEntityHandle add(const KEntityHandle &entity, bool selected = true)
    {
        entity->setFlag(KEntity::Selected, selected);
        KDocumentManager::instance()->addEntity(entity);
        return entity;
    }
    static KEntityHandle hole(double x, double y, int layer, bool selected = true)
    {
        return add(BlockTest::circle(x, y, 0.5, layer), selected);
    }
    // A 10 x 10 block whose frame is drawn around (cx, cy); the record's own
    // centre is left at the origin, so a run block's centre can only come
    // from the frame.
    static KBlockRecordPtr block(double cx, double cy, const QList<KEntityHandle> &entities, int row = 1, int col = 1)
    {
        KBlockRecordPtr b(new KBlockRecord(10, 10, 0, 0, row, col));
        b->frame = BlockTest::square(cx - 5, cy - 5, 10, 13);
        b->entities = entities;
        return b;
    }
    void setGroup(int slot, const QList<KBlockRecordPtr> &blocks)
    {
        KBlockGrid &grid = model->blockGrids[size_t(slot)];
        grid.blockWidth = 10;
        grid.blockHeight = 10;
        grid.rows = 2;
        grid.cols = 3;
        grid.blocks = blocks;
    }
    const KBlockGrid &run() const { return model->runBlockGrids[0]; }

    // Runs the data check and returns the texts of the boxes it showed.
    QStringList check(bool expected)
    {
        VarnokTest::ScriptedDialogs dialogs;
        EXPECT_EQ(action.dataCheck(), expected);
        QStringList texts;
        for (const KInteraction::MessageRequest &r : dialogs.messages()) {
            EXPECT_TRUE(r.title.isEmpty()) << r.text.toStdString();
            texts << r.text;
        }
        return texts;
    }

    CDataModelManger *model = CDataModelManger::instance();
    CProcessAction action;
};

// A barcode whose text no code can hold: its outline failed to encode.
inline KEntityHandle failedBarcode(int layer)
{
    KBarcodeParams p;
    p.text = QString(5000, QLatin1Char('a')); // beyond a QR code's capacity
    KEntityHandle e(new KEntityBarcode(p));
    e->setLayer(layer);
    return e;
}

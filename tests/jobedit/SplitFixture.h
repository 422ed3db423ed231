#pragma once

// A clean job, document and undo stack, and the split settings of the block
// tests: blocks 40 x 40 without overlap, margins 2, a centred grid, cut order
// 0, no platform flying, galvo limits 10 to 300. The flying cut and the coil
// production are stand-ins the tests set.

#include "BlockTestSupport.h"
#include "CoilProductionStandIn.h"
#include "FlyingCutStandIn.h"
#include "VarnokTest.h"

#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "jobedit/CDataModelManger.h"
#include "jobedit/CSelectBlock.h"
#include "jobedit/CSplitBlock.h"
#include "jobedit/KBlockKeys.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CUserParaManager.h"
#include "machineparams/GalvoSettingParameter.h"
#include "settings/KLayerDefaults.h"
#include "settings/KUserSetting.h"
#include "tests/machineparams/ParamTestSupport.h"

#include <QUndoStack>

#include <gtest/gtest.h>
#include <memory>

class SplitFixture : public ::testing::Test
{
protected:
    static constexpr int blockLayer = 13;

    void SetUp() override
    {
        static const bool storeMade = [] {
            ParamTest::createStore();
            return true;
        }();
        Q_UNUSED(storeMade);
        dialogs = std::make_unique<VarnokTest::ScriptedDialogs>();
        log = std::make_unique<VarnokTest::MessageCapture>();
        clearJob();
        KUserSetting::instance()->setCurrentRelativeZero(QPointF(0, 0));
        for (int i = 0; i < layerVisibleFlags.size(); ++i)
            layerVisibleFlags[i] = true;
        setUser("blockWidth", 40);
        setUser("blockHeight", 40);
        setUser("blockOverlap", 0);
        for (const char *margin : {"topMargin", "bottomMargin", "leftMargin", "rightMargin"})
            setUser(margin, 2);
        setUser("adjustData", true);
        setUser("cutOrder", 0);
        setUser("leftAndRightOffset", 0);
        setUser("topAndBottomOffset", 0);
        setUser("dataJoinOffset", 0.01);
        setUser("dataZero", 5); // the default place: no move
        GalvoSettingParameter *galvo = GalvoSettingParameter::instance();
        galvo->setMaxBlockWidth(300);
        galvo->setMaxBlockHeight(300);
        galvo->setMinBlockWidth(10);
        galvo->setMinBlockHeight(10);
        flyingCut.xFirst = false;
        flyingCut.distance = 30;
    }

    void TearDown() override { clearJob(); }

    // An empty job and stack, no block data, and the switches the tests turn on off again.
    static void clearJob()
    {
        documents()->clearEntities();
        stack()->clear();
        CDataModelManger *manager = CDataModelManger::instance();
        manager->splitJobLoaded = false;
        manager->sourceEntities.clear();
        manager->otherEntities.clear();
        for (KBlockGrid &grid : manager->blockGrids)
            grid.clear();
        for (int i = 0; i < layerFrozenFlags.size(); ++i)
            layerFrozenFlags[i] = false;
        FlyingCutStandIn::plugged().platFly = false;
        CoilProductionStandIn::plugged().scaling = false;
        CGlobalParameter::instance()->setMixCut(false);
        CSplitBlock::instance()->setBlockRow(1);
        CSplitBlock::instance()->setBlockCol(1);
        CSelectBlock::instance()->blockFlags.clear();
        KDrawingView::instance()->setFactor(1);
    }

    // The value in the user manager and in the configuration, as the dialog's save leaves them.
    static void setUser(const char *name, const QVariant &value)
    {
        CUserParaManager::instance()->setProperty(name, value);
        CUserParaConfig::instance()->setProperty(name, value);
    }

    static KDocumentManager *documents() { return KDocumentManager::instance(); }
    static QUndoStack *stack() { return documents()->currentDocument()->undoStack(); }
    static CSplitBlock *splitter() { return CSplitBlock::instance(); }
    static const KBlockGrid &groupOne() { return CDataModelManger::instance()->blockGrids[0]; }

    // Six circles of radius 2 at x 20, 60, 100 and y 20, 60 on layer 1.
    static void addSixCircles()
    {
        for (double y : {20.0, 60.0})
            for (double x : {20.0, 60.0, 100.0})
                documents()->addEntity(BlockTest::circle(x, y, 2, 1));
    }

    static QList<KEntityHandle> onLayer(int layer)
    {
        QList<KEntityHandle> out;
        for (const KEntityHandle &e : documents()->allEntities())
            if (e->layer() == layer)
                out << e;
        return out;
    }

    static int key(const KEntityHandle &e, const QString &name) { return e->usrExt().value(name).toInt(); }

    // A fresh script: the old one gives its handler back first.
    void newDialogs()
    {
        dialogs.reset();
        dialogs = std::make_unique<VarnokTest::ScriptedDialogs>();
    }

    QStringList boxTexts() const
    {
        QStringList out;
        for (const KInteraction::MessageRequest &m : dialogs->messages())
            out << m.text;
        return out;
    }

    std::unique_ptr<VarnokTest::ScriptedDialogs> dialogs;
    std::unique_ptr<VarnokTest::MessageCapture> log;
    FlyingCutStandIn &flyingCut = FlyingCutStandIn::plugged();
    CoilProductionStandIn &coil = CoilProductionStandIn::plugged();
};

#pragma once

// A clean job, document and undo stack, and the split settings of the block
// tests: blocks 40 x 40 without overlap, margins 2, a centred grid, cut order
// 0, no platform flying, galvo limits 10 to 300.

#include "BlockTestSupport.h"
#include "VarnokTest.h"

#include "automation/CapPara.h"
#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "flycut/Fly2DCutPara.h"
#include "flycut/FlyCutPara.h"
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
#include "vision/CMarkLocatorAction.h"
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
        documents()->clearEntities();
        stack()->clear();
        KUserSetting::instance()->setCurrentRelativeZero(QPointF(0, 0));
        CMarkLocatorAction::instance()->modules.clear();
        CDataModelManger *manager = CDataModelManger::instance();
        manager->splitJobLoaded = false;
        for (KBlockGrid &grid : manager->blockGrids)
            grid.clear();
        for (int i = 0; i < layerFrozenFlags.size(); ++i)
            layerFrozenFlags[i] = false;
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
        Fly2DCutPara::instance()->setUsePlatFly(false);
        FlyCutPara::instance()->setBlockMoveOrderXOrYPrior(false);
        FlyCutPara::instance()->setFlyDist(30);
        CapPara::instance()->setReduceExpand(false);
        CGlobalParameter::instance()->setMixCut(false);
        CSplitBlock::instance()->setBlockRow(1);
        CSplitBlock::instance()->setBlockCol(1);
        CSelectBlock::instance()->blockFlags.clear();
        KDrawingView::instance()->setFactor(1);
    }

    void TearDown() override
    {
        documents()->clearEntities();
        stack()->clear();
        CDataModelManger::instance()->splitJobLoaded = false;
        for (KBlockGrid &grid : CDataModelManger::instance()->blockGrids)
            grid.clear();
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
};

#include "jobedit/CDataModelManger.h"

#include "documents/KDocumentManager.h"

#include "entities/KEntityCircle.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPoint.h"

#include <gtest/gtest.h>

TEST(CDataModelManger, PreparedDataValidity)
{
    CDataModelManger *manager = CDataModelManger::instance();
    EXPECT_EQ(manager, CDataModelManger::instance());
    EXPECT_FALSE(manager->dataReady()); // nothing prepared at start
    manager->setDataReadySucceed(true);
    EXPECT_TRUE(manager->dataReady());
    // QML reaches both slots by name.
    ASSERT_TRUE(QMetaObject::invokeMethod(manager, "setDataReadySucceed", Q_ARG(bool, false)));
    bool ready = true;
    ASSERT_TRUE(QMetaObject::invokeMethod(manager, "dataReady", Q_RETURN_ARG(bool, ready)));
    EXPECT_FALSE(ready);
}

TEST(CDataModelManger, SmallEntityIsAtMostHalfAMillimetreBothWays)
{
    struct Case
    {
        KEntityHandle entity;
        bool small;
    };
    const Case cases[] = {
        {KEntityHandle(new KEntityCircle(0, 0, 0.2, 0, false)), true},   // 0.4 across
        {KEntityHandle(new KEntityCircle(0, 0, 0.25, 0, false)), true},  // exactly 0.5
        {KEntityHandle(new KEntityCircle(0, 0, 0.3, 0, false)), false},  // 0.6 across
        {KEntityHandle(new KEntityLine(0, 0, 0.4, 0)), true},            // no height
        {KEntityHandle(new KEntityLine(0, 0, 0.1, 0.7)), false},         // narrow but tall
        {KEntityHandle(new KEntityPoint(3, 4)), true},
        {KEntityHandle(), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CDataModelManger::isSmallEntity(c.entity), c.small)
            << (c.entity ? c.entity->boundingRect().width() : -1.0);
}

TEST(CDataModelManger, BlockModeWhileSomeEntityLiesOnTheBlockLayer)
{
    CDataModelManger *manager = CDataModelManger::instance();
    KDocumentManager *documents = KDocumentManager::instance();
    documents->clearEntities();
    EXPECT_FALSE(manager->splitBlockModel()); // empty job

    struct Step
    {
        int layer;
        bool blockMode; // after adding an entity on `layer`
    };
    // Layers 0, 12 and 14 are neighbours of the block layer (13), not it.
    const Step steps[] = {{0, false}, {12, false}, {14, false}, {13, true}, {1, true}};
    for (const Step &s : steps) {
        KEntityHandle e(new KEntityCircle(s.layer, 0, 1, 0, false));
        e->setLayer(s.layer);
        documents->addEntity(e);
        EXPECT_EQ(manager->splitBlockModel(), s.blockMode) << "after layer " << s.layer;
    }
    bool blockMode = false;
    ASSERT_TRUE(QMetaObject::invokeMethod(manager, "splitBlockModel", Q_RETURN_ARG(bool, blockMode)));
    EXPECT_TRUE(blockMode); // the editing dialogs ask it by name

    documents->clearEntities();
    EXPECT_FALSE(manager->splitBlockModel());
}
